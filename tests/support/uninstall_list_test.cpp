// Lines of Uninstall.lst and the check that keeps entries inside the folder.
#include <gtest/gtest.h>

#include "common/code_page.h"

#include <cstring>
#include <string>
#include <vector>

#include "support/text.h"
#include "support/paths.h"
#include "support/uninstall_list.h"

namespace {

// The list as a text, handed out in small reads so lines cross blocks.
class TextSource final : public ByteSource {
 public:
  // Each read hands out at most chunk bytes, so lines and encoding marks cross read borders.
  TextSource(std::string text, int chunk) : text_(std::move(text)), chunk_(chunk) {}
  int Read(void* buffer, int count) override {
    // A failAt_ of -1 disables failures. Once the position reaches failAt_, every read returns -1,
    // including the one that would report the end with 0.
    if (failAt_ >= 0 && position_ >= static_cast<size_t>(failAt_)) return -1;
    // n is the smallest of the count asked for, the chunk and what is left; at the end it is 0.
    const size_t n = std::min({static_cast<size_t>(count), static_cast<size_t>(chunk_),
                               text_.size() - position_});
    std::memcpy(buffer, text_.data() + position_, n);
    position_ += n;
    return static_cast<int>(n);
  }
  // rewinds counts the calls, so a test can check how often a reader rewound its source.
  void Rewind() override { position_ = 0; ++rewinds; }
  int rewinds = 0;
  int failAt_ = -1;

 private:
  std::string text_;
  int chunk_;
  size_t position_ = 0;
};

struct Line {
  std::string text;  // after trimming, as the pass loop sees it
  bool whole;
};

std::vector<Line> ReadAll(ListLines& lines, int size = 2048) {
  std::vector<Line> out;
  // The buffer has one byte more than is passed to Next, and that guard byte 0x7F must never
  // change.
  std::vector<char> line(size + 1, '\x7F');
  bool whole = false;
  while (lines.Next(line.data(), size, &whole)) {
    EXPECT_EQ('\x7F', line[size]) << "written past the buffer";
    out.push_back({TrimTrailingBlanks(line.data()), whole});
  }
  return out;
}

TEST(ListLines, SplitsAtLineFeedsAndKeepsLeadingBlanks) {
  // CR LF and LF both end a line. Leading blanks stay, while trailing blanks, tabs and the CR are
  // trimmed. A last line without a line feed still counts. Every chunk size from 1 to 16384 must
  // give the same six lines.
  const std::string text = "a.txt\r\n  lead.txt\n\nsub\\b.dat \t \r\n \t\r\nlast";
  for (int chunk : {1, 3, 7, 16384}) {
    SCOPED_TRACE(chunk);
    TextSource source(text, chunk);
    ListLines lines(source);
    const std::vector<Line> got = ReadAll(lines);
    ASSERT_EQ(6u, got.size());
    EXPECT_EQ("a.txt", got[0].text);
    EXPECT_EQ("  lead.txt", got[1].text);
    EXPECT_EQ("", got[2].text);
    EXPECT_EQ("sub\\b.dat", got[3].text);
    EXPECT_EQ("", got[4].text);
    EXPECT_EQ("last", got[5].text);
    for (const Line& l : got) EXPECT_TRUE(l.whole) << l.text;
  }
}

TEST(ListLines, RewindReadsTheSameLinesAgain) {
  // After a full read, ListLines::Rewind reaches the source's Rewind exactly once, and the same
  // lines come again.
  TextSource source("one\r\ntwo\r\n", 4);
  ListLines lines(source);
  const std::vector<Line> first = ReadAll(lines);
  lines.Rewind();
  const std::vector<Line> second = ReadAll(lines);
  ASSERT_EQ(2u, second.size());
  EXPECT_EQ(first[0].text, second[0].text);
  EXPECT_EQ("two", second[1].text);
  EXPECT_EQ(1, source.rewinds);
}

TEST(ListLines, LongLineIsSkippedWholeNotCutIntoPieces) {
  // Cut into 2047-byte pieces, the tail of this line would name keep.txt.
  const std::string longLine = std::string(4094, 'x') + "keep.txt";
  // The middle line, at 4102 bytes, cannot fit in 2047; it comes back not whole. The next line
  // starts cleanly after its line feed.
  TextSource source("a.txt\r\n" + longLine + "\r\nb.txt\r\n", 1000);
  ListLines lines(source);
  const std::vector<Line> got = ReadAll(lines);
  ASSERT_EQ(3u, got.size());
  EXPECT_TRUE(got[0].whole);
  EXPECT_FALSE(got[1].whole);
  EXPECT_EQ("b.txt", got[2].text);
  EXPECT_TRUE(got[2].whole);
}

TEST(ListLines, LineLengthsAroundTheBuffer) {
  struct Case {
    const char* name;
    std::string line;
    bool whole;
  };
  // A 2048-byte buffer holds 2047 bytes and a terminator. Exactly 2047 bytes is whole and 2048 is
  // not. Blanks past the end are allowed because trimming would drop them anyway, but a name after
  // them makes the line not whole. A NUL inside a line also makes it not whole, since the text
  // after the NUL would be lost.
  const Case cases[] = {
      {"fills the buffer", std::string(2047, 'a'), true},
      {"one byte more", std::string(2048, 'a'), false},
      {"blanks past the end", std::string(2047, 'a') + " \t \r", true},
      {"a name after blanks past the end", std::string(2047, 'a') + "  z", false},
      {"NUL byte inside", std::string("cut.txt\0tail", 12), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextSource source(c.line + "\nnext\n", 5000);
    ListLines lines(source);
    const std::vector<Line> got = ReadAll(lines);
    ASSERT_EQ(2u, got.size());
    EXPECT_EQ(c.whole, got[0].whole);
    EXPECT_EQ("next", got[1].text);
  }
}

TEST(ListLines, ReadErrorEndsTheList) {
  // With reads of 2 bytes, "a\n" arrives and then the next read fails. The read error ends the
  // list after "a", with no partial line.
  TextSource source("a\nb\nc\n", 2);
  source.failAt_ = 2;
  ListLines lines(source);
  const std::vector<Line> got = ReadAll(lines);
  ASSERT_EQ(1u, got.size());
  EXPECT_EQ("a", got[0].text);
}

TEST(ListLines, EmptyListHasNoLines) {
  TextSource source("", 10);
  ListLines lines(source);
  EXPECT_TRUE(ReadAll(lines).empty());
}

struct EntryCaseText {
  const char* text;
  bool expected;
};

// The whole text as ListText hands it out, in reads of `count` bytes.
std::string ReadText(ListText& text, int count) {
  std::string out;
  // Read may return at most count bytes and must never touch the guard byte; the loop stops on 0
  // or on an error.
  std::vector<char> buffer(count + 1, '\x7F');
  for (int got; (got = text.Read(buffer.data(), count)) > 0;) {
    EXPECT_LE(got, count);
    EXPECT_EQ('\x7F', buffer[count]) << "written past the buffer";
    out.append(buffer.data(), static_cast<size_t>(got));
  }
  return out;
}

// Each UTF-16 code unit is written as two bytes in the chosen order, with no mark added. A
// surrogate pair comes from the literal's own encoding.
std::string Utf16(const std::u16string& text, bool littleEndian) {
  std::string out;
  for (char16_t unit : text) {
    const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
    out += littleEndian ? std::string{low, high} : std::string{high, low};
  }
  return out;
}

// Every list reads as UTF-8 lines (an ANSI one byte for byte); what no list
// of its encoding holds marks it broken, whatever the sizes of the reads.
TEST(ListText, ReadsEachEncodingByItsMarkAndTellsABrokenOne) {
  // These are the byte order marks for UTF-16 LE, UTF-16 BE and UTF-8.
  const std::string le = "\xFF\xFE", be = "\xFE\xFF", bom = "\xEF\xBB\xBF";
  struct Case {
    const char* name;
    std::string bytes;
    ListEncoding encoding;
    std::string text;
    bool broken;
  } const cases[] = {
      {"ANSI, CR LF, a code page byte", "a.txt\r\nGr\xF6\xDF" "e\r\n", ListEncoding::kAnsi,
       "a.txt\r\nGr\xF6\xDF" "e\r\n", false},
      {"empty", "", ListEncoding::kAnsi, "", false},
      {"one byte", "\xFE", ListEncoding::kAnsi, "\xFE", false},
      {"ANSI holding a NUL", std::string("a\0b\r\n", 5), ListEncoding::kAnsi,
       std::string("a\0b\r\n", 5), true},
      {"UTF-16 without its mark", std::string("a\0.\0t\0\r\0\n\0", 10), ListEncoding::kAnsi,
       std::string("a\0.\0t\0\r\0\n\0", 10), true},
      {"UTF-8", bom + "a.txt\r\nGr\xC3\xB6\xC3\x9F" "e\r\n\xE4\xB8\xAD\xF0\x9F\x98\x80",
       ListEncoding::kUtf8, "a.txt\r\nGr\xC3\xB6\xC3\x9F" "e\r\n\xE4\xB8\xAD\xF0\x9F\x98\x80",
       false},
      {"UTF-8 mark alone", bom, ListEncoding::kUtf8, "", false},
      {"UTF-8, a lead without its continuation", bom + "\xC3(", ListEncoding::kUtf8, "\xC3(",
       true},
      {"UTF-8, an overlong slash", bom + "a\xC0\xAF", ListEncoding::kUtf8, "a\xC0\xAF", true},
      {"UTF-8, a surrogate", bom + "\xED\xA0\x80", ListEncoding::kUtf8, "\xED\xA0\x80", true},
      {"UTF-8, past U+10FFFF", bom + "\xF4\x90\x80\x80", ListEncoding::kUtf8,
       "\xF4\x90\x80\x80", true},
      {"UTF-8, ends inside a character", bom + "a\xE4\xB8", ListEncoding::kUtf8, "a\xE4\xB8",
       true},
      {"UTF-16 LE", le + Utf16(u"a.txt\r\nGr\u00F6\u00DFe\r\n\u4E2D\U0001F600", true),
       ListEncoding::kUtf16Le, "a.txt\r\nGr\xC3\xB6\xC3\x9F" "e\r\n\xE4\xB8\xAD\xF0\x9F\x98\x80",
       false},
      {"UTF-16 BE", be + Utf16(u"a.txt\r\n\u4E2D\U0001F600", false), ListEncoding::kUtf16Be,
       "a.txt\r\n\xE4\xB8\xAD\xF0\x9F\x98\x80", false},
      {"UTF-16 mark alone", le, ListEncoding::kUtf16Le, "", false},
      {"UTF-16, half a character at the end", le + Utf16(u"ab", true) + "c",
       ListEncoding::kUtf16Le, "ab", true},
      {"UTF-16, a high surrogate at the end", le + Utf16(u"a\xD83D", true),
       ListEncoding::kUtf16Le, "a", true},
      {"UTF-16, a high surrogate before a letter", le + Utf16(u"\xD83Dx", true),
       ListEncoding::kUtf16Le, "x", true},
      {"UTF-16, a low surrogate alone", le + Utf16(u"a\xDE00" u"b", true),
       ListEncoding::kUtf16Le, std::string("a\0b", 3), true},
      {"UTF-16 holding a NUL", le + Utf16(std::u16string(u"a\0b", 3), true),
       ListEncoding::kUtf16Le, std::string("a\0b", 3), true},
  };
  for (const Case& c : cases) {
    // Every case is read with source chunks of 1, 2, 3, 5 and 4096 and with caller reads of 1, 3
    // and 1024, so marks and multibyte characters are split at every point.
    for (const int chunk : {1, 2, 3, 5, 4096}) {
      for (const int count : {1, 3, 1024}) {
        SCOPED_TRACE(std::string(c.name) + ", reads of " + std::to_string(chunk) + " and " +
                     std::to_string(count));
        TextSource source(c.bytes, chunk);
        ListText text(source);
        EXPECT_EQ(c.text, ReadText(text, count));
        EXPECT_EQ(c.encoding, text.Encoding());
        EXPECT_EQ(c.broken, text.Broken());
        // The next pass reads the same again, without the mark.
        text.Rewind();
        EXPECT_EQ(c.text, ReadText(text, count));
      }
    }
  }
}

TEST(ListText, WholenessIsCheckedOnceAndTheTextRewound) {
  // ListTextIsWhole reads the text through once. It returns false on broken text, here a UTF-8
  // lead byte with no continuation.
  TextSource broken("\xEF\xBB\xBF" "a\r\n\xC3", 4);
  ListText brokenText(broken);
  EXPECT_FALSE(ListTextIsWhole(brokenText));

  TextSource good(std::string("\xFF\xFE" "a\0\n\0b\0", 8), 3);
  ListText text(good);
  // On success the text is rewound, so ListLines over it starts from the beginning and gets "a"
  // and "b" from the UTF-16 bytes.
  ASSERT_TRUE(ListTextIsWhole(text));
  ListLines lines(text);
  const std::vector<Line> got = ReadAll(lines);
  ASSERT_EQ(2u, got.size());
  EXPECT_EQ("a", got[0].text);
  EXPECT_EQ("b", got[1].text);

  TextSource failing("a\nb\n", 2);
  failing.failAt_ = 2;
  ListText failingText(failing);
  EXPECT_FALSE(ListTextIsWhole(failingText)) << "a read error is no end of the list";
}

TEST(LooksLikeUtf8, OnlyWellFormedTextBeyondAscii) {
  // The result is true only for well-formed UTF-8 that holds at least one byte above ASCII; plain
  // ASCII gives false.
  const EntryCaseText cases[] = {
      {"plain.txt", false},
      {"Gr\xC3\xB6\xC3\x9F" "e.txt", true},
      {"\xE4\xB8\xAD\xE6\x96\x87", true},
      {"\xF0\x9F\x98\x80", true},
      {"Gr\xF6\xDF" "e.txt", false},          // the same in code page 1252
      {"\xD6\xD0\xCE\xC4", false},            // and in 936
      {"\xE4\xB8", false},                    // cut short
      {"\xC0\xAF", false},                    // overlong
      {"\xED\xA0\x80", false},                // a surrogate
      {"a\xC3(b", false},
  };
  for (const EntryCaseText& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.expected, LooksLikeUtf8(c.text));
  }
}

struct EntryCase {
  const char* entry;
  bool expected;
};

// Each entry through `check`, in a single-byte code page.
template <size_t N>
void ExpectEach(const EntryCase (&cases)[N], bool (*check)(const char*)) {
  // In a single-byte code page 0x5C always separates, so no byte can hide inside a character.
  CodePage singleByte(false);
  for (const EntryCase& c : cases) {
    SCOPED_TRACE(c.entry);
    EXPECT_EQ(c.expected, check(c.entry));
  }
}

TEST(IsEntryInsideFolder, RefusesEveryWayOut) {
  // Components of "." are allowed. A component that reads as ".." once its trailing dots and
  // blanks are dropped climbs out, as with "...", ". ." and ".. ". "sub\\.." is refused even
  // though it only comes back to the folder. Rooted, UNC and drive paths are refused, and so is a
  // colon anywhere.
  const EntryCase cases[] = {
      // inside
      {"file.txt", true},
      {"sub\\deeper\\file.txt", true},
      {"sub/file.txt", true},
      {"  lead.txt", true},
      {"a..b.txt", true},
      {"..name", true},
      {"name..", true},
      {".hidden", true},
      {"sub\\.\\file", true},
      {".", true},
      // climbing out
      {"..", false},
      {"..\\victim.txt", false},
      {"sub\\..\\..\\victim.txt", false},
      {"sub/../../victim.txt", false},
      {"sub\\..", false},
      {"...\\victim.txt", false},
      {". .\\victim.txt", false},
      {".. \\victim.txt", false},
      // rooted and UNC
      {"\\Windows\\win.ini", false},
      {"/Windows/win.ini", false},
      {"\\\\server\\share\\file", false},
      {"\\\\?\\C:\\file", false},
      // drives and streams
      {"C:", false},
      {"C:file.txt", false},
      {"C:\\Windows\\win.ini", false},
      {"file.txt:stream", false},
  };
  ExpectEach(cases, IsEntryInsideFolder);
}

TEST(IsEntryInsideFolder, TrailByteIsNoSeparatorInDoubleByteCodePage) {
  CodePage doubleByte(true);
  // 0xB1 0x5C is one character whose trail byte has the value of a backslash:
  // "\xB1\x5C.." is one component, not a separator followed by "..".
  EXPECT_TRUE(IsEntryInsideFolder("\xB1\x5C..\\file"));
  EXPECT_TRUE(IsEntryInsideFolder("\xB1\x5C\\file"));
  // A lead byte first: the byte after it is no drive colon.
  EXPECT_TRUE(IsEntryInsideFolder("\x81:"));
  EXPECT_FALSE(IsEntryInsideFolder("\xB1\x5C\\..\\x"));
  // 0x81 0x40 is one character, so the ':' after it is a real colon and the entry is refused.
  EXPECT_FALSE(IsEntryInsideFolder("\x81\x40:x"));
}

TEST(IsDeviceName, DevicesInEverySpellingButNotLookAlikes) {
  // A device is recognized in the last component only. The part before the first dot, with
  // trailing blanks dropped, is compared without case to the device names. COM and LPT count only
  // with a number from 1 to 9. "nul\\file.txt" is no device because NUL is not its last component,
  // and ".con" is none because nothing comes before its dot.
  const EntryCase cases[] = {
      // devices: any case, an extension, trailing dots or blanks, any folder
      {"CON", true},
      {"con", true},
      {"NUL", true},
      {"nul.txt", true},
      {"AUX.txt", true},
      {"PRN", true},
      {"COM1", true},
      {"com9.dat", true},
      {"LPT1.log", true},
      {"Con.", true},
      {"con .txt", true},
      {"con  . .", true},
      {"sub\\NUL", true},
      {"sub/deeper/aux.x.y", true},
      {"CONIN$", true},
      {"conout$.txt", true},
      {"CLOCK$", true},
      // files that only look alike
      {"console.txt", false},
      {"icon", false},
      {"con_.txt", false},
      {"xcon", false},
      {"COM0", false},
      {"COM10", false},
      {"LPT", false},
      {"nul\\file.txt", false},
      {"", false},
      {".con", false},
  };
  ExpectEach(cases, IsDeviceName);
}

TEST(IsRootFolder, DrivesAndSharesAreRoots) {
  // The empty string, a bare drive, a server, a server's share and "\\\\?\\C:" all count as roots.
  // Any folder below a drive or a share does not.
  const EntryCase cases[] = {
      {"", true},
      {"C:", true},
      {"\\\\server\\share", true},
      {"\\\\server", true},
      {"\\\\?\\C:", true},
      {"C:\\Program Files\\Kelvox", false},
      {"C:\\x", false},
      {"\\\\server\\share\\Kelvox", false},
  };
  ExpectEach(cases, IsRootFolder);
}

TEST(IsUsableProgramPlace, RefusesRootsAndPathsPastTheSystemLimit) {
  // A program path of exactly `length` characters: C:\ and a folder of x.
  const auto pathOf = [](size_t length) {
    const std::string name = "\\uninstall.exe";
    return "C:\\" + std::string(length - 3 - name.size(), 'x') + name;
  };
  const std::string longest = pathOf(259);
  const std::string tooLong = pathOf(260);
  ASSERT_EQ(259u, longest.size());
  // A path of 259 characters is accepted and 260 refused. Roots, drive-relative paths, bare names
  // and the empty path are refused as well.
  const EntryCase cases[] = {
      {"C:\\Program Files\\Kelvox\\uninstall.exe", true},
      {"\\\\server\\share\\Kelvox\\uninstall.exe", true},
      {longest.c_str(), true},
      {tooLong.c_str(), false},
      {"C:\\uninstall.exe", false},
      {"D:\\uninstall.exe", false},
      {"\\\\server\\share\\uninstall.exe", false},
      {"C:uninstall.exe", false},
      {"uninstall.exe", false},
      {"", false},
  };
  ExpectEach(cases, IsUsableProgramPlace);
}

TEST(FormEntryName, RefusesWhatDoesNotFitInsteadOfCutting) {
  char name[16];
  std::memset(name, '#', sizeof(name));
  // 7 + 8 = 15 characters and a terminator fill all 16 bytes; one character more is refused.
  EXPECT_TRUE(FormEntryName(name, sizeof(name), "C:\\dir\\", "abcdefgh"));  // 15 bytes
  EXPECT_STREQ("C:\\dir\\abcdefgh", name);
  EXPECT_FALSE(FormEntryName(name, sizeof(name), "C:\\dir\\", "abcdefghi"));
  // The refused call must not leave the earlier name in place. strnlen stays within the 16 bytes
  // even if no terminator is there.
  EXPECT_NE(std::string("C:\\dir\\abcdefgh"), std::string(name, strnlen(name, sizeof(name))));
}

TEST(FormListedEntryName, RefusesQuotedLinesAndTrimsTheRest) {
  const struct {
    const char* line;
    const char* name;  // null: refused
  } cases[] = {
      {"docs\\a.txt \t\r", "C:\\i\\docs\\a.txt"},
      {"\"docs\\a.txt\"", nullptr},
      {"docs\\\"a\".txt", nullptr},
      {"a.txt\"", nullptr},
      {"docs\\..\\a.txt", nullptr},
      {"C:\\i\\a.txt", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    char line[64];
    // The line goes in as a writable copy of the literal.
    std::strcpy(line, c.line);
    char name[64];
    EXPECT_EQ(c.name != nullptr, FormListedEntryName(name, sizeof(name), "C:\\i\\", line, true));
    if (c.name != nullptr) {
      EXPECT_STREQ(c.name, name);
    }
  }
}

TEST(FormTempName, NumbersTheNameOrRefuses) {
  char name[32];
  // The number goes between the name and ".tmp", each part after a dot, without zero padding.
  EXPECT_TRUE(FormTempName(name, sizeof(name), "C:\\d\\data.dll", 0));
  EXPECT_STREQ("C:\\d\\data.dll.0.tmp", name);
  EXPECT_TRUE(FormTempName(name, sizeof(name), "C:\\d\\data.dll", 999));
  EXPECT_STREQ("C:\\d\\data.dll.999.tmp", name);
  // 20 bytes + ".10.tmp" = 27 fits 28 bytes but not 27.
  EXPECT_TRUE(FormTempName(name, 28, "C:\\d\\longer-name.dll", 10));
  EXPECT_FALSE(FormTempName(name, 27, "C:\\d\\longer-name.dll", 10));
}

}  // namespace

namespace {

TEST(SettledLines, RemembersExactlyTheSettledLines) {
  SettledLines settled;
  EXPECT_FALSE(settled.IsSettled(0));
  EXPECT_FALSE(settled.IsSettled(-1));
  // The values lie on both sides of 4096 * 8, so a line past that mark must be kept just as well
  // as one below it.
  const int lines[] = {0, 7, 9, 4095 * 8 + 7, 4096 * 8 + 1, 200000};
  for (int line : lines) settled.Settle(line);
  for (int line : lines) {
    SCOPED_TRACE(line);
    EXPECT_TRUE(settled.IsSettled(line));
    // Settling a line must not mark its neighbour: 7 and 9 are settled while 8 and 10 are not.
    EXPECT_FALSE(settled.IsSettled(line + 1));
  }
  EXPECT_FALSE(settled.IsSettled(1));
  EXPECT_FALSE(settled.IsSettled(199999));
  // Asking about a line far past any settled one gives false.
  EXPECT_FALSE(settled.IsSettled(1 << 30)) << "far past what was grown";
  // A negative line is ignored by Settle and never reads as settled.
  settled.Settle(-5);
  EXPECT_FALSE(settled.IsSettled(-5));
}

}  // namespace
