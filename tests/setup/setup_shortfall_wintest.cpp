// The real uninstall.exe /setup /quiet where part of what it writes or makes
// is refused: its exit code says so, and an extension whose previous owner
// could not be recorded stays that owner's. Also how it reads an option
// stored as text.
#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/exit_codes.h"
#include "resources/resource_ids.h"
#include "setup/setup_program_support.h"

using namespace setup_program_testing;

namespace {

class SetupShortfall : public SetupProgramFixture {
 protected:
  static int QuietSetup(const Installation& installation) {
    const RunResult run = RunProgram(installation, " /setup /quiet", 60000);
    EXPECT_EQ("", run.boxText) << "the program waited for a box";
    return run.exitCode;
  }
  static std::string Setting(const std::string& key) {
    return std::string(kSettingsKey) + "\\" + key;
  }
  // The system state setup may change, put back at the end; other
  // programs' owners planted, as before any setup.
  struct UntouchedSystem {
    UntouchedSystem() {
      EXPECT_TRUE(state.Valid());
      PlantPreviousOwners();
    }
    const SystemState state;
  };
};

// One thing setup cannot write or make, what it leaves in place for the
// run, and what must hold afterwards besides the exit code.
struct RefusalCase {
  const char* name;
  std::function<std::unique_ptr<DenyingKey>(const Installation&)> refuse;
  std::function<void(const Installation&)> check;
  int exitCode;
};

std::unique_ptr<DenyingKey> Deny(HKEY root, const std::string& key, REGSAM denied) {
  auto denying = std::make_unique<DenyingKey>(root, key, denied);
  EXPECT_TRUE(denying->Ready()) << key;
  return denying;
}

// Another program's .zip, kept whole when it cannot be recorded.
void ExpectOtherZipKept(const Installation&) {
  EXPECT_EQ("OtherZip", ReadText(HKEY_CLASSES_ROOT, ".zip", ""));
  EXPECT_EQ("application/x-other-zip", ReadText(HKEY_CLASSES_ROOT, ".zip", "Content Type"));
  EXPECT_EQ("C:\\other\\empty.zip", ReadText(HKEY_CLASSES_ROOT, ".zip\\ShellNew", "FileName"));
  // The rest of setup went on.
  EXPECT_EQ("Kelvox", ReadText(HKEY_CLASSES_ROOT, ".kvx", ""));
}

TEST_F(SetupShortfall, QuietSetupEndsIncompleteWhenAnythingCouldNotBeWrittenOrMade) {
  const RefusalCase cases[] = {
      {"nothing refused", [](const Installation&) { return nullptr; },
       [](const Installation& installation) {
         EXPECT_EQ("Kelvox.ZIP", ReadText(HKEY_CLASSES_ROOT, ".zip", ""));
         EXPECT_EQ(installation / "kvxnew.dat",
                   ReadText(HKEY_CLASSES_ROOT, ".kvx\\ShellNew", "FileName"));
       },
       exit_code::kDone},
      {"an extension's key refuses its new owner",
       [](const Installation&) { return Deny(HKEY_CLASSES_ROOT, ".cab", KEY_SET_VALUE); },
       [](const Installation&) {
         EXPECT_EQ("CabFolder", ReadText(HKEY_CLASSES_ROOT, ".cab", ""));
         EXPECT_EQ("Kelvox", ReadText(HKEY_CLASSES_ROOT, ".arj", ""));
       },
       exit_code::kSetupIncomplete},
      {"the owner record cannot be written",
       [](const Installation&) {
         return Deny(HKEY_CURRENT_USER, Setting("Setup\\.zip"), KEY_SET_VALUE);
       },
       ExpectOtherZipKept, exit_code::kSetupIncomplete},
      {"the owner record cannot be read",
       [](const Installation&) {
         return Deny(HKEY_CURRENT_USER, Setting("Setup\\.zip"), KEY_QUERY_VALUE);
       },
       ExpectOtherZipKept, exit_code::kSetupIncomplete},
      {"no template file can be written",
       [](const Installation& installation) {
         // A folder where the template belongs: CREATE_NEW fails as on a full disk.
         EXPECT_TRUE(CreateDirectoryA((installation / "kvxnew.dat").c_str(), nullptr));
         return nullptr;
       },
       [](const Installation& installation) {
         EXPECT_EQ("<missing>", ReadText(HKEY_CLASSES_ROOT, ".kvx\\ShellNew", "FileName"))
             << "a template registered that is not there";
         EXPECT_EQ(installation / "zipnew.dat",
                   ReadText(HKEY_CLASSES_ROOT, ".zip\\ShellNew", "FileName"));
       },
       exit_code::kSetupIncomplete},
      {"the program group cannot be made",
       [](const Installation&) {
         // The user's own file of the group's name.
         WriteFileBytes(UserGroup(), "mine");
         return nullptr;
       },
       [](const Installation&) {
         EXPECT_EQ("mine", ReadFileBytes(UserGroup()));
         EXPECT_TRUE(Exists(CommonGroup() + "\\Kelvox.lnk"));
       },
       exit_code::kSetupIncomplete},
      {"the Start-menu link asked for cannot be saved",
       [](const Installation&) {
         WriteRaw(HKEY_CURRENT_USER, Setting("Setup\\Links"), "StartMenu", REG_DWORD,
                  std::string("\1\0\0\0", 4));
         EXPECT_TRUE(CreateDirectoryA((SpecialFolder(CSIDL_STARTMENU) + "\\Kelvox.lnk").c_str(),
                                      nullptr));
         return nullptr;
       },
       [](const Installation&) {
         const DWORD attributes =
             GetFileAttributesA((SpecialFolder(CSIDL_STARTMENU) + "\\Kelvox.lnk").c_str());
         EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES &&
                     (attributes & FILE_ATTRIBUTE_DIRECTORY));
       },
       exit_code::kSetupIncomplete},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case from a system setup never touched, with the same owners.
    const UntouchedSystem system;
    const ProductInstallation installation("setup-shortfall", "", false);
    {
      const std::unique_ptr<DenyingKey> refusal = c.refuse(installation);
      EXPECT_EQ(c.exitCode, QuietSetup(installation));
    }
    c.check(installation);
  }
}

// Without /quiet there is no exit code: the user is told, with /s too, in
// the language module's words and the setup dialog's caption; setup then
// ends as always. Nothing refused, nothing is said.
TEST_F(SetupShortfall, SilentSetupTellsTheUserWhatItCouldNotDo) {
  for (const bool refused : {true, false}) {
    SCOPED_TRACE(refused ? "a refused write" : "nothing refused");
    const UntouchedSystem system;
    const ProductInstallation installation("setup-shortfall-silent", "", true);
    const std::unique_ptr<DenyingKey> refusal =
        refused ? Deny(HKEY_CLASSES_ROOT, ".cab", KEY_SET_VALUE) : nullptr;
    const std::string module = installation / "kvxlng.dll";
    StartedProcess run(Quoted(installation.Program()) + " /setup /s", installation.Folder());
    ASSERT_TRUE(run.Started());
    if (refused) {
      const MessageBoxSeen box = CloseMessageBox(run.Id(), 60000);
      ASSERT_TRUE(box.shown) << "setup fell short without a word";
      EXPECT_EQ("Kelvox setup", box.caption);
      EXPECT_EQ(ModuleString(module, IDS_SETUP_INCOMPLETE), box.text);
    }
    EXPECT_EQ(0, run.Finish(60000)) << "held up by a box";
    EXPECT_EQ("Kelvox", ReadText(HKEY_CLASSES_ROOT, ".arj", "")) << "setup went on";
  }
}

// Options written as text, as `reg add` without /t REG_DWORD stores them.
TEST_F(SetupShortfall, AnOptionStoredAsTheTextOfZeroOrOneReadsAsThatNumber) {
  const struct {
    const char* key;
    const char* value;
    std::string text;
    bool on;  // what setup applies and writes back
  } rows[] = {
      {"Setup\\.cab", "Set", "0", false},
      {"Setup\\.arj", "Set", "1", true},
      // Any other text says nothing meant: the default (on) applies.
      {"Setup\\.ace", "Set", " 0", true},
      {"Setup\\.7z", "Set", "0 ", true},
      {"Setup\\.tar", "Set", "no", true},
      {"Setup\\.jar", "Set", "", true},
      {"Setup\\.z", "Set", "00", true},
      {"Setup\\Links", "Programs", "0", false},
      {"Setup\\Links", "Desktop", "1", true},
  };
  for (const auto& row : rows) {
    WriteRawString(HKEY_CURRENT_USER, Setting(row.key), row.value, row.text);
  }
  const ProductInstallation installation("setup-text-options", "", false);
  EXPECT_EQ(exit_code::kDone, QuietSetup(installation));

  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.key) + " [" + row.value + "] \"" + row.text + "\"");
    ExpectDword(row.key, row.value, row.on ? 1 : 0);
  }
  EXPECT_NE("Kelvox", ReadText(HKEY_CLASSES_ROOT, ".cab", ""));
  for (const char* extension : {".arj", ".ace", ".7z", ".tar", ".jar", ".z"}) {
    EXPECT_EQ("Kelvox", ReadText(HKEY_CLASSES_ROOT, extension, "")) << extension;
  }
  EXPECT_FALSE(Exists(UserGroup()));
  EXPECT_TRUE(Exists(SpecialFolder(CSIDL_DESKTOPDIRECTORY) + "\\Kelvox.lnk"));
}

}  // namespace
