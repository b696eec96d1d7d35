// The application path in the real registry.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "common/registry_helpers.h"
#include "common/wine_helpers.h"
#include "shell/app_path.h"
#include "support/product.h"

using namespace testing_support;

namespace {

const char kAppPathKey[] = KVX_APP_PATH_KEY;

// ReadText with the empty name reads the key's default value, which the tests expect to hold the
// main program's full path.
std::string ReadString(const char* path, const char* name) {
  return ReadText(HKEY_LOCAL_MACHINE, path, name);
}
// Counts values only, not subkeys, so the check below shows that RegisterAppPath writes exactly
// the default value and Path and nothing more.
DWORD ValueCount(const char* path) { return CountsOf(HKEY_LOCAL_MACHINE, path).values; }

// The key starts missing and is put back as it was.
class AppPath : public ::testing::Test {
 protected:
  // The appPath_ member is built with the fixture, before SetUp runs, so it holds the key as it
  // was found before this delete.
  void SetUp() override { RawDeleteTree(HKEY_LOCAL_MACHINE, kAppPathKey); }

  SavedTree appPath_{HKEY_LOCAL_MACHINE, kAppPathKey};
};

TEST_F(AppPath, MainProgramAndItsFolder) {
  struct Case {
    const char* program;
    const char* mainProgram;
    const char* folder;
  };
  // In this order: every run rewrites the values of the one before.
  const Case cases[] = {
      {"C:\\Program Files\\Kelvox\\uninstall.exe", "C:\\Program Files\\Kelvox\\Kelvox.exe",
       "C:\\Program Files\\Kelvox"},
      {"D:\\uninstall.exe", "D:\\Kelvox.exe", "D:\\"},
      {"\\\\server\\share\\Kelvox\\uninstall.exe", "\\\\server\\share\\Kelvox\\Kelvox.exe",
       "\\\\server\\share\\Kelvox"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.program);
    RegisterAppPath(PlaceAt(row.program));
    EXPECT_EQ(row.mainProgram, ReadString(kAppPathKey, "")) << "a path, never quoted";
    EXPECT_EQ(row.folder, ReadString(kAppPathKey, "Path"));
    EXPECT_EQ(2u, ValueCount(kAppPathKey));
  }
}

TEST_F(AppPath, RunningProgram) {
  RegisterAppPath(OwnPlace());
  // TestFolder ends with a backslash, so it joins the file name directly; Path is expected without
  // it, hence the pop_back below.
  std::string folder = TestFolder();
  EXPECT_EQ(folder + "Kelvox.exe", ReadString(kAppPathKey, ""));
  folder.pop_back();
  EXPECT_EQ(folder, ReadString(kAppPathKey, "Path"));
}

TEST_F(AppPath, NoPathNoEntry) {
  // An empty program and a bare file name with no folder; neither may leave the key, not even an
  // empty one.
  const char* const programs[] = {"", "uninstall.exe"};
  for (const char* program : programs) {
    SCOPED_TRACE(program);
    RegisterAppPath(PlaceAt(program));
    EXPECT_FALSE(RawKeyExists(HKEY_LOCAL_MACHINE, kAppPathKey))
        << "a bare name would start from anywhere";
  }
}

}  // namespace
