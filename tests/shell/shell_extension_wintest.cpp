// Registration of the Explorer extension modules in the real registry. Every
// key, value and module file the registration may touch is captured first,
// cleared for the test and put back exactly afterwards.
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
using shell_testing::Wow64System;

namespace {

const char kId32[] = "{7A3C9E10-5B2D-4F61-9C07-2E8B4D6A1F30}";
const char kId64[] = "{7A3C9E10-5B2D-4F61-9C07-2E8B4D6A1F64}";
const char kApproved[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved";
const char kForeignId[] = "{00000000-4B56-5854-4553-54464F524549}";

// Keys named by a class identifier (entries 4-8).
const char* const kOwnPrefixes[] = {
    "Kelvox\\shellex\\ContextMenuHandlers\\",     "Kelvox\\shellex\\PropertySheetHandlers\\",
    "Kelvox.ZIP\\shellex\\ContextMenuHandlers\\", "Kelvox.ZIP\\shellex\\PropertySheetHandlers\\",
    "exefile\\shellex\\PropertySheetHandlers\\",
};
const char* const kDropKeys[] = {"Kelvox\\shellex\\DropHandler", "Kelvox.ZIP\\shellex\\DropHandler"};
const char* const kSharedKeys[] = {
    "*\\shellex\\ContextMenuHandlers\\Kelvox",       "Folder\\shellex\\ContextMenuHandlers\\Kelvox",
    "Folder\\shellex\\DragDropHandlers\\Kelvox",     "Drive\\shellex\\DragDropHandlers\\Kelvox",
    "Directory\\shellex\\ContextMenuHandlers\\Kelvox",
    "Directory\\shellex\\DragDropHandlers\\Kelvox",
};

// Every class key the registration may write, each a whole tree.
std::vector<std::string> TouchedKeys() {
  std::vector<std::string> keys = {"Kelvox", "Kelvox.ZIP"};
  for (const char* id : {kId32, kId64}) {
    keys.push_back(std::string("CLSID\\") + id);
    keys.push_back(std::string("exefile\\shellex\\PropertySheetHandlers\\") + id);
  }
  keys.insert(keys.end(), std::begin(kSharedKeys), std::end(kSharedKeys));
  return keys;
}

SetupOptions Options(bool shellIntegration) {
  SetupOptions options = {};
  options.flags[setup_option::kShellIntegration] = shellIntegration ? 1 : 0;
  return options;
}

class ShellExtension : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const std::string& key : TouchedKeys()) {
      savedKeys_.push_back(std::make_unique<SavedTree>(HKEY_CLASSES_ROOT, key));
    }
    for (const char* id : {kId32, kId64, kForeignId}) {
      savedValues_.push_back(std::make_unique<SavedValue>(HKEY_LOCAL_MACHINE, kApproved, Wide(id)));
    }
    for (const char* name : {"kvxext.dll", "kvxext64.dll"}) {
      savedModules_.push_back(std::make_unique<SavedPath>(TestFolder() + name));
    }
    Clear();
    // The real answer, asked afresh: a 64-bit process is never WOW64.
    SetWow64State(Wow64State::Undetermined);
  }
  void TearDown() override { SetWow64State(Wow64State::Undetermined); }

  static void Clear() {
    for (const std::string& key : TouchedKeys()) RawDeleteTree(HKEY_CLASSES_ROOT, key);
    HKEY approved;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kApproved, 0, KEY_WRITE, &approved) == ERROR_SUCCESS) {
      for (const char* id : {kId32, kId64, kForeignId}) RegDeleteValueA(approved, id);
      RegCloseKey(approved);
    }
    DeleteFileA((TestFolder() + "kvxext.dll").c_str());
    DeleteFileA((TestFolder() + "kvxext64.dll").c_str());
  }
  static void PutModule(const char* name) {
    WriteFileBytes(TestFolder() + name, "MZ");
    ASSERT_TRUE(Exists(TestFolder() + name));
  }

  // Entries 4-17 of one registration, `sharedId` in the keys both modules write.
  static void ExpectHandlerEntries(const char* id, const char* sharedId) {
    for (const char* prefix : kOwnPrefixes) {
      SCOPED_TRACE(prefix);
      EXPECT_EQ("", ReadText(HKEY_CLASSES_ROOT, std::string(prefix) + id, ""));
    }
    for (const char* key : kDropKeys) {
      EXPECT_EQ(sharedId, ReadText(HKEY_CLASSES_ROOT, key, "")) << key;
    }
    for (const char* key : kSharedKeys) {
      EXPECT_EQ(sharedId, ReadText(HKEY_CLASSES_ROOT, key, "")) << key;
    }
    EXPECT_EQ("Kelvox shell extension", ReadText(HKEY_LOCAL_MACHINE, kApproved, id));
  }

  // Entries 1-3: present exactly when the module file was there.
  static void ExpectClassEntries(const char* id, const char* moduleName, bool present) {
    const std::string classKey = std::string("CLSID\\") + id;
    if (!present) {
      EXPECT_FALSE(RawKeyExists(HKEY_CLASSES_ROOT, classKey));
      return;
    }
    EXPECT_EQ("Kelvox", ReadText(HKEY_CLASSES_ROOT, classKey, ""));
    EXPECT_EQ(TestFolder() + moduleName,
              ReadText(HKEY_CLASSES_ROOT, classKey + "\\InProcServer32", ""));
    EXPECT_EQ("Apartment",
              ReadText(HKEY_CLASSES_ROOT, classKey + "\\InProcServer32", "ThreadingModel"));
  }

  static void ExpectNothingOf(const char* id) {
    EXPECT_FALSE(RawKeyExists(HKEY_CLASSES_ROOT, std::string("CLSID\\") + id));
    for (const char* prefix : kOwnPrefixes) {
      EXPECT_FALSE(RawKeyExists(HKEY_CLASSES_ROOT, std::string(prefix) + id)) << prefix;
    }
    EXPECT_EQ("<missing>", ReadText(HKEY_LOCAL_MACHINE, kApproved, id));
  }

  std::vector<std::unique_ptr<SavedTree>> savedKeys_;
  std::vector<std::unique_ptr<SavedValue>> savedValues_;
  std::vector<std::unique_ptr<SavedPath>> savedModules_;
};

TEST_F(ShellExtension, EnableWritesEntriesAndClassOnlyWithModule) {
  for (const bool moduleThere : {false, true}) {
    SCOPED_TRACE(moduleThere ? "kvxext.dll beside the program" : "no kvxext.dll");
    Clear();
    if (moduleThere) PutModule("kvxext.dll");
    SetShellExtension(Options(true));
    ExpectClassEntries(kId32, "kvxext.dll", moduleThere);
    ExpectHandlerEntries(kId32, kId32);
    ExpectNothingOf(kId64);
  }
}

TEST_F(ShellExtension, DisableRemovesOnlyOwnEntries) {
  PutModule("kvxext.dll");
  const char foreign[] = "Another extension";
  WriteRawString(HKEY_LOCAL_MACHINE, kApproved, kForeignId, foreign);

  SetShellExtension(Options(true));
  ExpectClassEntries(kId32, "kvxext.dll", true);
  // Twice: removing what is already gone changes nothing and ends quietly.
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    SetShellExtension(Options(false));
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

TEST_F(ShellExtension, UnderWow64BothModulesTheSixtyFourBitLast) {
  const FakeWow64System wow64(shell_testing::kWow64);
  ASSERT_TRUE(wow64.Ready());
  PutModule("kvxext64.dll");
  SetShellExtension(Options(true));
  ExpectClassEntries(kId32, "kvxext.dll", false);
  ExpectClassEntries(kId64, "kvxext64.dll", true);
  ExpectHandlerEntries(kId32, kId64);
  ExpectHandlerEntries(kId64, kId64);

  SetShellExtension(Options(false));
  ExpectNothingOf(kId32);
  ExpectNothingOf(kId64);
  for (const char* key : kDropKeys) EXPECT_FALSE(RawKeyExists(HKEY_CLASSES_ROOT, key)) << key;
}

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
    const FakeWow64System system(row.system);
    ASSERT_TRUE(system.Ready());
    for (int call = 1; call <= 3; ++call) EXPECT_EQ(row.wow64, IsWow64()) << "call " << call;
    EXPECT_EQ(row.queries, FakeWow64System::Queries());
    EXPECT_EQ(row.lookups, FakeWow64System::Lookups());
  }
}

}  // namespace
