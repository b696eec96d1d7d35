// Registration of the Explorer extension modules in the real registry, on
// the Windows the test program really runs on (under WOW64 both modules are
// registered). Every key, value and module file the registration may touch
// is captured first, cleared for the test and put back exactly afterwards.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "common/registry_helpers.h"
#include "common/wine_helpers.h"
#include "shell/shell_extension.h"
#include "support/system.h"
#include "shell/wow64_system.h"
#include "support/product.h"

using namespace testing_support;
using shell_testing::FakeWow64System;
using shell_testing::Wow64System;

namespace {

const char kId32[] = KVX_CLASS_ID_32;
const char kId64[] = KVX_CLASS_ID_64;
const char kApproved[] = KVX_APPROVED_KEY;
// An approval belonging to another extension; the registration never writes it, and removal must
// leave it in place.
const char kForeignId[] = "{00000000-4B56-5854-4553-54464F524549}";

// Keys named by a class identifier (entries 4-8).
const char* const kOwnPrefixes[] = {
    "Kelvox\\shellex\\ContextMenuHandlers\\",     "Kelvox\\shellex\\PropertySheetHandlers\\",
    "Kelvox.ZIP\\shellex\\ContextMenuHandlers\\", "Kelvox.ZIP\\shellex\\PropertySheetHandlers\\",
    "exefile\\shellex\\PropertySheetHandlers\\",
};
// Drop handler keys are deleted whole on disable, unlike kSharedKeys, whose keys stay and lose
// only their default value.
const char* const kDropKeys[] = {"Kelvox\\shellex\\DropHandler", "Kelvox.ZIP\\shellex\\DropHandler"};
const char* const kSharedKeys[] = {
    "*\\shellex\\ContextMenuHandlers\\Kelvox",       "Folder\\shellex\\ContextMenuHandlers\\Kelvox",
    "Folder\\shellex\\DragDropHandlers\\Kelvox",     "Drive\\shellex\\DragDropHandlers\\Kelvox",
    "Directory\\shellex\\ContextMenuHandlers\\Kelvox",
    "Directory\\shellex\\DragDropHandlers\\Kelvox",
};

// Every class key the registration may write, each a whole tree, in the
// classes both views share.
std::vector<std::string> TouchedKeys() {
  // Kelvox and Kelvox.ZIP are captured as whole trees, which covers their own prefixes and drop
  // keys. Under exefile only the two per-id subkeys are captured, not the whole class.
  std::vector<std::string> keys = {"Kelvox", "Kelvox.ZIP"};
  for (const char* id : {kId32, kId64}) {
    keys.push_back(std::string("exefile\\shellex\\PropertySheetHandlers\\") + id);
  }
  keys.insert(keys.end(), std::begin(kSharedKeys), std::end(kSharedKeys));
  return keys;
}

// Both explicit views; a view of 0 elsewhere means this process's own view.
const REGSAM kViews[] = {KEY_WOW64_32KEY, KEY_WOW64_64KEY};

// The view a module's class and approval are read in: the 64-bit module's
// only exists under WOW64, in the 64-bit view; the other one is in this
// process's own.
REGSAM ViewOf(const char* id) { return lstrcmpA(id, kId64) == 0 ? KEY_WOW64_64KEY : 0; }

// Zero-initialised options with only the shell-integration flag set, 1 for on and 0 for off.
SetupOptions Options(bool shellIntegration) {
  SetupOptions options = {};
  options.flags[setup_option::kShellIntegration] = shellIntegration ? 1 : 0;
  return options;
}

class ShellExtension : public ::testing::Test {
 protected:
  // Everything is captured before Clear runs, so the snapshots hold the machine's state rather
  // than the cleared one.
  void SetUp() override {
    for (const std::string& key : TouchedKeys()) {
      savedKeys_.push_back(std::make_unique<SavedTree>(HKEY_CLASSES_ROOT, key));
    }
    for (const REGSAM view : kViews) {
      for (const char* id : {kId32, kId64}) {
        savedKeys_.push_back(
            std::make_unique<SavedTree>(HKEY_CLASSES_ROOT, std::string("CLSID\\") + id, view));
      }
      for (const char* id : {kId32, kId64, kForeignId}) {
        savedValues_.push_back(
            std::make_unique<SavedValue>(HKEY_LOCAL_MACHINE, kApproved, Wide(id), view));
      }
    }
    // The module files are captured too, since tests create them and Clear deletes them.
    for (const char* name : {"kvxext.dll", "kvxext64.dll"}) {
      savedModules_.push_back(std::make_unique<SavedPath>(TestFolder() + name));
    }
    Clear();
    // The real answer, asked afresh.
    SetWow64State(Wow64State::Undetermined);
  }
  // Resets the cached WOW64 answer so that the next test queries the real system again.
  void TearDown() override { SetWow64State(Wow64State::Undetermined); }

  // Also deletes the foreign approval, so it exists only in tests that write it.
  static void Clear() {
    for (const std::string& key : TouchedKeys()) RawDeleteTree(HKEY_CLASSES_ROOT, key);
    for (const REGSAM view : kViews) {
      for (const char* id : {kId32, kId64}) {
        RawDeleteTree(HKEY_CLASSES_ROOT, std::string("CLSID\\") + id, view);
      }
      for (const char* id : {kId32, kId64, kForeignId}) {
        RawDeleteValue(HKEY_LOCAL_MACHINE, kApproved, id, view);
      }
    }
    // Return values are ignored: an already missing file is the wanted state.
    DeleteFileA((TestFolder() + "kvxext.dll").c_str());
    DeleteFileA((TestFolder() + "kvxext64.dll").c_str());
  }
  // A two-byte file is enough because the tests depend only on the file existing. An ASSERT
  // failing inside this helper returns only from the helper, not from the test.
  static void PutModule(const char* name) {
    WriteFileBytes(TestFolder() + name, "MZ");
    ASSERT_TRUE(Exists(TestFolder() + name));
  }

  // Entries 4-17 of one registration, `sharedId` in the keys both modules write.
  static void ExpectHandlerEntries(const char* id, const char* sharedId) {
    // Each own-prefix key with id appended must exist, and its default value must be empty.
    for (const char* prefix : kOwnPrefixes) {
      SCOPED_TRACE(prefix);
      EXPECT_EQ("", ReadText(HKEY_CLASSES_ROOT, std::string(prefix) + id, ""));
    }
    // Both modules write these keys, so they hold the id of the module registered last; under
    // WOW64 that is kId64.
    for (const char* key : kDropKeys) {
      EXPECT_EQ(sharedId, ReadText(HKEY_CLASSES_ROOT, key, "")) << key;
    }
    for (const char* key : kSharedKeys) {
      EXPECT_EQ(sharedId, ReadText(HKEY_CLASSES_ROOT, key, "")) << key;
    }
    // The approval is read in ViewOf(id): the 64-bit view for kId64, otherwise this process's
    // view.
    EXPECT_EQ("Kelvox shell extension", ReadText(HKEY_LOCAL_MACHINE, kApproved, id, ViewOf(id)));
  }

  // Entries 1-3: present exactly when the module file was there.
  static void ExpectClassEntries(const char* id, const char* moduleName, bool present) {
    const std::string classKey = std::string("CLSID\\") + id;
    const REGSAM view = ViewOf(id);
    // When the module file was absent, only the missing class key is checked; the handler entries
    // are checked separately.
    if (!present) {
      EXPECT_FALSE(RawKeyExists(HKEY_CLASSES_ROOT, classKey, view));
      return;
    }
    EXPECT_EQ("Kelvox", ReadText(HKEY_CLASSES_ROOT, classKey, "", view));
    EXPECT_EQ(TestFolder() + moduleName,
              ReadText(HKEY_CLASSES_ROOT, classKey + "\\InProcServer32", "", view));
    EXPECT_EQ("Apartment",
              ReadText(HKEY_CLASSES_ROOT, classKey + "\\InProcServer32", "ThreadingModel", view));
  }

  // Nothing of `id` in either view.
  static void ExpectNothingOf(const char* id) {
    // Checks both views explicitly, so an entry left in the other view is also caught.
    for (const REGSAM view : kViews) {
      EXPECT_FALSE(RawKeyExists(HKEY_CLASSES_ROOT, std::string("CLSID\\") + id, view));
      EXPECT_EQ("<missing>", ReadText(HKEY_LOCAL_MACHINE, kApproved, id, view));
    }
    for (const char* prefix : kOwnPrefixes) {
      EXPECT_FALSE(RawKeyExists(HKEY_CLASSES_ROOT, std::string(prefix) + id)) << prefix;
    }
  }

  std::vector<std::unique_ptr<SavedTree>> savedKeys_;
  std::vector<std::unique_ptr<SavedValue>> savedValues_;
  std::vector<std::unique_ptr<SavedPath>> savedModules_;
};

TEST_F(ShellExtension, EnableWritesEntriesAndClassOnlyWithModule) {
  const bool wow64 = ThisPlatform() == Platform::Wow64;
  // Clear at the start of each round removes the previous round's registration and module file.
  for (const bool moduleThere : {false, true}) {
    SCOPED_TRACE(moduleThere ? "kvxext.dll beside the program" : "no kvxext.dll");
    Clear();
    if (moduleThere) PutModule("kvxext.dll");
    SetShellExtension(Options(true), OwnPlace());
    ExpectClassEntries(kId32, "kvxext.dll", moduleThere);
    // Under WOW64 the 64-bit module comes second, without its file here.
    ExpectHandlerEntries(kId32, wow64 ? kId64 : kId32);
    // Under WOW64 the 64-bit module has no file in this test, so its class is missing while its
    // handler entries and approval are written; elsewhere nothing of kId64 may exist.
    if (wow64) {
      ExpectClassEntries(kId64, "kvxext64.dll", false);
      ExpectHandlerEntries(kId64, kId64);
    } else {
      ExpectNothingOf(kId64);
    }
  }
}

TEST_F(ShellExtension, DisableRemovesOnlyOwnEntries) {
  PutModule("kvxext.dll");
  const char foreign[] = "Another extension";
  // Written without a view argument, so it goes into this process's own view, where it is read
  // back at 475.
  WriteRawString(HKEY_LOCAL_MACHINE, kApproved, kForeignId, foreign);

  SetShellExtension(Options(true), OwnPlace());
  ExpectClassEntries(kId32, "kvxext.dll", true);
  // Twice: removing what is already gone changes nothing and ends quietly.
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    SetShellExtension(Options(false), OwnPlace());
    ExpectNothingOf(kId32);
    for (const char* key : kDropKeys) EXPECT_FALSE(RawKeyExists(HKEY_CLASSES_ROOT, key)) << key;
    for (const char* key : kSharedKeys) {
      SCOPED_TRACE(key);
      EXPECT_TRUE(RawKeyExists(HKEY_CLASSES_ROOT, key)) << "the key itself stays";
      EXPECT_EQ("<missing>", ReadText(HKEY_CLASSES_ROOT, key, "")) << "its default goes";
    }
    EXPECT_EQ(foreign, ReadText(HKEY_LOCAL_MACHINE, kApproved, kForeignId));
  }
  EXPECT_TRUE(Exists(TestFolder() + "kvxext.dll")) << "the module file is not examined";
}

// Only the 64-bit file is present, so only the 64-bit class is written; kId64 fills the shared
// keys because it is registered after kId32.
TEST_F(ShellExtension, UnderWow64BothModulesTheSixtyFourBitLast) {
  if (ThisPlatform() != Platform::Wow64) GTEST_SKIP() << "not under WOW64";
  PutModule("kvxext64.dll");
  SetShellExtension(Options(true), OwnPlace());
  ExpectClassEntries(kId32, "kvxext.dll", false);
  ExpectClassEntries(kId64, "kvxext64.dll", true);
  ExpectHandlerEntries(kId32, kId64);
  ExpectHandlerEntries(kId64, kId64);

  SetShellExtension(Options(false), OwnPlace());
  ExpectNothingOf(kId32);
  ExpectNothingOf(kId64);
  for (const char* key : kDropKeys) EXPECT_FALSE(RawKeyExists(HKEY_CLASSES_ROOT, key)) << key;
}

// IsWow64 caches the answer only after a successful query. Example: in the failing-query row,
// three calls give three lookups, three queries and false each time, even though the fake would
// answer TRUE.
TEST_F(ShellExtension, IsWow64AsksTheSystemUntilItAnswers) {
  struct Case {
    const char* name;
    Wow64System system;
    bool wow64;
    int queries;  // after three calls
    int lookups;
  };
  const Case cases[] = {
      {"not WOW64: asked once", {true, true, FALSE}, false, 1, 1},
      {"WOW64: asked once", {true, true, TRUE}, true, 1, 1},
      {"the query fails: asked every time", {true, false, TRUE}, false, 3, 3},
      {"no such function: looked up every time", {false, true, TRUE}, false, 0, 3},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    // Each row expects fresh counts and a fresh answer, so the test depends on each fake starting
    // its counters and the cached state from zero.
    const FakeWow64System system(row.system);
    ASSERT_TRUE(system.Ready());
    for (int call = 1; call <= 3; ++call) EXPECT_EQ(row.wow64, IsWow64()) << "call " << call;
    EXPECT_EQ(row.queries, FakeWow64System::Queries());
    EXPECT_EQ(row.lookups, FakeWow64System::Lookups());
  }
}

}  // namespace
