// The cleanup sequence of the real uninstall.exe after a setup done through
// the shell-integration operations in this process. Every key, link and
// template the two may touch is captured first and put back exactly
// afterwards (SystemState).
#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/exit_codes.h"
#include "common/registry_helpers.h"
#include "common/setup_registry.h"
#include "common/system_state.h"
#include "common/wine_helpers.h"
#include "common/wine_settings.h"
#include "resources/resource_ids.h"
#include "setup/setup_dialogs.h"
#include "shell/setup_options.h"
#include "shell/app_path.h"
#include "shell/uninstall_entry.h"
#include "shell/associations.h"
#include "shell/file_types.h"
#include "shell/shell_extension.h"
#include "shell/shortcuts.h"
#include "uninstall/uninstall_support.h"
#include "support/product.h"

using namespace testing_support;
using namespace uninstall_testing;

namespace {

const char kAppPathKey[] = KVX_APP_PATH_KEY;

class Cleanup : public ::testing::Test {
 protected:
  void SetUp() override {
    // The links are written through the shell-link COM object.
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    ASSERT_TRUE(noMenuBuilder_.Ready());
    // The new-file templates the setup writes beside this program among it.
    system_ = std::make_unique<SystemState>();
    ASSERT_TRUE(system_->Valid());
  }
  void TearDown() override {
    system_.reset();
    CoUninitialize();
  }
  // All but the shared handler keys, which are given back without their
  // value; the links and groups too. The templates beside this program are
  // no installation's files: the uninstall of a scratch one leaves them.
  std::string ExportAll() const { return system_->Export(IsSharedHandlerKey, false); }
  static void ExpectSharedHandlerKeysEmpty() {
    for (const SetupKey& key : SetupKeys()) {
      if (!IsSharedHandlerKey(key)) continue;
      EXPECT_EQ("[" + key.path + "]\n", Export(HKEY_CLASSES_ROOT, key.path)) << "kept, empty";
    }
  }
  static void UninstallSilently(const char* name) {
    Installation installation(name, false);
    installation.WriteList("");
    EXPECT_EQ(0, installation.Run(" /s"));
    EXPECT_FALSE(Exists(installation / "Uninstall.lst")) << "the job did not run";
  }

  // What the setup dialog's OK does, with every option on.
  static void SetUpEverything() {
    SetupOptions options;
    std::memset(&options, 1, sizeof(options));
    for (int i = setup_option::kExtensionGroupCount; i < setup_option::kDesktopLink; ++i) {
      options.flags[i] = 0;
    }
    char groupFolder[1024] = "";
    ApplySetupOptions(options, OwnPlace(), groupFolder);
    RegisterUninstaller(OwnPlace());
  }

  NoMenuBuilder noMenuBuilder_;
  std::unique_ptr<SystemState> system_;
};

TEST_F(Cleanup, GivesBackEverythingSetupDidAndASecondRunChangesNothing) {
  // Previous owners given back exactly; the others had no key at all.
  PlantPreviousOwners(kOwnersGivenBackExactly);
  const std::string before = ExportAll();

  SetUpEverything();
  // The setup really happened.
  ASSERT_EQ("Kelvox.ZIP", std::string(ReadRaw(HKEY_CLASSES_ROOT, ".zip", "").bytes.c_str()));
  ASSERT_TRUE(RawKeyExists(HKEY_CLASSES_ROOT, "Kelvox\\shell\\open\\command"));
  ASSERT_TRUE(RawKeyExists(HKEY_CURRENT_USER, "Software\\Kelvox\\Setup\\.zip"));
  ASSERT_TRUE(RawKeyExists(HKEY_LOCAL_MACHINE, kAppPathKey));
  for (const std::string& link : system_->Links().Own()) EXPECT_TRUE(Exists(link)) << link;

  UninstallSilently("cleanup-first");
  EXPECT_EQ(before, ExportAll());
  ExpectSharedHandlerKeysEmpty();
  for (const std::string& link : system_->Links().Own()) EXPECT_FALSE(Exists(link)) << link;

  UninstallSilently("cleanup-second");
  EXPECT_EQ(before, ExportAll());
  ExpectSharedHandlerKeysEmpty();
}

TEST_F(Cleanup, LeavesARecoveryExtensionAnotherProgramTookOver) {
  RegisterFileTypes(OwnPlace());
  ASSERT_EQ("Kelvox.REV", std::string(ReadRaw(HKEY_CLASSES_ROOT, ".rev", "").bytes.c_str()));
  // Since setup, another program has made .rev its own.
  WriteRawString(HKEY_CLASSES_ROOT, ".rev", "", "Splitter.Recovery");
  WriteRawString(HKEY_CLASSES_ROOT, ".rev\\ShellNew", "NullFile", "");
  const std::string rev = Export(HKEY_CLASSES_ROOT, ".rev");

  UninstallSilently("cleanup-rev");
  EXPECT_EQ(rev, Export(HKEY_CLASSES_ROOT, ".rev"));
  EXPECT_EQ("-", Export(HKEY_CLASSES_ROOT, "Kelvox.REV")) << "our own class still goes";
}

// What the system keeps despite the uninstall, as a package manager sees it
// (/quiet: the exit code) and as the user does (/s: a message, once).
TEST_F(Cleanup, QuietUninstallEndsLeftBehindWhenARegistrationStays) {
  const struct {
    const char* name;
    std::function<std::unique_ptr<DenyingKey>()> refuse;
    int exitCode;
  } cases[] = {
      {"nothing refused", [] { return std::unique_ptr<DenyingKey>(); }, exit_code::kDone},
      {"an association cannot be given back",
       [] { return std::make_unique<DenyingKey>(HKEY_CLASSES_ROOT, ".zip", KEY_SET_VALUE); },
       exit_code::kLeftBehind},
      {"the previous owner's record cannot be read",
       [] {
         return std::make_unique<DenyingKey>(
             HKEY_CURRENT_USER, std::string(KVX_SETTINGS_KEY) + "\\Setup\\.zip", KEY_QUERY_VALUE);
       },
       exit_code::kLeftBehind},
      {"the uninstall entry cannot be deleted",
       [] {
         // A key of another program's below it: the entry can no longer go.
         WriteRawString(HKEY_LOCAL_MACHINE, std::string(KVX_UNINSTALL_KEY) + "\\Other", "", "x");
         return std::unique_ptr<DenyingKey>();
       },
       exit_code::kLeftBehind},
  };
  for (const auto& c : cases) {
    for (const bool quiet : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (quiet ? ", /quiet" : ", /s"));
      const SystemState system;
      ASSERT_TRUE(system.Valid());
      PlantPreviousOwners(kOwnersGivenBackExactly);
      SetUpEverything();
      ASSERT_EQ("Kelvox.ZIP", ReadText(HKEY_CLASSES_ROOT, ".zip", ""));
      const std::unique_ptr<DenyingKey> refusal = c.refuse();
      if (refusal) EXPECT_TRUE(refusal->Ready());
      Installation installation("cleanup-quiet", false);
      installation.WriteList("");
      // Read before the run: once its box is closed, the job renames the
      // program aside for its script.
      const std::string caption = ModuleString(installation.Program(), IDS_CAPTION);
      const std::string left = ModuleString(installation.Program(), IDS_REGISTRATION_LEFT);
      ASSERT_FALSE(left.empty());
      if (quiet) {
        EXPECT_EQ(c.exitCode, installation.Run(" /quiet"));
      } else {
        const auto run = installation.Start(" /s");
        ASSERT_TRUE(run->Started());
        if (c.exitCode != exit_code::kDone) {
          const MessageBoxSeen box = CloseMessageBox(run->Id(), 60000);
          ASSERT_TRUE(box.shown) << "the registration left without a word";
          EXPECT_EQ(caption, box.caption);
          EXPECT_EQ(left, box.text);
        }
        EXPECT_EQ(0, run->Finish(60000)) << "held up by a box";
      }
      EXPECT_FALSE(Exists(installation / "Uninstall.lst")) << "the job did not run";
      // Everything else was still given back.
      EXPECT_FALSE(RawKeyExists(HKEY_CLASSES_ROOT, "Kelvox.REV"));
      EXPECT_FALSE(RawKeyExists(HKEY_LOCAL_MACHINE, kAppPathKey));
    }
  }
}

}  // namespace
