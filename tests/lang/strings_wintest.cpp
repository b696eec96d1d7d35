// GetLocalString in this process: the module layer and the rotating buffers.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "common/wine_helpers.h"
#include "lang/local_strings.h"
#include "resources/resource_ids.h"

using namespace testing_support;

namespace {

// No string of the program or of a module has this id.
const UINT kAbsentId = 4242;

// The program's own strings come from the real uninstall.exe, loaded as data.
// The module layer's globals are put back afterwards: they would otherwise
// name the freed program file.
class LocalStrings : public ::testing::Test {
 protected:
  void SetUp() override {
    savedResource_ = g_resourceModule;
    savedInstance_ = g_programInstance;
    program_ = LoadLibraryExA(ProgramUnderTest().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(nullptr, program_);
    char text[512];
    ASSERT_NE(0, LoadStringA(program_, IDS_CAPTION, text, sizeof(text)));
    ownCaption_ = text;
    ASSERT_NE(0, LoadStringA(program_, IDS_UNINSTALL_DONE, text, sizeof(text)));
    ownDone_ = text;
  }
  void TearDown() override {
    g_languageModule.Unload();
    g_resourceModule = savedResource_;
    g_programInstance = savedInstance_;
    DeleteFileA(module_.c_str());
    if (program_) FreeLibrary(program_);
  }
  void LoadWithModule(const char* moduleFile) {
    if (moduleFile) {
      ASSERT_TRUE(CopyFileA((TestFolder() + moduleFile).c_str(), module_.c_str(), FALSE));
    }
    g_languageModule.Load(program_, module_.c_str());
  }

  HMODULE program_ = nullptr;
  HINSTANCE savedResource_ = nullptr;
  HINSTANCE savedInstance_ = nullptr;
  std::string ownCaption_;
  std::string ownDone_;
  const std::string module_ = TestFolder() + "kvxlng.dll";
};

TEST_F(LocalStrings, WithoutModuleTheProgramsOwn) {
  LoadWithModule(nullptr);
  EXPECT_FALSE(g_languageModule.IsLoaded());
  EXPECT_EQ(program_, g_resourceModule);
  EXPECT_EQ(ownCaption_, GetLocalString(IDS_CAPTION));
  EXPECT_STREQ("https://www.kelvox.example/", GetLocalString(IDS_HOME_PAGE));
  EXPECT_STREQ("", GetLocalString(kAbsentId));
}

TEST_F(LocalStrings, ModuleFirstThenOwnForMissingIds) {
  LoadWithModule("kvxrtl.dll");
  ASSERT_TRUE(g_languageModule.IsLoaded());
  EXPECT_NE(program_, g_resourceModule);
  EXPECT_STREQ("RTL caption", GetLocalString(IDS_CAPTION));
  EXPECT_EQ(ownDone_, GetLocalString(IDS_UNINSTALL_DONE)) << "the module lacks it";

  g_languageModule.Unload();
  EXPECT_EQ(program_, g_resourceModule);
  EXPECT_EQ(ownCaption_, GetLocalString(IDS_CAPTION));
  g_languageModule.Unload();
  EXPECT_EQ(program_, g_resourceModule);
  EXPECT_EQ(ownCaption_, GetLocalString(IDS_CAPTION));
  // Unloaded for real: the file can be deleted now.
  EXPECT_TRUE(DeleteFileA(module_.c_str())) << GetLastError();
}

// A bare name would be looked for along the search path, the current
// folder among it: nothing is loaded, even with a module of that name there.
TEST_F(LocalStrings, ABareModuleNameLoadsNothing) {
  ASSERT_TRUE(CopyFileA((TestFolder() + "kvxrtl.dll").c_str(), module_.c_str(), FALSE));
  char current[MAX_PATH] = "";
  ASSERT_NE(0u, GetCurrentDirectoryA(sizeof(current), current));
  ASSERT_TRUE(SetCurrentDirectoryA(TestFolder().c_str()));
  g_languageModule.Load(program_, "kvxlng.dll");
  ASSERT_TRUE(SetCurrentDirectoryA(current));
  EXPECT_FALSE(g_languageModule.IsLoaded());
  EXPECT_EQ(program_, g_resourceModule);
  EXPECT_EQ(ownCaption_, GetLocalString(IDS_CAPTION));
}

TEST_F(LocalStrings, EnglishModuleCarriesEveryString) {
  LoadWithModule("..\\kvxlng.dll");
  ASSERT_TRUE(g_languageModule.IsLoaded());
  EXPECT_STREQ("Uninstall Kelvox", GetLocalString(IDS_CAPTION));
  for (UINT id = IDS_DISPLAY_NAME; id <= IDS_LAST_STRING; ++id) {
    SCOPED_TRACE(id);
    char own[512] = "";
    LoadStringA(g_resourceModule, id, own, sizeof(own));
    EXPECT_STRNE("", own);
  }
  EXPECT_TRUE(LoadIconA(g_resourceModule, "KVXICON") != nullptr);
}

TEST_F(LocalStrings, EightBuffersRotate) {
  LoadWithModule(nullptr);
  const char* results[9];
  for (int i = 0; i < 9; ++i) results[i] = GetLocalString(IDS_DISPLAY_NAME + i);
  EXPECT_EQ(results[0], results[8]) << "the ninth call reuses the first buffer";
  char expected[512];
  for (int i = 1; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NE(results[0], results[i]);
    LoadStringA(program_, IDS_DISPLAY_NAME + i, expected, sizeof(expected));
    EXPECT_STREQ(expected, results[i]) << "calls two to eight stay intact";
  }
  LoadStringA(program_, IDS_DISPLAY_NAME + 8, expected, sizeof(expected));
  EXPECT_STREQ(expected, results[0]);
}

}  // namespace
