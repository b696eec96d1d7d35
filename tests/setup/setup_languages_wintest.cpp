// The real uninstall.exe /setup run again with the language module of
// another language, as a vendor's upgrade does: the program groups then
// hold one set of links, in the new language; what is not setup's stays;
// and the uninstall leaves no link of either language.
#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "resources/resource_ids.h"
#include "setup/setup_program_support.h"
#include "support/exit_codes.h"

using namespace setup_program_testing;

namespace {

// A language module of the build and the group link names it gives.
struct Language {
  const char* name;
  const char* module;  // below the test folder
  std::string help;
  std::string manual;
};
const Language kEnglish = {"English", "..\\kvxlng.dll", "Kelvox help", "Console KVX manual"};
const Language kGerman = {"German", "translated\\kvxlng.dll", "Kelvox-Hilfe",
                          "Handbuch zu Konsolen-KVX"};

// Saves a link with the shell-link object, as a user or another program
// would; false when it could not be saved.
bool SaveLink(const std::string& path, const std::string& target, const std::string& arguments) {
  IShellLinkW* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link)))) {
    return false;
  }
  bool saved = false;
  IPersistFile* file = nullptr;
  if (SUCCEEDED(link->SetPath(Wide(target).c_str())) &&
      SUCCEEDED(link->SetArguments(Wide(arguments).c_str())) &&
      SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
    saved = SUCCEEDED(file->Save(Wide(path).c_str(), TRUE));
    file->Release();
  }
  link->Release();
  return saved;
}

class SetupLanguages : public SetupProgramFixture {
 protected:
  // The system state setup may change (SystemState) and the user's own
  // desktop link, put back at the end; each of setup's places emptied for
  // the test.
  struct CleanLinkPlaces {
    CleanLinkPlaces() {
      EXPECT_TRUE(state.Valid());
      EXPECT_TRUE(usersLink.Valid());
      DeleteFileA(UsersDesktopLink().c_str());
    }
    const SystemState state;
    const SavedPath usersLink{UsersDesktopLink()};
  };

  static std::string DesktopLink() {
    return SpecialFolder(CSIDL_DESKTOPDIRECTORY) + "\\" KVX_LINK_NAME;
  }
  static std::string StartMenuLink() { return SpecialFolder(CSIDL_STARTMENU) + "\\" KVX_LINK_NAME; }
  // A link to the program the user made on the desktop, under a name of
  // their own.
  static std::string UsersDesktopLink() {
    return SpecialFolder(CSIDL_DESKTOPDIRECTORY) + "\\My archiver.lnk";
  }

  // Every link setup makes: the desktop and Start-menu ones too.
  static void AskForEveryLink() {
    for (const char* value : {"Desktop", "StartMenu", "Programs"}) {
      WriteRaw(HKEY_CURRENT_USER, std::string(kSettingsKey) + "\\Setup\\Links", value, REG_DWORD,
               std::string("\1\0\0\0", 4));
    }
  }
  static void UseModule(const ProductInstallation& installation, const Language& language) {
    ASSERT_TRUE(CopyFileA((TestFolder() + language.module).c_str(),
                          (installation / "kvxlng.dll").c_str(), FALSE))
        << language.module;
  }
  static int QuietSetup(const Installation& installation) {
    const RunResult run = RunProgram(installation, " /setup /quiet", 60000);
    EXPECT_EQ("", run.boxText) << "the program waited for a box";
    return run.exitCode;
  }

  // The group's three links in `language`, each to its file of the
  // installation, with the module's description.
  static void ExpectSetupLinks(const std::string& group, const ProductInstallation& installation,
                               const Language& language) {
    const std::string description =
        ModuleString(TestFolder() + language.module, IDS_LINK_DESCRIPTION);
    ExpectLink(group + "\\Kelvox.lnk", installation / "Kelvox.exe", description);
    ExpectLink(group + "\\" + language.help + ".lnk", installation / "Kelvox.hlp", description);
    ExpectLink(group + "\\" + language.manual + ".lnk", installation / "Kvx.txt", description);
  }
  static std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
  }
};

// In each group after the first setup: what setup must leave as it is, and
// a link of its own the user renamed and made read-only, which it replaces.
// Returns the names that must stay.
std::vector<std::string> PlantBesideTheLinks(const std::string& group,
                                             const ProductInstallation& installation,
                                             const Language& first) {
  const std::string other = "C:\\kvxtest\\another-kelvox\\";
  char system[MAX_PATH];
  GetSystemDirectoryA(system, sizeof(system));
  struct Planted {
    const char* name;
    std::string target;
    const char* arguments;
  };
  const Planted links[] = {
      {"Notepad.lnk", std::string(system) + "\\notepad.exe", ""},
      {"Other Kelvox.lnk", other + "Kelvox.exe", ""},
      {"Other Kelvox help.lnk", other + "Kelvox.hlp", ""},
      {"Kelvox with a switch.lnk", installation / "Kelvox.exe", "/x"},
      {"Old\\Help.lnk", installation / "Kelvox.hlp", ""},
  };
  CreateDirectoryA((group + "\\Old").c_str(), nullptr);
  std::vector<std::string> staying = {"Old", "notes.txt", "notes.lnk"};
  for (const Planted& link : links) {
    EXPECT_TRUE(SaveLink(group + "\\" + link.name, link.target, link.arguments)) << link.name;
    staying.push_back(link.name);
  }
  WriteFileBytes(group + "\\notes.txt", "the user's own");
  // A file that only bears the link suffix.
  WriteFileBytes(group + "\\notes.lnk", "no link at all");
  const std::string renamed = group + "\\My help.lnk";
  EXPECT_TRUE(MoveFileA((group + "\\" + first.help + ".lnk").c_str(), renamed.c_str()));
  EXPECT_TRUE(SetFileAttributesA(renamed.c_str(), FILE_ATTRIBUTE_READONLY));
  return staying;
}

TEST_F(SetupLanguages, ASecondSetupInAnotherLanguageLeavesOneSetAndUninstallNone) {
  struct Case {
    const Language& first;
    const Language& second;
  };
  const Case cases[] = {{kEnglish, kGerman}, {kGerman, kEnglish}, {kEnglish, kEnglish}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first.name) + ", then " + c.second.name);
    const CleanLinkPlaces places;
    AskForEveryLink();
    const std::string programs = SpecialFolder(CSIDL_PROGRAMS);
    const std::string commonPrograms = SpecialFolder(CSIDL_COMMON_PROGRAMS);
    const std::vector<std::string> programsBefore = NamesBelow(programs);
    const std::vector<std::string> commonBefore = NamesBelow(commonPrograms);
    const ProductInstallation installation("setup-languages", "", true);

    UseModule(installation, c.first);
    ASSERT_EQ(exit_code::kDone, QuietSetup(installation));
    std::vector<std::vector<std::string>> staying;
    for (const std::string& group : {UserGroup(), CommonGroup()}) {
      SCOPED_TRACE(group);
      ExpectSetupLinks(group, installation, c.first);
      staying.push_back(PlantBesideTheLinks(group, installation, c.first));
    }
    ASSERT_TRUE(SaveLink(UsersDesktopLink(), installation / "Kelvox.exe", ""));

    UseModule(installation, c.second);
    ASSERT_EQ(exit_code::kDone, QuietSetup(installation));
    const std::vector<std::string> groups = {UserGroup(), CommonGroup()};
    for (size_t i = 0; i < groups.size(); ++i) {
      SCOPED_TRACE(groups[i]);
      ExpectSetupLinks(groups[i], installation, c.second);
      std::vector<std::string> expected = staying[i];
      expected.insert(expected.end(), {"Kelvox.lnk", c.second.help + ".lnk",
                                       c.second.manual + ".lnk"});
      EXPECT_EQ(Sorted(expected), NamesBelow(groups[i]));
      EXPECT_EQ("the user's own", ReadFileBytes(groups[i] + "\\notes.txt"));
    }
    // Nothing beside the groups; the desktop and Start-menu links, whose
    // name no language changes, once each, and the user's own kept.
    std::vector<std::string> inGroup = {"Kelvox"};
    for (const std::string& name : NamesBelow(UserGroup())) inGroup.push_back("Kelvox\\" + name);
    EXPECT_EQ(Sorted(inGroup), NewNames(programsBefore, programs));
    EXPECT_EQ(Sorted(inGroup), NewNames(commonBefore, commonPrograms));
    const std::string description =
        ModuleString(TestFolder() + c.second.module, IDS_LINK_DESCRIPTION);
    ExpectLink(DesktopLink(), installation / "Kelvox.exe", description);
    ExpectLink(StartMenuLink(), installation / "Kelvox.exe", description);
    ExpectLink(UsersDesktopLink(), installation / "Kelvox.exe", "");

    const RunResult uninstall = RunProgram(installation, " /quiet", 60000);
    EXPECT_EQ(exit_code::kDone, uninstall.exitCode);
    EXPECT_EQ("", uninstall.boxText);
    ASSERT_TRUE(installation.WaitForScript());
    EXPECT_EQ(std::vector<std::string>{}, NewNames(programsBefore, programs));
    EXPECT_EQ(std::vector<std::string>{}, NewNames(commonBefore, commonPrograms));
    EXPECT_FALSE(Exists(DesktopLink()));
    EXPECT_FALSE(Exists(StartMenuLink()));
    EXPECT_TRUE(Exists(UsersDesktopLink())) << "the user's own desktop link";
  }
}

// Link names from a language file, as on systems of code page 936: a row
// whose new name makes no link (refused, no failure) keeps the earlier
// link to its file, the only one there is; the other rows are replaced.
TEST_F(SetupLanguages, AnEarlierLinkStaysWhereTheNewNameMakesNone) {
  struct Case {
    const char* name;
    const char* secondHelp;
  };
  const Case cases[] = {{"a device name", "CON"}, {"a name that climbs out", "..\\Startup\\Help"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CleanLinkPlaces places;
    const ProductInstallation installation("setup-languages-file", "", false);
    const std::string program = installation.Program();
    auto setupWith = [&](const std::string& help, const std::string& manual) {
      WriteFileBytes(installation / "uninstall.lng",
                     "***messages***\r\n" + LanguageEntry(program, IDS_HELP_LINK, help) +
                         LanguageEntry(program, IDS_MANUAL_LINK, manual));
      EXPECT_EQ(exit_code::kDone, QuietSetup(installation));
    };
    setupWith("Hilfe", "Handbuch");
    setupWith(c.secondHelp, "Manual");
    for (const std::string& group : {UserGroup(), CommonGroup()}) {
      SCOPED_TRACE(group);
      EXPECT_EQ(Sorted({"Hilfe.lnk", "Kelvox.lnk", "Manual.lnk"}), NamesBelow(group));
      const std::string description = ModuleString(program, IDS_LINK_DESCRIPTION);
      ExpectLink(group + "\\Hilfe.lnk", installation / "Kelvox.hlp", description);
      ExpectLink(group + "\\Manual.lnk", installation / "Kvx.txt", description);
    }
    EXPECT_FALSE(Exists(SpecialFolder(CSIDL_PROGRAMS) + "\\Startup\\Help.lnk"));
  }
}

// An earlier setup's link that cannot be removed (held open) ends the setup
// incomplete and stays; the next setup removes it and ends done.
TEST_F(SetupLanguages, AnEarlierLinkThatStaysEndsSetupIncomplete) {
  const CleanLinkPlaces places;
  const ProductInstallation installation("setup-languages-held", "", true);
  UseModule(installation, kEnglish);
  ASSERT_EQ(exit_code::kDone, QuietSetup(installation));
  const std::string oldHelp = UserGroup() + "\\" + kEnglish.help + ".lnk";
  UseModule(installation, kGerman);
  {
    const ReadHeldFile held(oldHelp);
    ASSERT_TRUE(held.IsOpen());
    EXPECT_EQ(exit_code::kSetupIncomplete, QuietSetup(installation));
    EXPECT_TRUE(Exists(oldHelp));
    ExpectSetupLinks(UserGroup(), installation, kGerman);
  }
  EXPECT_EQ(exit_code::kDone, QuietSetup(installation));
  for (const std::string& group : {UserGroup(), CommonGroup()}) {
    SCOPED_TRACE(group);
    EXPECT_EQ(Sorted({"Kelvox.lnk", kGerman.help + ".lnk", kGerman.manual + ".lnk"}),
              NamesBelow(group));
  }
}

}  // namespace
