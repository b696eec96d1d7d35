// The shipped English language file: lngtool check finds nothing in it, every
// text is translated, and each kind of fault planted in a copy of it is
// reported on the line it was planted on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/lngtool_test_support.h"

namespace {

using lngtool_testing::ReadBytes;
using lngtool_testing::RunTool;
using lngtool_testing::Scratch;
using lngtool_testing::WriteBytes;

const std::string kEnglish = std::string(KVX_SOURCE_DIR) + "/lang/English.lng";

// The entry line right below the source comment that starts with `comment`.
struct Entry {
  size_t begin;  // offset of the entry line
  size_t end;    // offset of its line end
  int line;
};
Entry EntryBelow(const std::string& bytes, const std::string& comment) {
  const size_t at = bytes.find("\n" + comment);
  EXPECT_NE(std::string::npos, at) << comment;
  if (at == std::string::npos) return {0, 0, 0};
  const size_t begin = bytes.find('\n', at + 1) + 1;
  int line = 1;
  for (size_t i = 0; i < begin; ++i) line += bytes[i] == '\n';
  return {begin, bytes.find("\r\n", begin), line};
}

TEST(LngtoolEnglish, TheShippedFileChecksClean) {
  std::string out;
  std::string err;
  EXPECT_EQ(0, RunTool({"check", kEnglish}, &out, &err)) << out << err;
  EXPECT_EQ("", out);
}

TEST(LngtoolEnglish, EveryTextIsTranslatedIntoPlainEnglish) {
  const std::string bytes = ReadBytes(kEnglish);
  ASSERT_FALSE(bytes.empty()) << kEnglish;
  int entries = 0;
  for (size_t at = 0; (at = bytes.find("=\"", at)) != std::string::npos; at += 2) {
    const size_t lineStart = bytes.rfind('\n', at) + 1;
    if (bytes[lineStart] == ';' || at - lineStart != 8) continue;
    ++entries;
    const std::string line = bytes.substr(lineStart, bytes.find('\r', at) - lineStart);
    // Only the comments keep the Chinese source texts.
    for (unsigned char c : line) EXPECT_LT(c, 0x80) << line;
  }
  // The right-to-left entry, 21 strings, and each dialog's scale entry,
  // title and non-empty control texts: CONTEXTITEMS 1 + 1 + 15, DONEDLG
  // 1 + 1 + 12, SETUPDLG 1 + 1 + 28.
  EXPECT_EQ(1 + 21 + 17 + 14 + 30, entries);
}

TEST(LngtoolEnglish, EachPlantedFaultIsReportedOnItsLine) {
  struct Case {
    const char* name;
    const char* comment;  // the source comment above the entry changed
    std::string entry;    // the new entry line; "@" stands for its key
    const char* message;
  };
  const Case cases[] = {
      {"unknown key", "; string 5104:", "0badc0de=\"Uninstall Kelvox\"", "unknown key 0badc0de"},
      {"%s lost", "; string 5106:", "@=\"You should delete the program by hand\"", "has 0 %s"},
      {"%s added", "; string 5108:", "@=\"Cannot open the list file %s in %s\"", "has 2 %s"},
      {"string too long", "; string 5107:", "@=\"" + std::string(600, 'x') + "\"",
       "is 600 bytes; the program's buffer holds 511"},
      {"dialog text too long", "; DONEDLG control 5107:", "@=\"" + std::string(1100, 'x') + "\"",
       "is 1100 bytes; the program's buffer holds 1023"},
      {"link name leaving the group", "; string 5102:", "@=\"..\\\\..\\\\Startup\\\\Kelvox help\"",
       "would leave the program group"},
      {"malformed entry", "; string 5105:", "@=\"Uninstall complete",
       "closing double quote is missing"},
      {"scale entry not two numbers", "; SETUPDLG scale:", "@=\"120x110\"", "is not two numbers"},
  };
  Scratch scratch;
  const std::string original = ReadBytes(kEnglish);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = original;
    const Entry entry = EntryBelow(bytes, c.comment);
    ASSERT_GT(entry.line, 0);
    std::string line = c.entry;
    if (line[0] == '@') line = bytes.substr(entry.begin, 8) + line.substr(1);
    bytes.replace(entry.begin, entry.end - entry.begin, line);
    const std::string path = scratch.File("planted.lng");
    WriteBytes(path, bytes);
    std::string out;
    std::string err;
    EXPECT_EQ(1, RunTool({"check", path}, &out, &err)) << err;
    const std::string expected = path + ":" + std::to_string(entry.line) + ": ";
    EXPECT_EQ(0u, out.find(expected)) << out;
    EXPECT_NE(std::string::npos, out.find(c.message)) << out;
    // One line per finding, and only this one.
    EXPECT_EQ(out.size() - 1, out.find('\n')) << out;
  }
}

}  // namespace
