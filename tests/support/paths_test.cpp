// Paths composed from parts: siblings, children below a full path, the quoted
// command; whole or nothing.
#include <gtest/gtest.h>

#include "common/code_page.h"

#include <cstring>
#include <string>

#include "support/paths.h"
#include "support/text.h"

namespace {

TEST(SiblingPath, ReplacesTheNamePart) {
  struct Case {
    const char* name;
    bool doubleByte;
    const char* program;
    const char* expected;
  };
  const Case cases[] = {
      {"folder with blanks", false, "C:\\Program Files\\Kelvox\\uninstall.exe",
       "C:\\Program Files\\Kelvox\\Kelvox.exe"},
      {"drive root", false, "D:\\uninstall.exe", "D:\\Kelvox.exe"},
      {"network share", false, "\\\\server\\share\\uninstall.exe",
       "\\\\server\\share\\Kelvox.exe"},
      {"forward slash", false, "C:/Kelvox/uninstall.exe", "C:/Kelvox/Kelvox.exe"},
      // 0x95 0x5C is one character; its trail byte is no separator.
      {"double-byte name", true, "C:\\kvx\\\x95\x5cname.exe", "C:\\kvx\\Kelvox.exe"},
      {"double-byte folder", true, "C:\\\x95\x5c\\uninstall.exe", "C:\\\x95\x5c\\Kelvox.exe"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    // The code page setting lives only for this iteration of the loop.
    CodePage codePage(row.doubleByte);
    char out[64];
    std::memset(out, 'x', sizeof(out));
    EXPECT_TRUE(ComposeSiblingPath(row.program, "Kelvox.exe", out, sizeof(out)));
    EXPECT_STREQ(row.expected, out);
  }
}

TEST(QuotedPath, QuotesWholeOrNothing) {
  char out[80];
  std::memset(out, 'x', sizeof(out));
  EXPECT_TRUE(QuotePath("C:\\Program Files\\Kelvox\\uninstall.exe", out, sizeof(out)));
  EXPECT_STREQ("\"C:\\Program Files\\Kelvox\\uninstall.exe\"", out);

  // 23 bytes, two quotes and a terminator make 26, so this buffer fits exactly.
  const std::string path = "C:\\Kelvox\\uninstall.exe";  // 23 bytes, quoted 25
  char fits[26];
  EXPECT_TRUE(QuotePath(path.c_str(), fits, sizeof(fits)));
  EXPECT_EQ("\"" + path + "\"", fits);

  struct Case {
    const char* name;
    const char* path;
    int size;
  };
  // Size 25 has room for both quotes but not the terminator. An empty path is refused outright
  // rather than quoted as two quotes.
  const Case refused[] = {
      {"closing quote does not fit", "C:\\Kelvox\\uninstall.exe", 25},
      {"path does not fit", "C:\\Kelvox\\uninstall.exe", 10},
      {"empty path", "", 64},
  };
  for (const Case& row : refused) {
    SCOPED_TRACE(row.name);
    std::memset(out, 'x', sizeof(out));
    EXPECT_FALSE(QuotePath(row.path, out, row.size));
    EXPECT_STREQ("", out) << "never a half-quoted command";
    // out[size] is the first byte past the given room and must keep its 'x'.
    EXPECT_EQ('x', out[row.size]);
  }
}

class ComposedPaths : public ::testing::Test {
 protected:
  // Clearing the global lead-byte table after each test keeps the double-byte setting from
  // ChildBelowFolder out of later tests.
  void TearDown() override { ClearLeadByteTable(g_leadBytes); }
};

TEST_F(ComposedPaths, FullPathsOnly) {
  struct Case {
    const char* path;
    bool full;
  };
  // A full path is a drive letter, a colon and a separator (either slash), or two backslashes
  // followed by a server name. A bare drive, a drive-relative name, a rooted path without a drive
  // and a lone "\\\\" are refused, and so is a drive "letter" that is a digit or a byte above
  // ASCII.
  const Case cases[] = {
      {"C:\\users\\Desktop", true}, {"d:/x", true},       {"C:\\", true},
      {"\\\\server\\share", true},  {"", false},          {"Kelvox", false},
      {"C:", false},                {"C:Kelvox", false},  {"\\Kelvox", false},
      {"\\\\", false},              {"1:\\x", false},     {"\x95:\\x", false},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.path);
    EXPECT_EQ(row.full, IsFullPath(row.path));
  }
}

TEST_F(ComposedPaths, ChildBelowFolder) {
  struct Case {
    const char* name;
    bool doubleByte;
    const char* folder;
    const char* expected;
  };
  // ComposeChildPath adds a backslash only when the folder does not already end in one, so "D:\\"
  // does not become "D:\\\\". In the double-byte row the final 0x5C is a trail byte and does not
  // count as that ending.
  const Case cases[] = {
      {"plain folder", false, "C:\\users\\kvx\\Desktop", "C:\\users\\kvx\\Desktop\\Kelvox.lnk"},
      {"drive root keeps one backslash", false, "D:\\", "D:\\Kelvox.lnk"},
      {"folder with trailing backslash", false, "C:\\Start Menu\\", "C:\\Start Menu\\Kelvox.lnk"},
      // The trail byte 0x5C of the last character is no trailing backslash.
      {"double-byte last character", true, "C:\\\x95\x5c", "C:\\\x95\x5c\\Kelvox.lnk"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    // The lead bytes 0x81..0xFE are set directly in g_leadBytes rather than through CodePage; the
    // fixture's TearDown clears them.
    if (row.doubleByte) FillLeadByteRange(g_leadBytes, 0x81, 0xFE);
    else ClearLeadByteTable(g_leadBytes);
    char out[64];
    EXPECT_TRUE(ComposeChildPath(row.folder, "Kelvox.lnk", out, sizeof(out)));
    EXPECT_STREQ(row.expected, out);
  }
}

// A sibling or a child path is whole or nothing: never relative, never cut.
TEST_F(ComposedPaths, RefusedRatherThanRelativeOrCut) {
  struct Case {
    const char* name;
    // A plain function pointer lets one table test both composers, since they share this
    // signature.
    bool (*compose)(const char* base, const char* name, char* out, int size);
    const char* base;
    const char* part;
    int size;
  };
  const Case cases[] = {
      {"empty program path", ComposeSiblingPath, "", "Kelvox.exe", 64},
      {"bare program name", ComposeSiblingPath, "uninstall.exe", "Kelvox.exe", 64},
      // "C:\\Kelvox\\" is 10 bytes; "Kelvox.exe" needs 10 more and a terminator.
      {"sibling one byte short", ComposeSiblingPath, "C:\\Kelvox\\uninstall.exe", "Kelvox.exe", 20},
      {"program folder alone does not fit", ComposeSiblingPath, "C:\\Kelvox\\uninstall.exe",
       "Kelvox.exe", 10},
      {"shell gave no folder", ComposeChildPath, "", "Kelvox.lnk", 64},
      {"relative folder", ComposeChildPath, "Programs", "Kelvox.lnk", 64},
      // "C:\\x\\" + "Kelvox.lnk" needs 16 bytes with the terminator.
      {"child one byte short", ComposeChildPath, "C:\\x", "Kelvox.lnk", 15},
      {"folder does not fit", ComposeChildPath, "C:\\a long folder name", "Kelvox.lnk", 8},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    char out[80];
    std::memset(out, 'x', sizeof(out));
    EXPECT_FALSE(row.compose(row.base, row.part, out, row.size));
    EXPECT_STREQ("", out) << "never a relative or cut path";
    EXPECT_EQ('x', out[row.size]) << "nothing written past the buffer";
  }
  // One byte more than in the refused rows, 21 for the sibling and 16 for the child, is enough to
  // succeed. This shows that refusal starts exactly at the terminator.
  char sibling[21];
  EXPECT_TRUE(ComposeSiblingPath("C:\\Kelvox\\uninstall.exe", "Kelvox.exe", sibling,
                                 sizeof(sibling)));
  EXPECT_STREQ("C:\\Kelvox\\Kelvox.exe", sibling);
  char child[16];
  EXPECT_TRUE(ComposeChildPath("C:\\x", "Kelvox.lnk", child, sizeof(child)));
  EXPECT_STREQ("C:\\x\\Kelvox.lnk", child);
}

}  // namespace

namespace {

// Names that come from translations and become file names right in a folder.
TEST(PlainFileName, OnlyNamesThatStayInTheirFolder) {
  struct Case {
    const char* name;
    bool doubleByte;
    const char* text;
    bool plain;
  };
  // IsPlainFileName refuses the empty name, any separator, any colon (a stream or a drive), and
  // names of dots and blanks only, because those read as "." or "..". Dots inside a name or at its
  // start are allowed. In a double-byte code page a 0x5C trail byte belongs to its character, but
  // a real backslash after a whole character is still refused.
  const Case cases[] = {
      {"ordinary", false, "Kelvox help", true},
      {"inner dots", false, "a..b", true},
      {"leading dot", false, ".hidden", true},
      {"empty", false, "", false},
      {"climbs to a sibling folder", false, "..\\Startup\\Help", false},
      {"forward slash", false, "sub/Help", false},
      {"backslash", false, "sub\\Help", false},
      {"stream", false, "Manual:evil", false},
      {"drive", false, "C:Help", false},
      {"dot", false, ".", false},
      {"dot dot", false, "..", false},
      {"dots and blanks read as ..", false, ". . ", false},
      {"three dots", false, "...", false},
      {"trail byte 0x5C is no separator", true, "\x95\x5C\x95\x5C", true},
      {"real backslash after a character", true, "\x95\x5C\\x", false},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    CodePage codePage(row.doubleByte);
    EXPECT_EQ(row.plain, IsPlainFileName(row.text));
  }
}

}  // namespace

namespace {

// The rule for translated link names, which the program and lngtool share:
// a link it would make can also be saved, right in the group.
TEST(UsableLinkName, PlainSavableAndNoDevice) {
  struct Case {
    const char* name;
    bool doubleByte;
    const char* text;
    bool usable;
  };
  // Beyond the plain-name rule, IsUsableLinkName refuses characters that cannot be saved in a file
  // name (?, a quote, control characters) and device names. A device name is matched on the part
  // before the first dot, so "nul.help" is a device and "CONSOLE" is not. In a double-byte code
  // page a 0x7C trail byte is not taken as a bar.
  const Case cases[] = {
      {"ordinary", false, "Kelvox help", true},
      {"leaves the group", false, "..\\Startup\\Help", false},
      {"a stream", false, "Manual:evil", false},
      {"a question mark", false, "Help?", false},
      {"a quote", false, "\"Help\"", false},
      {"a control character", false, "Help\tme", false},
      {"a device", false, "CON", false},
      {"a device whatever follows its dot", false, "nul.help", false},
      {"a device number", false, "COM1", false},
      {"a name that starts like a device", false, "CONSOLE", true},
      {"trail byte 0x7C is no bar", true, "\x95\x7C", true},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    CodePage codePage(row.doubleByte);
    EXPECT_EQ(row.usable, IsUsableLinkName(row.text));
  }
}

}  // namespace
