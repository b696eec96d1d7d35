// The product's file-type classes, written into Wine's real HKEY_CLASSES_ROOT;
// every class key touched is captured first and put back afterwards.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "common/registry_helpers.h"
#include "common/wine_helpers.h"
#include "lang/local_strings.h"
#include "resources/resource_ids.h"
#include "shell/file_types.h"

using namespace testing_support;

namespace {

// Fixture for tests that work on the live HKEY_CLASSES_ROOT. The four class keys are snapshotted
// into saved_ and then deleted, so each test starts without them. The program under test is loaded
// as a data file so that registration text comes from its string table.
class FileTypes : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each key is snapshotted before it is deleted; in the other order the snapshot would capture
    // an already empty tree.
    for (const char* key : {"Kelvox", "Kelvox.ZIP", "Kelvox.REV", ".rev"}) {
      saved_.push_back(std::make_unique<SavedTree>(HKEY_CLASSES_ROOT, key));
      RawDeleteTree(HKEY_CLASSES_ROOT, key);
    }
    // The descriptions come from the program's own string table.
    program_ = LoadLibraryExA(ProgramUnderTest().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    // A failed ASSERT here skips the test body but TearDown still runs, which is why TearDown
    // frees program_ only when it is non-null.
    ASSERT_NE(nullptr, program_);
    // Both globals point at the loaded program, so resource lookups made inside RegisterFileTypes
    // resolve into it; TearDown restores the values captured in savedResource_ and savedInstance_.
    g_resourceModule = g_programInstance = program_;
  }
  void TearDown() override {
    g_resourceModule = savedResource_;
    g_programInstance = savedInstance_;
    if (program_) FreeLibrary(program_);
  }
  // Expected descriptions are read from the program itself by id, so the test follows whatever its
  // string table holds.
  static std::string OwnString(UINT id) { return ModuleString(ProgramUnderTest(), id); }
  static std::string Value(const char* key) { return ReadText(HKEY_CLASSES_ROOT, key, ""); }

  HMODULE program_ = nullptr;
  // These are initialised when the fixture object is constructed, before SetUp overwrites the
  // globals, so they hold the values to put back.
  const HINSTANCE savedResource_ = g_resourceModule;
  const HINSTANCE savedInstance_ = g_programInstance;
  std::vector<std::unique_ptr<SavedTree>> saved_;
};

// Prepared state: .rev bound to another class, a custom icon, an empty icon, a stale description
// and an unreadable icon. Descriptions and commands must be overwritten and .rev rebound; only a
// non-empty readable icon survives, and the others become the program with index 0 (ZIP) or 1
// (REV).
TEST_F(FileTypes, WritesTheThreeClassesAndBindsRev) {
  WriteRawString(HKEY_CLASSES_ROOT, ".rev", "", "OtherRev");
  WriteRawString(HKEY_CLASSES_ROOT, "Kelvox\\DefaultIcon", "", "C:\\custom.ico,3");
  WriteRawString(HKEY_CLASSES_ROOT, "Kelvox.ZIP\\DefaultIcon", "", "");
  WriteRawString(HKEY_CLASSES_ROOT, "Kelvox.ZIP", "", "stale");
  // An icon value too long to read counts as empty and is replaced.
  WriteRawString(HKEY_CLASSES_ROOT, "Kelvox.REV\\DefaultIcon", "", std::string(1100, 'i'));

  RegisterFileTypes(OwnPlace());

  const std::string program = TestFolder() + "Kelvox.exe";
  // Both the program path and %1 are quoted so paths containing spaces arrive as single arguments,
  // e.g. "<folder>Kelvox.exe" "%1".
  const std::string command = "\"" + program + "\" \"%1\"";
  struct Case {
    const char* key;
    std::string expected;
  };
  const Case cases[] = {
      {"Kelvox", OwnString(IDS_ARCHIVE_TYPE)},
      {"Kelvox\\shell\\open\\command", command},
      {"Kelvox\\DefaultIcon", "C:\\custom.ico,3"},
      {"Kelvox.ZIP", OwnString(IDS_ZIP_TYPE)},
      {"Kelvox.ZIP\\shell\\open\\command", command},
      {"Kelvox.ZIP\\DefaultIcon", program + ",0"},
      {".rev", "Kelvox.REV"},
      {"Kelvox.REV", OwnString(IDS_RECOVERY_TYPE)},
      {"Kelvox.REV\\shell\\open\\command", command},
      {"Kelvox.REV\\DefaultIcon", program + ",1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(c.expected, Value(c.key));
  }
  // If loading the strings failed, expected and written text could both be empty and still match;
  // distinct archive and ZIP texts also catch the two being swapped.
  EXPECT_FALSE(OwnString(IDS_ARCHIVE_TYPE).empty());
  EXPECT_NE(OwnString(IDS_ARCHIVE_TYPE), OwnString(IDS_ZIP_TYPE));

  // A second run rewrites descriptions and commands, and keeps the icons.
  WriteRawString(HKEY_CLASSES_ROOT, "Kelvox.REV\\shell\\open\\command", "", "changed");
  // A user icon set between runs must survive the second registration, just as the REV icon
  // written by the first run must.
  WriteRawString(HKEY_CLASSES_ROOT, "Kelvox.ZIP\\DefaultIcon", "", "user.ico");
  RegisterFileTypes(OwnPlace());
  EXPECT_EQ(command, Value("Kelvox.REV\\shell\\open\\command"));
  EXPECT_EQ("user.ico", Value("Kelvox.ZIP\\DefaultIcon"));
  EXPECT_EQ(program + ",1", Value("Kelvox.REV\\DefaultIcon"));
}

}  // namespace
