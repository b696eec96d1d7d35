// The application path and the uninstall entry in the real registry.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "common/registry_helpers.h"
#include "common/wine_helpers.h"
#include "lang/local_strings.h"
#include "shell/app_path.h"

using namespace testing_support;

namespace {

const char kAppPathKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Kelvox.exe";
const char kUninstallKey[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kelvox archiver";

std::string ReadString(const char* path, const char* name) {
  return ReadText(HKEY_LOCAL_MACHINE, path, name);
}
DWORD ValueCount(const char* path) { return CountsOf(HKEY_LOCAL_MACHINE, path).values; }

// Both keys start missing and are put back as they were.
class AppPath : public ::testing::Test {
 protected:
  void SetUp() override {
    RawDeleteTree(HKEY_LOCAL_MACHINE, kAppPathKey);
    RawDeleteTree(HKEY_LOCAL_MACHINE, kUninstallKey);
    ASSERT_TRUE(strings_.Loaded());
  }

  SavedTree appPath_{HKEY_LOCAL_MACHINE, kAppPathKey};
  SavedTree uninstall_{HKEY_LOCAL_MACHINE, kUninstallKey};
  EnglishStrings strings_;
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
    RegisterAppPathFor(row.program);
    EXPECT_EQ(row.mainProgram, ReadString(kAppPathKey, "")) << "a path, never quoted";
    EXPECT_EQ(row.folder, ReadString(kAppPathKey, "Path"));
    EXPECT_EQ(2u, ValueCount(kAppPathKey));
  }
}

TEST_F(AppPath, RunningProgram) {
  RegisterAppPath();
  std::string folder = TestFolder();
  EXPECT_EQ(folder + "Kelvox.exe", ReadString(kAppPathKey, ""));
  folder.pop_back();
  EXPECT_EQ(folder, ReadString(kAppPathKey, "Path"));

  RegisterUninstaller();
  EXPECT_EQ("\"" + TestFolder() + "shell_wintests.exe\"",
            ReadString(kUninstallKey, "UninstallString"));
  EXPECT_EQ("Kelvox archive manager", ReadString(kUninstallKey, "DisplayName"));
}

TEST_F(AppPath, UninstallCommandIsQuoted) {
  const char* const programs[] = {
      "C:\\Program Files\\Kelvox\\uninstall.exe",
      "D:\\uninstall.exe",
  };
  for (const char* program : programs) {
    SCOPED_TRACE(program);
    RegisterUninstallerFor(program);
    EXPECT_EQ("\"" + std::string(program) + "\"", ReadString(kUninstallKey, "UninstallString"))
        << "a planted C:\\Program.exe must not run instead";
    EXPECT_EQ("Kelvox archive manager", ReadString(kUninstallKey, "DisplayName"));
    EXPECT_EQ(2u, ValueCount(kUninstallKey));
  }
}

TEST_F(AppPath, NoPathNoEntry) {
  const char* const programs[] = {"", "uninstall.exe"};
  for (const char* program : programs) {
    SCOPED_TRACE(program);
    RegisterAppPathFor(program);
    EXPECT_FALSE(RawKeyExists(HKEY_LOCAL_MACHINE, kAppPathKey))
        << "a bare name would start from anywhere";
  }
  RegisterUninstallerFor("");
  EXPECT_EQ("<missing>", ReadString(kUninstallKey, "UninstallString"));
}

}  // namespace
