// The uninstall job in the double-byte code page 936, where the ANSI and OEM
// code pages are the same: names whose trail bytes look like backslashes.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "common/wine_helpers.h"
#include "uninstall/uninstall_support.h"

using namespace testing_support;
using namespace uninstall_testing;

namespace {

// One character, 0xB1 0x5C: its trail byte has the value of a backslash.
const char kTrailBackslash[] = "\xB1\x5C";
// Two more characters of the code page.
const char kChinese[] = "\xD0\xB6\xD4\xD8";

class UninstallCp936 : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(936u, GetACP()) << "run with LANG=zh_CN.UTF-8";
    ASSERT_EQ(936u, GetOEMCP()) << "the script's code page must be the same";
  }
};

// The script's paths keep their ANSI bytes, trail bytes of 0x5C included;
// only every % is doubled. Lines end in CR LF, the last one has none.
#define KVX_PROGRAM "\"C:\\kvxtest\\s\xD0\xB6\xD4\xD8\xB1\x5C 1%%-<pid>\\uninstall.exe.0.tmp\""
#define KVX_FOLDER "\"C:\\kvxtest\\s\xD0\xB6\xD4\xD8\xB1\x5C 1%%-<pid>\""
#define KVX_SCRIPT \
  "\"C:\\kvxtest\\s\xD0\xB6\xD4\xD8\xB1\x5C 1%% temp %%x-<pid>\\<script folder>\\Uninstall_Kvx.Bat\""
const char kScript[] =
    KVX_PROGRAM " /wait\r\n"
    "del " KVX_PROGRAM "\r\nrd " KVX_FOLDER "\r\nif not exist " KVX_PROGRAM " goto done\r\n"
    "del " KVX_PROGRAM "\r\nrd " KVX_FOLDER "\r\nif not exist " KVX_PROGRAM " goto done\r\n"
    "del " KVX_PROGRAM "\r\nrd " KVX_FOLDER "\r\nif not exist " KVX_PROGRAM " goto done\r\n"
    "del " KVX_PROGRAM "\r\nrd " KVX_FOLDER "\r\nif not exist " KVX_PROGRAM " goto done\r\n"
    "del " KVX_PROGRAM "\r\nrd " KVX_FOLDER "\r\nif not exist " KVX_PROGRAM " goto done\r\n"
    ":done\r\nif exist " KVX_PROGRAM " " KVX_PROGRAM " /warning\r\ndel " KVX_SCRIPT;
#undef KVX_PROGRAM
#undef KVX_FOLDER
#undef KVX_SCRIPT

TEST_F(UninstallCp936, ScriptKeepsTheAnsiBytes) {
  const std::string name = std::string("s") + kChinese + kTrailBackslash + " 1%";
  Installation installation(name.c_str(), false);
  installation.WriteList("");
  ASSERT_EQ(0, installation.Run(" /s"));
  EXPECT_EQ(WithPid(kScript, installation.ScriptFolder()), ReadFileBytes(installation.Script()));
}

TEST_F(UninstallCp936, RemovesNamesWithTrailBackslashBytes) {
  const std::string name = std::string("uninstall-") + kTrailBackslash + kChinese;
  Installation installation(name.c_str(), true);
  const std::string sub = std::string(kChinese) + kTrailBackslash;
  installation.AddFile(sub + "\\" + kTrailBackslash + ".txt");
  installation.AddFile(std::string(kTrailBackslash) + ".dat");
  installation.WriteList(sub + "\r\n" + sub + "\\" + kTrailBackslash + ".txt\r\n" +
                         kTrailBackslash + ".dat\r\nuninstall.exe\r\n");
  ASSERT_EQ(0, installation.Run(" /s"));
  ASSERT_TRUE(installation.WaitForScript());
  EXPECT_FALSE(Exists(installation.Program()));
  EXPECT_FALSE(Exists(installation.Folder()));
}

}  // namespace
