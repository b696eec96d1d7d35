// The registry views the shell extension's classes land in: under WOW64 the
// 32-bit module's class belongs to the 32-bit view and the 64-bit module's to
// the 64-bit one, each only there (a 64-bit Explorer never looks into the
// 32-bit view, and a class in the wrong view names the wrong module).
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "common/registry_helpers.h"
#include "common/wine_helpers.h"
#include "shell/shell_extension.h"
#include "shell/wow64_system.h"

using namespace testing_support;
using shell_testing::FakeWow64System;

namespace {

const char kId32[] = "{7A3C9E10-5B2D-4F61-9C07-2E8B4D6A1F30}";
const char kId64[] = "{7A3C9E10-5B2D-4F61-9C07-2E8B4D6A1F64}";
const char kModule32[] = "kvxext.dll";
const char kModule64[] = "kvxext64.dll";
const char kApproved[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved";

// Every key SetShellExtension writes besides the class keys, all in the
// process's own view.
const char* const kHandlerKeys[] = {
    "Kelvox",
    "Kelvox.ZIP",
    "exefile\\shellex\\PropertySheetHandlers\\{7A3C9E10-5B2D-4F61-9C07-2E8B4D6A1F30}",
    "exefile\\shellex\\PropertySheetHandlers\\{7A3C9E10-5B2D-4F61-9C07-2E8B4D6A1F64}",
    "*\\shellex\\ContextMenuHandlers\\Kelvox",
    "Folder\\shellex\\ContextMenuHandlers\\Kelvox",
    "Folder\\shellex\\DragDropHandlers\\Kelvox",
    "Drive\\shellex\\DragDropHandlers\\Kelvox",
    "Directory\\shellex\\ContextMenuHandlers\\Kelvox",
    "Directory\\shellex\\DragDropHandlers\\Kelvox",
};

const REGSAM kViews[] = {KEY_WOW64_32KEY, KEY_WOW64_64KEY};

std::string ClassKey(const char* id) { return std::string("CLSID\\") + id; }

SetupOptions Options(bool shellIntegration) {
  SetupOptions options = {};
  options.flags[setup_option::kShellIntegration] = shellIntegration ? 1 : 0;
  return options;
}

// Every key the registration may touch, in both views for the classes, and
// the module files beside the program: captured first, cleared for the test
// and put back exactly afterwards.
class ShellExtensionViews : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* key : kHandlerKeys) {
      saved_.push_back(std::make_unique<SavedTree>(HKEY_CLASSES_ROOT, key));
    }
    for (const char* id : {kId32, kId64}) {
      approvals_.push_back(std::make_unique<SavedValue>(HKEY_LOCAL_MACHINE, kApproved, Wide(id)));
      for (const REGSAM view : kViews) {
        saved_.push_back(std::make_unique<SavedTree>(HKEY_CLASSES_ROOT, ClassKey(id), view));
      }
    }
    for (const char* name : {kModule32, kModule64}) {
      modules_.push_back(std::make_unique<SavedPath>(TestFolder() + name));
      WriteFileBytes(TestFolder() + name, "MZ");
      ASSERT_TRUE(Exists(TestFolder() + name));
    }
    CleanBothViews();
  }
  static void CleanBothViews() {
    for (const REGSAM view : kViews) {
      for (const char* id : {kId32, kId64}) RawDeleteTree(HKEY_CLASSES_ROOT, ClassKey(id), view);
    }
  }

  // The class of `id` is in `view` with its module beside the program, or
  // nothing of it is there.
  static void ExpectClass(const char* id, REGSAM view, bool present, const char* module) {
    SCOPED_TRACE(std::string(id) +
                 (view == KEY_WOW64_32KEY ? " in the 32-bit view" : " in the 64-bit view"));
    const std::string classKey = ClassKey(id);
    if (!present) {
      EXPECT_FALSE(RawKeyExists(HKEY_CLASSES_ROOT, classKey, view));
      return;
    }
    EXPECT_EQ("Kelvox", ReadText(HKEY_CLASSES_ROOT, classKey, "", view));
    EXPECT_EQ(TestFolder() + module,
              ReadText(HKEY_CLASSES_ROOT, classKey + "\\InProcServer32", "", view));
    EXPECT_EQ("Apartment",
              ReadText(HKEY_CLASSES_ROOT, classKey + "\\InProcServer32", "ThreadingModel", view));
  }

  std::vector<std::unique_ptr<SavedTree>> saved_;
  std::vector<std::unique_ptr<SavedValue>> approvals_;
  std::vector<std::unique_ptr<SavedPath>> modules_;
};

struct ViewCase {
  const char* name;
  shell_testing::Wow64System system;
  bool shellIntegration;
  bool id32In32View;
  bool id32In64View;
  bool id64In32View;
  bool id64In64View;
};

TEST_F(ShellExtensionViews, EachClassOnlyInItsModulesView) {
  // The tests are a 64-bit process: their own view is the 64-bit one.
  const ViewCase cases[] = {
      {"WOW64, integration on", shell_testing::kWow64, true, true, false, false, true},
      {"WOW64, integration off", shell_testing::kWow64, false, false, false, false, false},
      {"no WOW64, integration on", shell_testing::kNoWow64, true, false, true, false, false},
      {"no WOW64, integration off", shell_testing::kNoWow64, false, false, false, false, false},
  };
  for (const ViewCase& c : cases) {
    SCOPED_TRACE(c.name);
    CleanBothViews();
    const FakeWow64System system(c.system);
    ASSERT_TRUE(system.Ready());
    // Switching off must remove a registration made before, not just find nothing.
    SetShellExtension(Options(true));
    SetShellExtension(Options(c.shellIntegration));
    ExpectClass(kId32, KEY_WOW64_32KEY, c.id32In32View, kModule32);
    ExpectClass(kId32, KEY_WOW64_64KEY, c.id32In64View, kModule32);
    ExpectClass(kId64, KEY_WOW64_32KEY, c.id64In32View, kModule64);
    ExpectClass(kId64, KEY_WOW64_64KEY, c.id64In64View, kModule64);
  }
}

TEST_F(ShellExtensionViews, ThirtyTwoBitClassIsWhereA32BitShellReadsIt) {
  const FakeWow64System system(shell_testing::kWow64);
  ASSERT_TRUE(system.Ready());
  SetShellExtension(Options(true));
  // The 32-bit view seen from the 64-bit side: Wow6432Node of the classes.
  EXPECT_EQ(TestFolder() + kModule32,
            ReadText(HKEY_CLASSES_ROOT, "Wow6432Node\\" + ClassKey(kId32) + "\\InProcServer32", "",
                     KEY_WOW64_64KEY));
  EXPECT_FALSE(RawKeyExists(HKEY_CLASSES_ROOT, "Wow6432Node\\" + ClassKey(kId64), KEY_WOW64_64KEY));
}

TEST_F(ShellExtensionViews, RemovalLeavesTheSameClassInTheOtherViewAlone) {
  // Somebody else's registration of the same class in the 64-bit view: the
  // WOW64 removal of the 32-bit module's class must not reach it.
  WriteRawString(HKEY_CLASSES_ROOT, ClassKey(kId32) + "\\InProcServer32", "", "C:\\other\\ext.dll");
  ASSERT_TRUE(RawKeyExists(HKEY_CLASSES_ROOT, ClassKey(kId32), KEY_WOW64_64KEY));
  const FakeWow64System system(shell_testing::kWow64);
  ASSERT_TRUE(system.Ready());
  SetShellExtension(Options(true));
  SetShellExtension(Options(false));
  EXPECT_EQ("C:\\other\\ext.dll",
            ReadText(HKEY_CLASSES_ROOT, ClassKey(kId32) + "\\InProcServer32", "", KEY_WOW64_64KEY));
  EXPECT_FALSE(RawKeyExists(HKEY_CLASSES_ROOT, ClassKey(kId32), KEY_WOW64_32KEY));
  EXPECT_FALSE(RawKeyExists(HKEY_CLASSES_ROOT, ClassKey(kId64), KEY_WOW64_32KEY));
  EXPECT_FALSE(RawKeyExists(HKEY_CLASSES_ROOT, ClassKey(kId64), KEY_WOW64_64KEY));
}

}  // namespace
