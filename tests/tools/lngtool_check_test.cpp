// lngtool check: each kind of problem planted in an otherwise clean language
// file is reported on its own line, and nothing is reported for a clean one;
// line numbers follow an editor's count whatever the line ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/lngtool/catalogue.h"
#include "tools/lngtool/check.h"
#include "tools/lngtool/code_page.h"
#include "tools/lngtool/language_file.h"
#include "tools/lngtool/template.h"
#include "tools/lngtool_test_support.h"

namespace {

using lngtool::Catalogue;
using lngtool::Finding;
using lngtool::ProgramResources;
using lngtool::Translations;
using lngtool_testing::Key;

const char kHelp[] = "\xB0\xEF\xD6\xFA";       // 帮助, string 5102
const char kManual[] = "\xCA\xD6\xB2\xE1";     // 手册, string 5103
const char kUninstall[] = "\xD0\xB6\xD4\xD8";  // 卸载, string 5104
const char kDelete[] = "\xC9\xBE\xB3\xFD %s";  // 删除 %s, string 5106
const char kList[] = "\xC1\xD0\xB1\xED %s";    // 列表 %s, string 5108
const char kOk[] = "\xC8\xB7\xB6\xA8";         // 确定, SETUPDLG control 1
const char kTrailBackslash[] = "\x81\x5C";     // 乗: its second byte is a backslash

// Builds the program's resources: five strings by id and one dialog, SETUPDLG, with control 1. The
// texts are UTF-16 here, while the constants above hold the same texts as code page 936 bytes, the
// form the keys below are made from.
ProgramResources Program() {
  ProgramResources r;
  r.strings = {
      {5102, u"帮助"}, {5103, u"手册"}, {5104, u"卸载"}, {5106, u"删除 %s"}, {5108, u"列表 %s"}};
  r.dialogs = {{u"SETUPDLG", 0, false, u"设置", {{1, true, u"确定", u"BUTTON"}}}};
  return r;
}

// The catalogue is returned whatever happened, so a failed conversion shows as this expectation's
// message plus whatever the later checks then report. The notes are not looked at.
Catalogue ProgramCatalogue() {
  Catalogue catalogue;
  std::vector<std::string> notes;
  std::string error;
  EXPECT_TRUE(lngtool::CatalogueFromResources(Program(), 936, &catalogue, &notes, &error)) << error;
  return catalogue;
}

// Each key is made from a kind character, a dialog name and the source bytes. kScaleKey is the
// SETUPDLG key with empty text, whose translations are the "width*height" pairs the scale rules
// check. kRtlKey's translation must be RTL or LTR.
const std::string kHelpKey = Key('s', "", kHelp);
const std::string kManualKey = Key('s', "", kManual);
const std::string kUninstallKey = Key('s', "", kUninstall);
const std::string kDeleteKey = Key('s', "", kDelete);
const std::string kListKey = Key('s', "", kList);
const std::string kOkKey = Key('$', "SETUPDLG", kOk);
const std::string kScaleKey = Key('$', "SETUPDLG", "");
const std::string kRtlKey = Key('$', "LTR", "LTR");

// A complete translation that passes the check. Each test plants one fault in a copy of it, so any
// finding comes from that fault. kListKey's text differs in meaning from its source, but it keeps
// the one %s the check counts.
Translations English() {
  return {{kHelpKey, "Help"},
          {kManualKey, "Manual"},
          {kUninstallKey, "Uninstall"},
          {kDeleteKey, "Delete %s"},
          {kListKey, "Cannot open %s"},
          {Key('$', "SETUPDLG", "\xC9\xE8\xD6\xC3"), "Setup"},
          {kOkKey, "OK"},
          {kScaleKey, "120*110"}};
}

// The bytes of a language file written from the catalogue and these translations in code page 936.
// File({}) gives the bare template, with no translations filled in.
std::string File(const Translations& translations) {
  std::string file;
  std::string error;
  EXPECT_TRUE(lngtool::WriteTemplate(ProgramCatalogue(), translations, 936, "p.exe", &file, &error))
      << error;
  return file;
}

// Checks against the program's catalogue, or, with fromComments, against one rebuilt from the
// file's own source comments; the flag is passed on so the checker knows which it got. A failed
// read is only an expectation failure, so the check still runs on whatever was read.
std::vector<Finding> Check(const std::string& bytes, bool fromComments = false) {
  lngtool::LanguageFile file;
  std::string error;
  EXPECT_TRUE(lngtool::ReadLanguageFile(bytes, 936, &file, &error)) << error;
  const Catalogue catalogue =
      fromComments ? lngtool::CatalogueFromComments(file) : ProgramCatalogue();
  return lngtool::CheckLanguageFile(file, catalogue, 936, fromComments);
}

// One "line: message" row per finding, so an empty string means no findings and a failed
// EXPECT_EQ("") prints them all.
std::string Show(const std::vector<Finding>& findings) {
  std::string all;
  for (const Finding& f : findings) all += std::to_string(f.line) + ": " + f.message + "\n";
  return all;
}

// The 1-based line of the first occurrence of `part`, counted as an editor
// counts CR LF lines.
int LineOf(const std::string& bytes, const std::string& part) {
  const size_t at = bytes.find(part);
  EXPECT_NE(std::string::npos, at) << part;
  int line = 1;
  // Only LF bytes are counted, so CR LF and LF files agree. The CR-only case below compares fixed
  // numbers instead. If `part` is missing, `at` is npos and the size bound makes this count every
  // line.
  for (size_t i = 0; i < at && i < bytes.size(); ++i) line += bytes[i] == '\n';
  return line;
}

// Replaces the whole entry line of `key` by `line`.
std::string ReplaceEntry(std::string bytes, const std::string& key, const std::string& line) {
  // Matching the LF before the key finds the key only where it starts a line, not inside a comment
  // or another entry's text.
  const size_t at = bytes.find("\n" + key + "=\"");
  EXPECT_NE(std::string::npos, at) << key;
  // `end` is the CR of that line's CR LF, so the line end stays in place. For example,
  // "\nKEY=\"x\"\r\n" with at = 0 replaces bytes 1 up to the CR.
  const size_t end = bytes.find("\r\n", at + 1);
  return bytes.replace(at + 1, end - at - 1, line);
}

TEST(LngtoolCheck, ACleanFileHasNoFindings) {
  for (bool fromComments : {false, true}) {
    EXPECT_EQ("", Show(Check(File(English()), fromComments)));
    EXPECT_EQ("", Show(Check(File({}), fromComments))) << "the bare template";
  }
  // Limits hold up to the last byte the buffers take; a double-byte
  // character's second byte is no separator in code page 936.
  Translations edge = English();
  // 511 and 1023 bytes are the longest that pass. The planted cases below report 512 and 1024
  // against buffers holding 511 and 1023.
  edge[kUninstallKey] = std::string(511, 'u');
  edge[kOkKey] = std::string(1023, 'o');
  // The pair ends the text right before the closing quote, where its backslash second byte must
  // not be taken as escaping the quote.
  edge[kManualKey] = std::string("Manual ") + kTrailBackslash;
  // "%%" is a literal percent and no conversion, so the single %s still counts. Compare "100%"
  // below, which is reported.
  edge[kListKey] = "100%% of %s";
  // Both numbers sit at the ends of the allowed 1 to 1000 range.
  edge[kScaleKey] = "1000*1";
  edge[kRtlKey] = "RTL";
  EXPECT_EQ("", Show(Check(File(edge))));
}

// A double-byte character whose second byte is a backslash reads as itself
// before anything, and so does the form older files used, with one more
// backslash after it: check finds nothing, and the program reads the text.
TEST(LngtoolCheck, BackslashSecondBytesReadAsTheirCharacters) {
  const std::string c = kTrailBackslash;
  // How to read the escapes: after the character, a single extra backslash is dropped. So c\"
  // reads c then a quote, c\n reads c then a plain n, and c followed by three backslashes reads c
  // and one backslash (extra one, then an escaped backslash). Without a backslash, c followed by
  // n, r or t stays as it is.
  const struct {
    std::string written;
    std::string read;
  } cases[] = {
      {"Uninstall " + c, "Uninstall " + c},
      {c + "n", c + "n"},
      {c + "\\\"", c + "\""},
      {c + "\\", c},
      {c + "\\n", c + "n"},
      {c + "\\\\\\", c + "\\"},
      {c + c + "r" + c + "t", c + c + "r" + c + "t"},
  };
  const std::string clean = File(English());
  for (const auto& k : cases) {
    SCOPED_TRACE(lngtool::ToDisplay(k.written, 936));
    const std::string bytes =
        ReplaceEntry(clean, kUninstallKey, kUninstallKey + "=\"" + k.written + "\"");
    EXPECT_EQ("", Show(Check(bytes)));
    lngtool::LanguageFile file;
    std::string error;
    ASSERT_TRUE(lngtool::ReadLanguageFile(bytes, 936, &file, &error)) << error;
    // EntriesByKey gives the translation after unescaping, the text the program reads.
    EXPECT_EQ(k.read, lngtool::EntriesByKey(file)[kUninstallKey]);
  }
}

TEST(LngtoolCheck, EachPlantedTranslationIsReportedOnItsLine) {
  struct Case {
    const char* name;
    std::string key;  // the entry whose translation is replaced
    std::string translation;
    const char* message;
  };
  // "Delete %s 100%" keeps its one %s, but the lone trailing % is still a conversion other than
  // %s. "Com1.help" shows that a device name with an extension, in mixed case, is still a device.
  const Case cases[] = {
      {"%s lost", kDeleteKey, "Delete it by hand", "has 0 %s"},
      {"%s added", kListKey, "Cannot open %s in %s", "has 2 %s"},
      {"another conversion", kListKey, "Cannot open %d: %s", "other than %s"},
      {"a lone percent sign", kDeleteKey, "Delete %s 100%", "other than %s"},
      {"string too long", kUninstallKey, std::string(512, 'u'),
       "is 512 bytes; the program's buffer holds 511"},
      {"dialog text too long", kOkKey, std::string(1024, 'o'),
       "is 1024 bytes; the program's buffer holds 1023"},
      {"link name up a folder", kHelpKey, "..\\Startup\\Help", "would leave the program group"},
      {"link name with a slash", kManualKey, "a/b", "would leave the program group"},
      {"link name with a drive", kHelpKey, "C:Help", "would leave the program group"},
      {"link name of dots and blanks", kManualKey, ". .", "would leave the program group"},
      {"empty link name", kHelpKey, "", "would leave the program group"},
      {"link name a file cannot have", kHelpKey, "Help?", "no file name may hold"},
      {"link name of a device", kManualKey, "nul", "names a device"},
      {"link name of a device with an extension", kHelpKey, "Com1.help", "names a device"},
      {"scale with an x", kScaleKey, "120x110", "is not two numbers"},
      {"scale without height", kScaleKey, "120*", "is not two numbers"},
      {"scale with blanks", kScaleKey, " 120*110", "is not two numbers"},
      {"scale of three numbers", kScaleKey, "1*2*3", "is not two numbers"},
      {"scale of nothing", kScaleKey, "0*100", "outside 1 to 1000"},
      {"scale too large", kScaleKey, "1001*100", "outside 1 to 1000"},
      {"right-to-left in small letters", kRtlKey, "rtl", "must be RTL or LTR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Translations planted = English();
    planted[c.key] = c.translation;
    const std::string bytes = File(planted);
    const std::vector<Finding> findings = Check(bytes);
    ASSERT_EQ(1u, findings.size()) << Show(findings);
    // Searching for the key followed by =" finds the entry line rather than any other place the
    // key's text appears.
    EXPECT_EQ(LineOf(bytes, c.key + "=\""), findings[0].line);
    EXPECT_NE(std::string::npos, findings[0].message.find(c.message)) << findings[0].message;
  }
}

// Only findings whose message holds the case's fragment are compared. Other findings the same
// fault may also cause are allowed.
TEST(LngtoolCheck, MalformedAndMisplacedLinesAreReported) {
  const std::string clean = File(English());
  struct Case {
    const char* name;
    std::string bytes;
    std::string where;  // text on the line the finding is on, or on the line before
    const char* message;
    int below = 0;  // 1: the finding is on the line after `where`
  };
  // A 300-byte translation that is put last, with no line end after it.
  const std::string lastEntry = kOkKey + "=\"" + std::string(300, 'o') + "\"";
  std::string beyond = clean;
  while (beyond.size() < 70000) beyond += "; padding padding padding padding padding padding\r\n";
  const Case cases[] = {
      {"no closing quote", ReplaceEntry(clean, kUninstallKey, kUninstallKey + "=\"Uninstall"),
       kUninstallKey, "closing double quote is missing"},
      {"capital letters", ReplaceEntry(clean, kUninstallKey, "ABCDEF12=\"Uninstall\""), "ABCDEF12",
       "capital letters"},
      {"a blank for '='", ReplaceEntry(clean, kUninstallKey, kUninstallKey + " \"Uninstall\""),
       kUninstallKey, "must follow the key directly"},
      {"text after the quote",
       ReplaceEntry(clean, kUninstallKey, kUninstallKey + "=\"Uninstall\" x"), kUninstallKey,
       "text after the closing double quote"},
      {"a blank before the key", ReplaceEntry(clean, kUninstallKey, " " + kUninstallKey + "=\"U\""),
       " " + kUninstallKey, "malformed line"},
      {"a stray word", ReplaceEntry(clean, kUninstallKey, "Uninstall"), "; string 5104",
       "malformed line", 1},
      {"a key of seven digits",
       ReplaceEntry(clean, kUninstallKey, kUninstallKey.substr(1) + "=\"U\""),
       kUninstallKey.substr(1), "malformed"},
      {"unknown key", ReplaceEntry(clean, kUninstallKey, "deadbeef=\"Uninstall\""), "deadbeef",
       "unknown key deadbeef: no text of the program"},
      {"duplicate key", clean + kUninstallKey + "=\"Again\"\r\n", "Again", "duplicate key"},
      {"a key under another text's comment",
       ReplaceEntry(clean, kUninstallKey, kHelpKey + "=\"Help\""), "; string 5104",
       "not that of the source text above", 1},
      {"entry before the section", "0d87a053=\"Hallo\"\r\n" + clean, "0d87a053",
       "before the ***messages***"},
      {"last line without a line end",
       ReplaceEntry(clean, kOkKey, "; moved to the end") + lastEntry, std::string(300, 'o'),
       "reads this translation as"},
      {"a NUL byte",
       clean.substr(0, clean.size() / 2) + std::string(1, '\0') + clean.substr(clean.size() / 2),
       std::string(1, '\0'), "a NUL byte ends the message section"},
      {"beyond the section", beyond + "0d87a053=\"Hallo\"\r\n", "0d87a053",
       "beyond the 65536 bytes"},
  };
  // `where` names text on the finding's line. For a stray word or a misplaced key, that is the
  // comment above, and `below` adds one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Finding> findings = Check(c.bytes);
    bool found = false;
    for (const Finding& f : findings) {
      if (f.message.find(c.message) == std::string::npos) continue;
      found = true;
      EXPECT_EQ(LineOf(c.bytes, c.where) + c.below, f.line) << f.message;
    }
    EXPECT_TRUE(found) << Show(findings);
  }
}

TEST(LngtoolCheck, ACutEntryAndEntriesAfterANulAreReported) {
  std::string bytes = "***messages***\r\n";
  while (bytes.size() < 65530) bytes += "; padding\r\n";
  // The header and padding come to 16 + 5956 × 11 = 65532 bytes, so this entry starts four bytes
  // before the 65536th byte and runs past it.
  bytes += kUninstallKey + "=\"Uninstall\"\r\n";  // straddles the 65536th byte
  bytes += kHelpKey + "=\"Help\"\r\n";
  // Two findings: the cut Uninstall entry, then the Help entry that lies wholly beyond the limit.
  const std::vector<Finding> cut = Check(bytes);
  ASSERT_EQ(2u, cut.size()) << Show(cut);
  EXPECT_NE(std::string::npos, cut[0].message.find("cut by the end"));
  EXPECT_EQ(LineOf(bytes, kUninstallKey), cut[0].line);
  EXPECT_NE(std::string::npos, cut[1].message.find("beyond"));

  const std::string withNul = "***messages***\r\n" + kUninstallKey + "=\"U\"\r\n" +
                              std::string(1, '\0') + "\r\n" + kHelpKey + "=\"Help\"\r\n";
  const std::vector<Finding> nul = Check(withNul);
  ASSERT_EQ(2u, nul.size()) << Show(nul);
  EXPECT_EQ(3, nul[0].line);
  EXPECT_EQ(4, nul[1].line);
  EXPECT_NE(std::string::npos, nul[1].message.find("after a NUL byte"));

  const std::string midEntry = "***messages***\r\n" + kHelpKey + "=\"He" + std::string(1, '\0') +
                               "lp\"\r\n" + kUninstallKey + "=\"U\"\r\n";
  const std::vector<Finding> inside = Check(midEntry);
  ASSERT_EQ(3u, inside.size()) << Show(inside);
  EXPECT_EQ(2, inside[0].line);
  EXPECT_NE(std::string::npos, inside[0].message.find("a NUL byte ends"));
  EXPECT_EQ(2, inside[1].line);
  EXPECT_NE(std::string::npos, inside[1].message.find("entry cut by a NUL byte"));
  EXPECT_EQ(3, inside[2].line);
}

TEST(LngtoolCheck, WithoutTheSectionMarkerTheFileIsReported) {
  const char* files[] = {
      "",
      "0d87a053=\"Hallo\"\r\n",
      "***messages***",  // within the last 16 bytes: the program never sees it
      "**messages***\r\nmore text here\r\n",
  };
  for (const char* f : files) {
    const std::vector<Finding> findings = Check(f);
    ASSERT_FALSE(findings.empty()) << f;
    EXPECT_EQ(0, findings[0].line);
    EXPECT_NE(std::string::npos, findings[0].message.find("no message section")) << f;
  }
}

// Lines counted as an editor counts them, whatever ends them; an escaped
// line end is text, a form feed splits the line for the program only.
TEST(LngtoolCheck, LineNumbersFollowTheFileWhateverTheLineEnds) {
  for (const char* end : {"\r\n", "\n", "\r"}) {
    SCOPED_TRACE(end[0] == '\r' ? (end[1] ? "CR LF" : "CR") : "LF");
    const std::string e = end;
    const std::string bytes = "; header" + e + e + "***messages***" + e + kOkKey + "=\"O\\nK\"" +
                              e + e + "bad line" + e + kUninstallKey + "=\"a\fb\"" + e + kHelpKey +
                              "=\"Help?\"" + e;
    const std::vector<Finding> findings = Check(bytes);
    ASSERT_EQ(4u, findings.size()) << Show(findings);
    EXPECT_EQ(6, findings[0].line);  // bad line
    EXPECT_EQ(7, findings[1].line);  // both halves of the line the form feed splits
    EXPECT_EQ(7, findings[2].line);
    EXPECT_EQ(8, findings[3].line);
    EXPECT_NE(std::string::npos, findings[3].message.find("no file name may hold"));
  }
}

TEST(LngtoolCheck, WithoutTheProgramTheSourceCommentsNameTheTexts) {
  // An entry without its comment is unknown to the file, not to the program.
  const std::string clean = File(English());
  // Removes the comment line of string 5104 through its LF, which leaves the Uninstall entry under
  // no comment.
  const size_t comment = clean.find("; string 5104");
  std::string bytes = clean;
  bytes.erase(comment, clean.find('\n', comment) + 1 - comment);
  // Against the program's catalogue, the key is still known, so nothing is reported.
  EXPECT_EQ("", Show(Check(bytes, false)));
  const std::vector<Finding> findings = Check(bytes, true);
  ASSERT_EQ(1u, findings.size()) << Show(findings);
  EXPECT_NE(std::string::npos, findings[0].message.find("no source comment"));

  // The rules follow the comment's string id: %s counts in 5106 only.
  Translations planted = English();
  planted[kDeleteKey] = "Delete";
  // 5106's source has one %s, so a translation without any is reported even from comments alone.
  EXPECT_EQ(1u, Check(File(planted), true).size());
  planted = English();
  // 5104's rules do not count %s, so two conversions here pass.
  planted[kUninstallKey] = "Uninstall %s %s";
  EXPECT_EQ("", Show(Check(File(planted), true)));
}

TEST(LngtoolCheck, ClassifiesLines) {
  struct Case {
    std::string line;
    lngtool::LineKind kind;
    std::string translation;
  };
  // Blanks after the closing quote are allowed, and the last quote is the closing one, so quotes
  // inside stay in the text. Capital or non-hex key digits, a key with no quoted text, and # in
  // place of ; are all malformed.
  const Case cases[] = {
      {"", lngtool::LineKind::Blank, ""},
      {" \t ", lngtool::LineKind::Blank, ""},
      {"; comment \"with quotes\"", lngtool::LineKind::Comment, ""},
      {"***messages***", lngtool::LineKind::SectionLine, ""},
      {"0d87a053=\"Hallo\"", lngtool::LineKind::Entry, "Hallo"},
      {"0d87a053=\"\"", lngtool::LineKind::Entry, ""},
      {"0d87a053=\"say \"hi\"\"  \t", lngtool::LineKind::Entry, "say \"hi\""},
      {"0d87a053=\"", lngtool::LineKind::Malformed, ""},
      {"0d87a053=", lngtool::LineKind::Malformed, ""},
      {"0d87a053", lngtool::LineKind::Malformed, ""},
      {"0d87a05g=\"x\"", lngtool::LineKind::Malformed, ""},
      {"0D87A053=\"x\"", lngtool::LineKind::Malformed, ""},
      {"#comment", lngtool::LineKind::Malformed, ""},
  };
  for (const Case& c : cases) {
    lngtool::EntryLine entry;
    std::string problem;
    EXPECT_EQ(c.kind, lngtool::ClassifyLine(c.line, &entry, &problem)) << c.line;
    if (c.kind == lngtool::LineKind::Entry) {
      EXPECT_EQ(c.translation, entry.translation) << c.line;
      EXPECT_EQ("0d87a053", entry.key);
    }
    if (c.kind == lngtool::LineKind::Malformed) {
      EXPECT_FALSE(problem.empty()) << c.line;
    }
  }
}

TEST(LngtoolCheck, FindsTheMarkerWhereTheProgramFindsIt) {
  const std::string marker = "***messages***\r\n";
  struct Case {
    size_t at;
    // The marker is 14 characters plus CR LF, 16 bytes in all. It is found only with both line-end
    // bytes present, as the last two checks show.
    size_t tail;  // bytes after the marker's 16
    long expected;
  };
  const Case cases[] = {
      {0, 0, 0},
      {8180, 0, 8180},        // across the first block boundary
      {523264, 100, 523264},  // the last place examined
      {523264 + 1, 100, -1},  // past it
  };
  for (const Case& c : cases) {
    // `c.at` filler bytes put the marker at that offset. Offsets past the last one examined give
    // -1.
    const std::string bytes = std::string(c.at, 'x') + marker + std::string(c.tail, 'y');
    EXPECT_EQ(c.expected, lngtool::FindSectionMarker(bytes)) << c.at;
  }
  EXPECT_EQ(-1, lngtool::FindSectionMarker("xx***messages***"));
  EXPECT_EQ(2, lngtool::FindSectionMarker("xx***messages***\r\n"));
}

}  // namespace
