// The uninstall job in the double-byte code page 936, where the ANSI and OEM
// code pages are the same: names whose trail bytes look like backslashes.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "common/wine_helpers.h"
#include "uninstall/golden_script.h"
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
// only every % is doubled.
TEST_F(UninstallCp936, ScriptKeepsTheAnsiBytes) {
  const std::string name = std::string("s") + kChinese + kTrailBackslash + " 1%";
  Installation installation(name.c_str(), false);
  installation.WriteList("");
  ASSERT_EQ(0, installation.Run(" /s"));
  const std::string folder = std::string("C:\\kvxtest\\s") + kChinese + kTrailBackslash + " 1%%-<pid>";
  const std::string script = std::string("C:\\kvxtest\\s") + kChinese + kTrailBackslash +
                             " 1%% temp %%x-<pid>\\<script folder>\\Uninstall_Kvx.Bat";
  EXPECT_EQ(WithPid(GoldenScript(true, folder + "\\uninstall.exe.0.tmp", folder, script),
                    installation.ScriptFolder()),
            ReadFileBytes(installation.Script()));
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
