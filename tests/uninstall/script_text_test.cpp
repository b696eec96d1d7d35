// The bytes of the self-removal script.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/config.h"
#include "uninstall/golden_script.h"
#include "uninstall/script_text.h"

namespace {

std::string Build(bool nt, const char* m, const char* d, const char* p) {
  static char text[config::kScriptSize];
  const int length = BuildSelfRemovalScript(text, sizeof(text), nt, m, d, p);
  EXPECT_GE(length, 0);
  EXPECT_EQ(static_cast<size_t>(length), std::strlen(text));
  return std::string(text, length < 0 ? 0 : length);
}

// The script of each case: the paths as given, and as the script must spell
// them (quoted by GoldenScript).
struct ScriptCase {
  const char* name;
  bool nt;
  const char* program;
  const char* folder;
  const char* script;
  const char* programSpelled;
  const char* folderSpelled;
  const char* scriptSpelled;
  std::string Golden(bool warningLine = true) const {
    return uninstall_testing::GoldenScript(nt, programSpelled, folderSpelled, scriptSpelled,
                                           warningLine);
  }
};

const ScriptCase kScripts[] = {
    {"NT family", true, "C:\\K v\\u.exe", "C:\\K v", "C:\\T\\s.bat", "C:\\K v\\u.exe", "C:\\K v",
     "C:\\T\\s.bat"},
    {"9x family", false, "C:\\K v\\u.exe", "C:\\K v", "C:\\T\\s.bat", "C:\\K v\\u.exe", "C:\\K v",
     "C:\\T\\s.bat"},
    // Every % doubled, so the interpreter reads each path back unchanged;
    // the other characters the interpreter knows stay as they are.
    {"percent signs", true, "C:\\1%\\%T%\\u^&!.exe", "C:\\1%\\%T%", "C:\\t%x\\s.bat",
     "C:\\1%%\\%%T%%\\u^&!.exe", "C:\\1%%\\%%T%%", "C:\\t%%x\\s.bat"},
    // OEM or double-byte bytes are the caller's; 0x5C after a lead byte too.
    {"bytes above ASCII", true, "C:\\\x82\\\xB1\x5C\\u.exe", "C:\\\x82\\\xB1\x5C", "C:\\T\\s.bat",
     "C:\\\x82\\\xB1\x5C\\u.exe", "C:\\\x82\\\xB1\x5C", "C:\\T\\s.bat"},
};

TEST(SelfRemovalScript, GoldenTexts) {
  for (const ScriptCase& row : kScripts) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.Golden(), Build(row.nt, row.program, row.folder, row.script));
  }
}

TEST(SelfRemovalScript, QuietScriptIsTheSameWithoutItsWarningLine) {
  // /quiet drops exactly the line that would start the program with
  // /warning; every other byte is that of the script of /s.
  for (const ScriptCase& row : kScripts) {
    SCOPED_TRACE(row.name);
    static char text[config::kScriptSize];
    const int length = BuildSelfRemovalScript(text, sizeof(text), row.nt, row.program, row.folder,
                                              row.script, ScriptWarning::kNone);
    ASSERT_GE(length, 0);
    EXPECT_EQ(row.Golden(false), std::string(text, length));
    EXPECT_EQ(std::string::npos, std::string(text, length).find("/warning"));
  }
}

TEST(SelfRemovalScript, LongestPathsFitTheScriptBuffer) {
  // Paths of 1023 bytes made of % only: the largest script there can be,
  // 19 quoted paths of 2048 bytes and 232 bytes of commands.
  const std::string longest(1023, '%');
  static char text[config::kScriptSize];
  EXPECT_EQ(19 * 2048 + 232, BuildSelfRemovalScript(text, sizeof(text), false, longest.c_str(),
                                                     longest.c_str(), longest.c_str()));
}

TEST(SelfRemovalScript, TooSmallBufferGivesNothingAndStaysInside) {
  const ScriptCase& row = kScripts[0];
  const std::string golden = row.Golden();
  const int full = static_cast<int>(golden.size());
  for (int size : {1, 10, full, full + 1}) {
    SCOPED_TRACE(size);
    std::string buffer(size + 8, '#');
    const int length =
        BuildSelfRemovalScript(&buffer[0], size, row.nt, row.program, row.folder, row.script);
    EXPECT_EQ(size == full + 1 ? full : -1, length);
    if (length < 0) {
      EXPECT_EQ('\0', buffer[0]);
    } else {
      EXPECT_EQ(golden, buffer.substr(0, length));
    }
    EXPECT_EQ(std::string(8, '#'), buffer.substr(size));
  }
}

}  // namespace

// The interpreter of the machine's environment, as the script's starter
// makes it a path: only the Windows folder is ever put in, from the system
// and not from any variable the user can set; anything it cannot make an
// absolute path of is refused, for the system's own interpreter.
TEST(MachineInterpreter, OnlyTheWindowsFolderIsPutInAndOnlyAbsolutePathsPass) {
  struct Case {
    const char* value;
    const char* path;  // nullptr: refused
  } const cases[] = {
      {"%SystemRoot%\\system32\\cmd.exe", "C:\\WINDOWS\\system32\\cmd.exe"},
      {"%SYSTEMROOT%\\System32\\cmd.exe", "C:\\WINDOWS\\System32\\cmd.exe"},
      {"%windir%\\system32\\cmd.exe", "C:\\WINDOWS\\system32\\cmd.exe"},
      {"D:\\Tools\\cmd.exe", "D:\\Tools\\cmd.exe"},
      {"\\\\server\\share\\cmd.exe", "\\\\server\\share\\cmd.exe"},
      {"", nullptr},
      {"cmd.exe", nullptr},
      {"system32\\cmd.exe", nullptr},
      {"\\Windows\\cmd.exe", nullptr},
      {"C:cmd.exe", nullptr},
      {"%TEMP%\\cmd.exe", nullptr},
      {"%SystemRoot%\\%USERNAME%\\cmd.exe", nullptr},
      {"C:\\100%\\cmd.exe", nullptr},
      {"%SystemRoot", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    char path[64] = "garbage";
    EXPECT_EQ(c.path != nullptr, MachineInterpreterPath(path, sizeof(path), c.value, "C:\\WINDOWS"));
    EXPECT_STREQ(c.path ? c.path : "", path);
  }
  // A path that does not fit is refused, never cut.
  char small[16] = "garbage";
  EXPECT_FALSE(MachineInterpreterPath(small, sizeof(small), "%SystemRoot%\\system32\\cmd.exe",
                                      "C:\\WINDOWS"));
  EXPECT_STREQ("", small);
  EXPECT_TRUE(MachineInterpreterPath(small, sizeof(small), "C:\\W\\cmd.exe", "C:\\WINDOWS"));
}
