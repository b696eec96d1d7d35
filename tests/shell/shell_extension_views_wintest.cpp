// The registry views the shell extension's entries land in, on the Windows
// the test program really runs on. Under WOW64 (the shipped 32-bit build on
// 64-bit Windows) the 32-bit module's class and approval belong to the
// 32-bit view and the 64-bit module's to the 64-bit one, each only there:
// both keys are redirected, and a 64-bit Explorer never looks into the
// 32-bit view. A 64-bit process and 32-bit Windows register one module in
// their own view.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "common/registry_helpers.h"
#include "common/wine_helpers.h"
#include "shell/shell_extension.h"
#include "support/system.h"
#include "support/product.h"

using namespace testing_support;

namespace {

const char kId32[] = KVX_CLASS_ID_32;
const char kId64[] = KVX_CLASS_ID_64;
const char kModule32[] = "kvxext.dll";
const char kModule64[] = "kvxext64.dll";
const char kApproved[] = KVX_APPROVED_KEY;
const char kForeignId[] = "{00000000-4B56-5854-4553-54464F524549}";

// Every key SetShellExtension writes besides the class keys; all of them
// under Software\Classes, which both views share.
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

std::string ViewName(REGSAM view) {
  return view == KEY_WOW64_32KEY ? "the 32-bit view" : "the 64-bit view";
}

SetupOptions Options(bool shellIntegration) {
  SetupOptions options = {};
  options.flags[setup_option::kShellIntegration] = shellIntegration ? 1 : 0;
  return options;
}

// Every key and approval the registration may touch, in both views, and the
// module files beside the program: captured first, cleared for the test and
// put back exactly afterwards. The system is asked afresh whether this is
// WOW64.
class ShellExtensionViews : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* key : kHandlerKeys) {
      saved_.push_back(std::make_unique<SavedTree>(HKEY_CLASSES_ROOT, key));
    }
    for (const char* id : {kId32, kId64, kForeignId}) {
      for (const REGSAM view : kViews) {
        approvals_.push_back(
            std::make_unique<SavedValue>(HKEY_LOCAL_MACHINE, kApproved, Wide(id), view));
        saved_.push_back(std::make_unique<SavedTree>(HKEY_CLASSES_ROOT, ClassKey(id), view));
      }
    }
    for (const char* name : {kModule32, kModule64}) {
      modules_.push_back(std::make_unique<SavedPath>(TestFolder() + name));
      WriteFileBytes(TestFolder() + name, "MZ");
      ASSERT_TRUE(Exists(TestFolder() + name));
    }
    CleanBothViews();
    SetWow64State(Wow64State::Undetermined);
  }
  void TearDown() override { SetWow64State(Wow64State::Undetermined); }

  static void CleanBothViews() {
    for (const REGSAM view : kViews) {
      for (const char* id : {kId32, kId64}) {
        RawDeleteTree(HKEY_CLASSES_ROOT, ClassKey(id), view);
        RawDeleteValue(HKEY_LOCAL_MACHINE, kApproved, id, view);
      }
    }
  }

  // The class and the approval of `id` are in `view` with its module beside
  // the program, or nothing of them is there.
  static void ExpectRegistered(const char* id, REGSAM view, bool present, const char* module) {
    SCOPED_TRACE(std::string(id) + " in " + ViewName(view));
    const std::string classKey = ClassKey(id);
    if (!present) {
      EXPECT_FALSE(RawKeyExists(HKEY_CLASSES_ROOT, classKey, view));
      EXPECT_EQ("<missing>", ReadText(HKEY_LOCAL_MACHINE, kApproved, id, view));
      return;
    }
    EXPECT_EQ("Kelvox", ReadText(HKEY_CLASSES_ROOT, classKey, "", view));
    EXPECT_EQ(TestFolder() + module,
              ReadText(HKEY_CLASSES_ROOT, classKey + "\\InProcServer32", "", view));
    EXPECT_EQ("Apartment",
              ReadText(HKEY_CLASSES_ROOT, classKey + "\\InProcServer32", "ThreadingModel", view));
    EXPECT_EQ("Kelvox shell extension", ReadText(HKEY_LOCAL_MACHINE, kApproved, id, view));
  }

  std::vector<std::unique_ptr<SavedTree>> saved_;
  std::vector<std::unique_ptr<SavedValue>> approvals_;
  std::vector<std::unique_ptr<SavedPath>> modules_;
};

TEST_F(ShellExtensionViews, EachModuleOnlyInItsShellsView) {
  struct Where {
    bool id32In32View;
    bool id32In64View;
    bool id64In32View;
    bool id64In64View;
  };
  const Platform platform = ThisPlatform();
  for (const bool on : {true, false}) {
    SCOPED_TRACE(on ? "integration on" : "integration off");
    CleanBothViews();
    // Switching off must remove a registration made before, not just find nothing.
    SetShellExtension(Options(true), OwnPlace());
    SetShellExtension(Options(on), OwnPlace());
    if (platform == Platform::X86) {
      // 32-bit Windows has one view: the 32-bit module, and only that.
      ExpectRegistered(kId32, 0, on, kModule32);
      ExpectRegistered(kId64, 0, false, kModule64);
      continue;
    }
    const Where where = platform == Platform::Wow64 ? Where{on, false, false, on}
                                                    : Where{false, on, false, false};
    ExpectRegistered(kId32, KEY_WOW64_32KEY, where.id32In32View, kModule32);
    ExpectRegistered(kId32, KEY_WOW64_64KEY, where.id32In64View, kModule32);
    ExpectRegistered(kId64, KEY_WOW64_32KEY, where.id64In32View, kModule64);
    ExpectRegistered(kId64, KEY_WOW64_64KEY, where.id64In64View, kModule64);
  }
}

TEST_F(ShellExtensionViews, UnderWow64TheThirtyTwoBitClassIsWhereA32BitShellReadsIt) {
  if (ThisPlatform() != Platform::Wow64) GTEST_SKIP() << "not under WOW64";
  SetShellExtension(Options(true), OwnPlace());
  // The 32-bit view seen from the 64-bit side: Wow6432Node of the classes.
  EXPECT_EQ(TestFolder() + kModule32,
            ReadText(HKEY_CLASSES_ROOT, "Wow6432Node\\" + ClassKey(kId32) + "\\InProcServer32", "",
                     KEY_WOW64_64KEY));
  EXPECT_FALSE(RawKeyExists(HKEY_CLASSES_ROOT, "Wow6432Node\\" + ClassKey(kId64), KEY_WOW64_64KEY));
  EXPECT_EQ("Kelvox shell extension",
            ReadText(HKEY_LOCAL_MACHINE,
                     "Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Shell "
                     "Extensions\\Approved",
                     kId32, KEY_WOW64_64KEY));
}

TEST_F(ShellExtensionViews, UnderWow64RemovalLeavesOthersInTheOtherViewAlone) {
  if (ThisPlatform() != Platform::Wow64) GTEST_SKIP() << "not under WOW64";
  // Somebody else's registration of the same class in the 64-bit view, and
  // approvals of others in both: the removal of the 32-bit module's class
  // must not reach the first, nor any removal the others.
  WriteRawString(HKEY_CLASSES_ROOT, ClassKey(kId32) + "\\InProcServer32", "", "C:\\other\\ext.dll",
                 KEY_WOW64_64KEY);
  for (const REGSAM view : kViews) {
    WriteRawString(HKEY_LOCAL_MACHINE, kApproved, kForeignId, "Another extension", view);
  }
  SetShellExtension(Options(true), OwnPlace());
  SetShellExtension(Options(false), OwnPlace());
  EXPECT_EQ("C:\\other\\ext.dll",
            ReadText(HKEY_CLASSES_ROOT, ClassKey(kId32) + "\\InProcServer32", "", KEY_WOW64_64KEY));
  for (const REGSAM view : kViews) {
    SCOPED_TRACE(ViewName(view));
    EXPECT_EQ("Another extension", ReadText(HKEY_LOCAL_MACHINE, kApproved, kForeignId, view));
    EXPECT_FALSE(RawKeyExists(HKEY_CLASSES_ROOT, ClassKey(kId64), view));
    EXPECT_EQ("<missing>", ReadText(HKEY_LOCAL_MACHINE, kApproved, kId64, view));
  }
  EXPECT_FALSE(RawKeyExists(HKEY_CLASSES_ROOT, ClassKey(kId32), KEY_WOW64_32KEY));
  EXPECT_EQ("<missing>", ReadText(HKEY_LOCAL_MACHINE, kApproved, kId32, KEY_WOW64_32KEY));
}

}  // namespace
