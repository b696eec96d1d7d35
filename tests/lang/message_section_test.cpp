// The language file's message section as bytes: marker search, escapes and
// line ends, the sorted line index, key lookup and the translation copy.
#include <gtest/gtest.h>

#include "common/code_page.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "lang/message_section.h"
#include "support/text.h"

namespace {

using namespace std::string_literals;

// Marker line that starts the test sections. Its 16 bytes put the first entry line at offset 16.
const char kHeader[] = "***messages***\r\n";
// Fill value for bytes a call must leave untouched.
const unsigned char kGuard = 0xA5;

// The key by the plain rule, computed bit by bit, independent of the code
// under test.
std::string Key(char kind, const std::string& context, const std::string& text) {
  // Standard reflected CRC-32 over the kind byte, the context and the text, printed as eight
  // lowercase hex digits. An empty context adds no bytes, so it keys the same as no context.
  uint32_t crc = 0xFFFFFFFFu;
  const std::string bytes = std::string(1, kind) + context + text;
  for (unsigned char b : bytes) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  char hex[16];
  std::snprintf(hex, sizeof(hex), "%08x", static_cast<unsigned>(~crc));
  return hex;
}

std::string StringKey(const std::string& text) { return Key('s', "", text); }

// The translation is placed between the quotes as written, so escapes in it reach the parser.
std::string Entry(const std::string& key, const std::string& translation) {
  return key + "=\"" + translation + "\"\r\n";
}

// Fails the test when LoadFromBytes reports false, but still returns the section so the test can
// go on.
std::unique_ptr<MessageSection> Load(const std::string& bytes) {
  auto section = std::make_unique<MessageSection>();
  EXPECT_TRUE(section->LoadFromBytes(bytes.data(), static_cast<int>(bytes.size())));
  return section;
}

// Translates into a destination of `size` bytes followed by guard bytes, and
// checks that the result is terminated inside the destination and that no
// byte after it was touched.
std::string Translate(const MessageSection& section, const char* text,
                      const char* context = nullptr, TextKind kind = TextKind::String,
                      int size = 512) {
  // The 64 guard bytes after the destination reveal any write past `size`.
  std::vector<unsigned char> buffer(static_cast<size_t>(size) + 64, kGuard);
  char* destination = reinterpret_cast<char*>(buffer.data());
  section.TranslateText(destination, size, text, context, kind);
  for (size_t i = static_cast<size_t>(size); i < buffer.size(); ++i) {
    if (buffer[i] != kGuard) {
      ADD_FAILURE() << "byte " << i << " after a destination of " << size << " bytes written";
      break;
    }
  }
  // Without a terminator, the result is taken as exactly `size` bytes so the caller still gets a
  // comparable string.
  if (std::memchr(destination, '\0', static_cast<size_t>(size)) == nullptr) {
    ADD_FAILURE() << "no terminator within " << size << " bytes";
    return std::string(destination, static_cast<size_t>(size));
  }
  return destination;
}

// A section whose line at `lineOffset` is `line`, padded with comment lines
// in front; the whole is cut or extended by the caller.
std::string SectionWithLineAt(int lineOffset, const std::string& line) {
  // Worked example for lineOffset 30: the 16-byte header leaves room 14, not more than the 36-byte
  // padding line, so 13 semicolons and a line feed bring the length to exactly 30. A lineOffset
  // below 16 adds no padding.
  std::string bytes = kHeader;
  while (static_cast<int>(bytes.size()) < lineOffset) {
    const int room = lineOffset - static_cast<int>(bytes.size());
    const std::string padding = "; padding line with no entry in it\r\n";
    if (room > static_cast<int>(padding.size())) {
      bytes += padding;
    } else {
      bytes += std::string(static_cast<size_t>(room - 1), ';') + "\n";
    }
  }
  return bytes + line;
}

// Null and empty contexts give the same key. "LTRLTR" without context keys like text "LTR" in
// context "LTR", because the hashed bytes are only concatenated.
TEST(MakeKey, KeysOfKindContextAndText) {
  const struct {
    const char* name;
    const char* text;
    const char* context;
    TextKind kind;
    const char* expected;
  } cases[] = {
      {"string without context", "Hello", nullptr, TextKind::String, "0d87a053"},
      {"dialog scale entry", "", "SETUPDLG", TextKind::Dialog, "9b889d24"},
      {"right-to-left probe", "LTR", "LTR", TextKind::Dialog, "50a17ae8"},
      {"empty context is no context", "Hello", "", TextKind::String, "0d87a053"},
      {"empty text of kind s is the byte s", "", nullptr, TextKind::String, "1b0ecf0b"},
      {"empty text, empty context", "", "", TextKind::String, "1b0ecf0b"},
      {"third kind", "", nullptr, TextKind::Other, "a4deae1d"},
      {"context and text only concatenate", "LTRLTR", nullptr, TextKind::Dialog, "50a17ae8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    char key[16];
    std::memset(key, kGuard, sizeof(key));
    MakeKey(key, c.text, c.context, c.kind);
    EXPECT_STREQ(c.expected, key);
    // MakeKey writes eight hex digits and a terminator at index 8, so index 9 keeps its guard.
    EXPECT_EQ(static_cast<char>(kGuard), key[9]) << "only the key and its terminator are written";
  }
}

// Line ends count as line feeds, so a control that hands back CR LF finds
// the entry made from its template's text; texts without a CR keep their keys.
TEST(MakeKey, LineEndsAreKeyedAsLineFeeds) {
  // keyedAs is what the reference hashes. A CR LF pair or a lone CR each becomes one line feed, so
  // "one\r\r\ntwo" is keyed as "one\n\ntwo".
  const struct {
    const char* name;
    const char* text;
    const char* keyedAs;
  } cases[] = {
      {"CR LF", "one\r\ntwo\r\n", "one\ntwo\n"},
      {"lone CR", "one\rtwo\r", "one\ntwo\n"},
      {"CR CR LF", "one\r\r\ntwo", "one\n\ntwo"},
      {"LF CR", "one\n\rtwo", "one\n\ntwo"},
      {"only a CR", "\r", "\n"},
      {"line feeds stay", "one\ntwo", "one\ntwo"},
      {"no line end", "Hello", "Hello"},
      {"double-byte text", "\xB0\xEF\r\n\xD6\xFA", "\xB0\xEF\n\xD6\xFA"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (TextKind kind : {TextKind::String, TextKind::Dialog}) {
      char key[16];
      MakeKey(key, c.text, "SETUPDLG", kind);
      // Kind String hashes with the byte 's' and kind Dialog with '$'.
      EXPECT_EQ(Key(kind == TextKind::String ? 's' : '$', "SETUPDLG", c.keyedAs), key);
    }
  }
  // The entry of the line-feed text translates the CR LF text.
  auto section = Load(kHeader + Entry(Key('$', "SETUPDLG", "a\nb"), "translated"));
  // All three spellings reach the entry made from "a\nb". "a\n\nb" has a key of its own and comes
  // back unchanged.
  for (const char* text : {"a\nb", "a\r\nb", "a\rb"}) {
    EXPECT_EQ("translated", Translate(*section, text, "SETUPDLG", TextKind::Dialog)) << text;
  }
  EXPECT_EQ("a\n\nb", Translate(*section, "a\n\nb", "SETUPDLG", TextKind::Dialog));
}

TEST(MakeKey, MatchesTheReferenceForManyTexts) {
  const char kinds[] = {'s', '$', '@'};
  // Covers 300 texts, some ending in bytes above 0x7F, with a context on two rows in three.
  // Casting i % 3 to TextKind checks that the enum values 0, 1 and 2 key with 's', '$' and '@'.
  for (int i = 0; i < 300; ++i) {
    const std::string text = "text " + std::to_string(i * 7919) + std::string(i % 23, '\xE9');
    const std::string context = (i % 3) ? "DLG" + std::to_string(i) : "";
    const TextKind kind = static_cast<TextKind>(i % 3);
    char key[16];
    MakeKey(key, text.c_str(), context.empty() ? nullptr : context.c_str(), kind);
    ASSERT_EQ(Key(kinds[i % 3], context, text), key) << "text " << text;
  }
}

// The rows show a match at offset o counts only if o + 16 does not pass the block length. It needs
// three leading asterisks, "messages" in lowercase and two more asterisks. A 36-byte block finds
// its marker at 20; a 35-byte block does not.
TEST(FindMarker, EdgesOfTheBlock) {
  const struct {
    const char* name;
    std::string block;
    int expected;
  } cases[] = {
      {"14 bytes hold the marker but are too short", "***messages***", -1},
      {"16 bytes", "***messages***\r\n", 0},
      {"two trailing asterisks suffice", "***messages**\r\n\r\n", 0},
      {"two leading asterisks do not", "**messages***\r\n\r\n\r\n", -1},
      {"first of two offsets", "****messages***\r\n", 1},
      {"uppercase is another word", "***MESSAGES***\r\n\r\n", -1},
      {"NUL bytes before it", "\0\0;x\0***messages***\r\n"s, 5},
      {"last offset examined", std::string(20, 'a') + "***messages**" + "abc", 20},
      {"marker in the last 15 bytes", std::string(20, 'a') + "***messages**" + "ab", -1},
      {"marker ends the block", std::string(20, 'a') + "***messages***", -1},
      {"empty block", "", -1},
      {"broken word", "***messagse***\r\n", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Copied into a block of exactly its length, so ASan sees any read past it.
    std::vector<char> block(c.block.begin(), c.block.end());
    EXPECT_EQ(c.expected, FindMarker(block.data(), static_cast<int>(block.size())));
  }
}

TEST(LanguageSection, EscapesAreResolved) {
  const struct {
    const char* name;
    std::string written;  // between the quotes in the file
    std::string expected;
  } cases[] = {
      {"double quote", R"(a\"b)", "a\"b"},
      {"backslash", R"(a\\b)", "a\\b"},
      {"line feed", R"(a\nb)", "a\nb"},
      {"carriage return", R"(a\rb)", "a\rb"},
      {"tab", R"(a\tb)", "a\tb"},
      {"other letter stays two characters", R"(a\qb)", "a\\qb"},
      {"uppercase N is no escape", R"(a\Nb)", "a\\Nb"},
      {"escaped backslash before the closing quote", R"(dir\\)", "dir\\"},
      {"backslash then escape", R"(\\\n)", "\\\n"},
      {"all of them", R"(\"\\\n\r\t\")", "\"\\\n\r\t\""},
      {"lone backslash then quote text", R"(x\ y)", "x\\ y"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The comment line after the entry gives the translation a following line.
    auto section = Load(kHeader + Entry(StringKey("Hello"), c.written) + "; end\r\n");
    EXPECT_EQ(c.expected, Translate(*section, "Hello"));
  }
}

// Text() shows the stored section: each CR or LF is stored as a form feed, and a NUL ends the
// section even after a backslash. A final backslash is kept, and escapes are already resolved, as
// the last row shows.
TEST(LanguageSection, TrailingBackslashAndNulEndTheSection) {
  const struct {
    const char* name;
    std::string bytes;
    std::string expected;
  } cases[] = {
      {"backslash is the last byte", "***messages***\r\nab\\", "***messages***\f\fab\\"},
      {"backslash before NUL", "***messages***\nab\\\0\\n"s, "***messages***\fab\\"},
      {"NUL ends the section", "***messages***\nab\0cd\n"s, "***messages***\fab"},
      {"escaped quote at the end", "***messages***\n\\\"", "***messages***\f\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto section = Load(c.bytes);
    EXPECT_EQ(c.expected, std::string(section->Text()));
    EXPECT_EQ(static_cast<int>(c.expected.size()), section->Length());
  }
}

// Every CR, LF or form feed becomes one form feed however they combine, so "\r\r\n\f" turns into
// four. Each entry after them still starts a line that the index finds.
TEST(LanguageSection, AnyMixOfLineEndsSeparatesLines) {
  const char* const ends[] = {"\r", "\n", "\f", "\r\n", "\n\r", "\r\r\n\f", "\f\n\n\r"};
  std::string bytes = "***messages***";
  std::string expected = "***messages***";
  for (int i = 0; i < 7; ++i) {
    const std::string end = ends[i];
    const std::string entry = StringKey("text " + std::to_string(i)) + "=\"line " +
                              std::to_string(i) + "\"";
    bytes += end + entry;
    expected += std::string(end.size(), '\f') + entry;
  }
  bytes += "\r\n";
  expected += "\f\f";
  auto section = Load(bytes);
  EXPECT_EQ(expected, std::string(section->Text()));
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(ends[i]);
    const std::string text = "text " + std::to_string(i);
    EXPECT_EQ("line " + std::to_string(i), Translate(*section, text.c_str()));
    EXPECT_GE(section->FindEntry(StringKey(text).c_str()), 0);
  }
}

// Written as two bytes, \n yields a line feed in the translation without ending the entry's line,
// so the next entry is still found.
TEST(LanguageSection, EscapedLineFeedStaysInsideItsText) {
  auto section = Load(kHeader + Entry(StringKey("Two lines"), R"(one\ntwo)") +
                      Entry(StringKey("After"), "after"));
  EXPECT_EQ("one\ntwo", Translate(*section, "Two lines"));
  EXPECT_EQ("after", Translate(*section, "After"));
}

// Every line but the first is indexed if a whole key fits before the end.
TEST(LanguageSection, IndexSkipsLineZeroAndTheLastEightBytes) {
  // FindEntry returns the offset where the line starts. The rows show a line needs more than 8
  // bytes before the section end, and a run of line ends starts no line. A key in the middle of a
  // line is not found. Worked offset: "M\n" plus two 12-byte lines puts the third line at 26.
  const struct {
    const char* name;
    std::string bytes;
    const char* key;
    int expected;
  } cases[] = {
      {"an entry on line 0", "0d87a053=\"Hallo\"\r\n", "0d87a053", -1},
      {"the same entry on line 1", "M\n0d87a053=\"Hallo\"\r\n", "0d87a053", 2},
      {"line starting 9 bytes before the end", "M\n123456789", "12345678", 2},
      {"line starting 8 bytes before the end", "M\n12345678", "12345678", -1},
      {"line starting 8 bytes before the end, after others", "M\nfirst line\n12345678",
       "12345678", -1},
      {"the line before it", "M\nfirst line\n12345678", "first li", 2},
      {"empty lines are no lines", "M\n\n\r\n\f\fabcdefghij\r\r\n", "\f\f\f\fabcd", -1},
      {"the line after empty lines", "M\n\n\r\n\f\fabcdefghij\r\r\n", "abcdefgh", 7},
      {"last of three lines", "M\na-long-line\nb-long-line\nc-long-line\n", "c-long-l", 26},
      {"first of three lines", "M\na-long-line\nb-long-line\nc-long-line\n", "a-long-l", 2},
      {"section starts with a line end", "\nabcdefghij\n", "abcdefgh", 1},
      {"only the start of a line", "M\nabcdefghij\n", "bcdefghi", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto section = Load(c.bytes);
    EXPECT_EQ(c.expected, section->FindEntry(c.key));
  }
}

// Many entries in random order: the binary search finds every one of them at
// its own line, and nothing for keys that are absent.
TEST(LanguageSection, BinarySearchFindsEveryEntry) {
  // The fixed seed gives the same texts and comment lines on every run.
  std::mt19937 random(99u);
  std::vector<std::string> texts;
  for (int i = 0; i < 700; ++i) texts.push_back("Message " + std::to_string(random()));
  std::string bytes = kHeader;
  std::vector<int> offsets;
  for (const auto& text : texts) {
    if (random() % 4 == 0) bytes += "; a comment line between entries\r\n";
    // Offset of the entry line's start, which FindEntry must return for its key.
    offsets.push_back(static_cast<int>(bytes.size()));
    bytes += Entry(StringKey(text), "T:" + text);
  }
  auto section = Load(bytes);
  ASSERT_EQ(static_cast<int>(bytes.size()), section->Length());
  for (size_t i = 0; i < texts.size(); ++i) {
    const std::string key = StringKey(texts[i]);
    ASSERT_EQ(offsets[i], section->FindEntry(key.c_str())) << texts[i];
    ASSERT_EQ("T:" + texts[i], Translate(*section, texts[i].c_str())) << texts[i];
  }
  // Keys at both ends and in the middle of the hex range test the search's bounds.
  for (const char* absent : {"00000000", "ffffffff", "7fffffff", "80000000"}) {
    SCOPED_TRACE(absent);
    EXPECT_EQ(-1, section->FindEntry(absent));
  }
  EXPECT_EQ("Not there", Translate(*section, "Not there"));
}

// The index takes any line by its first 8 bytes; the first line, which it
// leaves out, is found by a scan that wants the key, '=' and a quote.
TEST(LanguageSection, WhereAnEntryIsFound) {
  // The index ignores the byte after the key, while the line-0 scan needs both '=' and a quote.
  // When the key is also on a later line, that indexed line wins, giving "two".
  const struct {
    const char* name;
    std::string bytes;
    int indexed;
    std::string translation;
  } cases[] = {
      {"blank where the equals sign belongs", kHeader + "0d87a053 \"Hallo\"\r\n"s, 16, "Hallo"},
      {"entry on line 0", "0d87a053=\"Hallo\"\r\n", -1, "Hallo"},
      {"blank where the equals sign belongs, line 0", "0d87a053 \"Hallo\"\r\n", -1, "Hello"},
      {"no quote, line 0", "0d87a053=Hallo\r\n", -1, "Hello"},
      {"entry on line 0, the same key later", "0d87a053=\"one\"\r\n0d87a053=\"two\"\r\n",
       16, "two"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto section = Load(c.bytes);
    EXPECT_EQ(c.indexed, section->FindEntry("0d87a053"));
    EXPECT_EQ(c.translation, Translate(*section, "Hello"));
  }
}

// The rows show a translation reaches the last double quote on its line, so a quote in a trailing
// comment pulls the comment in. With no closing quote, the expected result keeps one form feed
// when another line follows.
TEST(LanguageSection, EndOfTheTranslation) {
  const struct {
    const char* name;
    std::string line;  // the entry line from the key on
    std::string expected;
  } cases[] = {
      {"well formed", R"(0d87a053="Hallo")" "\r\n", "Hallo"},
      {"comment after the closing quote", R"(0d87a053="Hallo" ; greeting)" "\r\n", "Hallo"},
      {"escaped quotes inside", R"(0d87a053="say \"hi\" now")" "\r\n", "say \"hi\" now"},
      {"a further quote after the closing one", R"(0d87a053="Hallo" ; "x)" "\r\n",
       "Hallo\" ; "},
      {"missing closing quote, another line follows", "0d87a053=\"Hallo\r\nnext line\r\n",
       "Hallo\f"},
      {"missing closing quote, line ends gathered", "0d87a053=\"Hallo\r\n\r\n\fnext\r\n",
       "Hallo\f"},
      {"missing closing quote on the last line", "0d87a053=\"Hallo", "Hallo"},
      {"empty translation", "0d87a053=\"\"\r\n", ""},
      // Only the key is compared; the translation still starts at byte 10.
      {"no equals sign or quote", "0d87a053=Hallo\r\n", "allo\f"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto section = Load(kHeader + c.line);
    EXPECT_EQ(c.expected, Translate(*section, "Hello"));
  }
}

// With 42 entry lines, the binary search may land on either of two equal keys; both answers are
// accepted.
TEST(LanguageSection, DuplicateKeysGiveEitherTranslation) {
  std::string bytes = kHeader;
  for (int i = 0; i < 40; ++i) bytes += Entry(StringKey("filler " + std::to_string(i)), "f");
  bytes += Entry(StringKey("Hello"), "one") + Entry(StringKey("Hello"), "two");
  auto section = Load(bytes);
  const std::string result = Translate(*section, "Hello");
  EXPECT_TRUE(result == "one" || result == "two") << result;
}

TEST(LanguageSection, UppercaseKeyNeverMatches) {
  // The key of "Hello" contains the letters d and a.
  auto section = Load(kHeader + Entry("0D87A053", "Hallo") + "0D87A053=\"Hallo\"");
  // Neither uppercase line matches, so the text comes back unchanged and FindEntry finds nothing.
  EXPECT_EQ("Hello", Translate(*section, "Hello"));
  EXPECT_EQ(-1, section->FindEntry("0d87a053"));
}

// 9b889d24 is the key of the empty Dialog text in context SETUPDLG, as the MakeKey table shows. A
// Dialog entry answers only its own context, and an empty context behaves as no context. Kind
// Other finds neither entry.
TEST(LanguageSection, DialogEntriesUseKindAndContext) {
  auto section = Load(kHeader + Entry("9b889d24", "120*110") + Entry(Key('$', "SETUPDLG", "OK"), "Gut") +
                        Entry(Key('s', "", "OK"), "Okay"));
  EXPECT_EQ("120*110", Translate(*section, "", "SETUPDLG", TextKind::Dialog));
  EXPECT_EQ("Gut", Translate(*section, "OK", "SETUPDLG", TextKind::Dialog));
  EXPECT_EQ("Okay", Translate(*section, "OK"));
  EXPECT_EQ("Okay", Translate(*section, "OK", ""));
  EXPECT_EQ("OK", Translate(*section, "OK", "DONEDLG", TextKind::Dialog));
  EXPECT_EQ("OK", Translate(*section, "OK", nullptr, TextKind::Other));
}

TEST(LanguageSection, OnlyTheFirst65536BytesAreLoaded) {
  const int kSection = 65536;
  // The entry line starts `room` bytes before the limit and runs past it.
  const struct {
    const char* name;
    int room;
    std::string translation;
    std::string expected;
  } cases[] = {
      {"cut entry yields 255 bytes", 1000, std::string(3000, 'x'), std::string(255, 'x')},
      {"cut entry close to the limit", 110, std::string(3000, 'x'), std::string(100, 'x')},
      {"quote within the 255 bytes", 1000, "abc\"" + std::string(3000, 'y'), "abc"},
      {"quote after the 255 bytes", 1000, std::string(300, 'x') + "\"" + std::string(3000, 'z'),
       std::string(255, 'x')},
      {"last quote within the 255 bytes", 1000,
       std::string(100, 'x') + "\"" + std::string(100, 'w') + "\"" + std::string(3000, 'z'),
       std::string(100, 'x') + "\"" + std::string(100, 'w')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string line = StringKey("Hello") + "=\"" + c.translation + "\"\r\n";
    // The line is placed `room` bytes before byte 65536. With room 110, the key, equals sign and
    // quote take 10 bytes and leave 100 bytes of translation inside the section. The rows show
    // that with no quote in reach the translation stops at 255 bytes or at the section end,
    // whichever is nearer; otherwise it stops at the last quote within those 255 bytes.
    std::string bytes = SectionWithLineAt(kSection - c.room, line);
    bytes += Entry(StringKey("Beyond"), "beyond");
    ASSERT_GT(bytes.size(), static_cast<size_t>(kSection));
    auto section = Load(bytes);
    EXPECT_EQ(kSection, section->Length());
    EXPECT_EQ(c.expected, Translate(*section, "Hello"));
    // The entry after the cut line lies past the limit, so "Beyond" stays untranslated.
    EXPECT_EQ("Beyond", Translate(*section, "Beyond"));
  }
}

TEST(LanguageSection, TenMegabytesAreCutToTheSection) {
  // Only the first 65536 bytes are kept: the early entry translates, and the one after 10 MiB of
  // filler does not.
  std::string bytes = kHeader + Entry(StringKey("Hello"), "Hallo");
  bytes += std::string(10 * 1024 * 1024, 'a');
  bytes += Entry(StringKey("Late"), "late");
  auto section = Load(bytes);
  EXPECT_EQ(65536, section->Length());
  EXPECT_EQ("Hallo", Translate(*section, "Hello"));
  EXPECT_EQ("Late", Translate(*section, "Late"));
}

// A key followed directly by the section's end is matched by the binary
// search; whatever lies in the buffer past the terminator must not appear.
TEST(LanguageSection, KeyAtTheEndNeverReadsPastTheTerminator) {
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"key and one byte", "M\n0d87a053x"},
      {"key and equals sign", "M\n0d87a053="},
      {"key, equals sign, quote", "M\n0d87a053=\""},
      {"key and a line end", "M\n0d87a053\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The buffer is larger than the section and is filled with 'Z' and a final quote, so a copy
    // running past the section end would bring those bytes into the result. The expected empty
    // result shows the copy stops at the terminator.
    const size_t size = 65536 + 1024;
    char* buffer = static_cast<char*>(std::malloc(size));
    ASSERT_NE(nullptr, buffer);
    std::memset(buffer, 'Z', size);
    buffer[size - 1] = '"';
    std::memcpy(buffer, c.bytes.data(), c.bytes.size());
    MessageSection section;
    section.Adopt(buffer, static_cast<int>(c.bytes.size()), g_leadBytes);
    // The key line starts at 2, after "M\n", and the section ends 1 to 3 bytes after the key.
    EXPECT_EQ(2, section.FindEntry("0d87a053"));
    const std::string result = Translate(section, "Hello");
    EXPECT_EQ("", result);
  }
}

TEST(LanguageSection, FailedReadLeavesAnEmptyLoadedSection) {
  MessageSection section;
  char* buffer = static_cast<char*>(std::malloc(65536 + 1024));
  ASSERT_NE(nullptr, buffer);
  std::memset(buffer, 'Q', 65536 + 1024);
  // A length of -1 gives a loaded but empty section, and the 'Q' fill does not show in Text().
  section.Adopt(buffer, -1, g_leadBytes);
  EXPECT_TRUE(section.IsLoaded());
  EXPECT_EQ(0, section.Length());
  EXPECT_STREQ("", section.Text());
  EXPECT_EQ("Hello", Translate(section, "Hello"));
  EXPECT_FALSE(section.AsksRightToLeft());
}

// The second buffer still holds the first section's lines past its own end,
// at their old offsets: an index kept from the first section would lead
// there.
TEST(LanguageSection, AdoptingAgainReplacesTheIndex) {
  MessageSection section;
  std::string first = kHeader;
  for (int i = 0; i < 50; ++i) first += Entry(StringKey("first " + std::to_string(i)), "one");
  ASSERT_TRUE(section.LoadFromBytes(first.data(), static_cast<int>(first.size())));
  ASSERT_EQ("one", Translate(section, "first 7"));

  const std::string second = kHeader + Entry(StringKey("Hello"), "Hallo");
  const size_t size = 65536 + 1024;
  char* buffer = static_cast<char*>(std::malloc(size));
  ASSERT_NE(nullptr, buffer);
  std::memset(buffer, 0, size);
  std::memcpy(buffer, first.data(), first.size());
  std::memcpy(buffer, second.data(), second.size());
  section.Adopt(buffer, static_cast<int>(second.size()), g_leadBytes);

  EXPECT_EQ("Hallo", Translate(section, "Hello"));
  for (int i : {0, 7, 49}) {
    SCOPED_TRACE(i);
    const std::string text = "first " + std::to_string(i);
    EXPECT_EQ(-1, section.FindEntry(StringKey(text).c_str()));
    EXPECT_EQ(text, Translate(section, text.c_str()));
  }
}

// 50a17ae8 is the key of the Dialog text LTR in context LTR. Only the exact answer RTL counts, and
// an open quote on the last line still reads as RTL. An object with nothing loaded answers false.
TEST(RightToLeft, OnlyTheExactAnswerRTL) {
  const struct {
    const char* name;
    std::string bytes;
    bool expected;
  } cases[] = {
      {"RTL", kHeader + Entry("50a17ae8", "RTL"), true},
      {"rtl", kHeader + Entry("50a17ae8", "rtl"), false},
      {"RTL with a blank", kHeader + Entry("50a17ae8", "RTL "), false},
      {"LTR", kHeader + Entry("50a17ae8", "LTR"), false},
      {"no entry", kHeader + Entry("0d87a053", "Hallo"), false},
      {"empty section", "", false},
      {"RTL, missing closing quote on the last line", kHeader + std::string("50a17ae8=\"RTL"), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto section = Load(c.bytes);
    EXPECT_EQ(c.expected, section->AsksRightToLeft());
  }
  MessageSection nothingLoaded;
  EXPECT_FALSE(nothingLoaded.AsksRightToLeft());
}

// With no section or no matching entry, the text itself is copied, cut to size - 1 bytes and
// terminated. Five bytes hold "Good"; one byte holds only the terminator.
TEST(TranslateText, WithoutSectionOrEntryTheTextItself) {
  MessageSection nothingLoaded;
  EXPECT_FALSE(nothingLoaded.IsLoaded());
  auto loaded = Load(kHeader + Entry(StringKey("Hello"), "Hallo"));
  const MessageSection* const objects[] = {&nothingLoaded, loaded.get()};
  for (const MessageSection* section : objects) {
    SCOPED_TRACE(section->IsLoaded() ? "loaded" : "not loaded");
    EXPECT_EQ("Goodbye", Translate(*section, "Goodbye"));
    EXPECT_EQ("", Translate(*section, ""));
    EXPECT_EQ("Good", Translate(*section, "Goodbye", nullptr, TextKind::String, 5));
    EXPECT_EQ("", Translate(*section, "Goodbye", nullptr, TextKind::String, 1));
  }
}

// Source and destination are the same buffer. A known text is overwritten by its translation, and
// an unknown one stays in place.
TEST(TranslateText, InPlace) {
  auto section = Load(kHeader + Entry(StringKey("Hello"), "Hallo, Welt"));
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {{"Hello", "Hallo, Welt"}, {"Goodbye", "Goodbye"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    char buffer[512];
    std::snprintf(buffer, sizeof(buffer), "%s", c.text);
    section->TranslateText(buffer, sizeof(buffer), buffer, nullptr, TextKind::String);
    EXPECT_STREQ(c.expected, buffer);
  }
}

// With size 0, none of the eight guard bytes may change, not even for a terminator.
TEST(TranslateText, ZeroSizeWritesNothing) {
  auto section = Load(kHeader + Entry(StringKey("Hello"), "Hallo"));
  unsigned char buffer[8];
  std::memset(buffer, kGuard, sizeof(buffer));
  section->TranslateText(reinterpret_cast<char*>(buffer), 0, "Hello", nullptr, TextKind::String);
  for (unsigned char b : buffer) EXPECT_EQ(kGuard, b);
}

// Translations longer than the destination are cut to it, always terminated,
// and cut on a character boundary in a double-byte code page.
TEST(TranslateText, LongTranslationIsCutToTheDestination) {
  // "ab" followed by 1500 two-byte characters, 3002 bytes in all.
  const std::string pairs = [] {
    std::string s = "ab";
    for (int i = 0; i < 1500; ++i) s += "\xB1\xA1";
    return s;
  }();
  const std::string plain = [] {
    std::string s;
    for (int i = 0; i < 3000; ++i) s += static_cast<char>('a' + i % 26);
    return s;
  }();
  // In the double-byte code page, "ab" plus 254 characters is 510 bytes; a 255th would need bytes
  // 510 and 511, leaving no room for the terminator, so the cut is at 510. With 4 bytes, "ab" plus
  // one character would fill all four, so only "ab" remains. Read as single bytes, the same text
  // is cut at 511. Escaped quotes count as one byte each once resolved.
  const struct {
    const char* name;
    bool doubleByte;
    std::string translation;
    int size;
    std::string expected;
  } cases[] = {
      {"3000 bytes into 512", false, plain, 512, plain.substr(0, 511)},
      {"3000 bytes into 1024", false, plain, 1024, plain.substr(0, 1023)},
      {"3000 bytes into 2", false, plain, 2, plain.substr(0, 1)},
      {"3000 bytes into 1", false, plain, 1, ""},
      {"exactly fits", false, plain.substr(0, 511), 512, plain.substr(0, 511)},
      {"double-byte characters into 512", true, pairs, 512, pairs.substr(0, 510)},
      {"double-byte characters into 1024", true, pairs, 1024, pairs.substr(0, 1022)},
      {"same bytes, single-byte code page", false, pairs, 512, pairs.substr(0, 511)},
      {"double-byte character would leave one byte", true, pairs, 4, "ab"},
      {"inner quotes survive the cut", false, "He said \\\"hi\\\" " + plain, 512,
       ("He said \"hi\" " + plain).substr(0, 511)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The CodePage object spans the row's load and translation, so both run under that row's
    // setting.
    CodePage codePage(c.doubleByte);
    auto section = Load(kHeader + Entry(StringKey("Hello"), c.translation) + "; next\r\n");
    EXPECT_EQ(c.expected, Translate(*section, "Hello", nullptr, TextKind::String, c.size));
  }
}

// The escape pass steps over double-byte characters: a second byte with the
// value of a backslash is no escape. A backslash written right after such a
// character (what files for a byte-wise reading did) is dropped, so those
// files read as before.
TEST(LanguageSection, EscapesStepOverDoubleByteCharacters) {
  const std::string shallow = "\xE6\x5C";  // 淺: its second byte is a backslash
  const struct {
    const char* name;
    std::string written;   // between the quotes in the file
    std::string doubleByte;  // read in code page 936
    std::string singleByte;  // read in a single-byte code page
  } cases[] = {
      {"before the closing quote", "ab" + shallow, "ab" + shallow, "ab\xE6"},
      {"before n", shallow + "n", shallow + "n", "\xE6\n"},
      {"old form then a quote", shallow + "\\\"", shallow + "\"", "\xE6\\\""},
      {"old form before the closing quote", shallow + "\\", shallow, "\xE6\\"},
      {"old form before n", shallow + "\\n", shallow + "n", "\xE6\\n"},
      {"old form then an escaped backslash", shallow + "\\\\\\", shallow + "\\",
       "\xE6\\\\"},
      {"old form then an escape", shallow + "\\\\t", shallow + "\t", "\xE6\\\t"},
      {"two characters", shallow + shallow + "x", shallow + shallow + "x", shallow + shallow + "x"},
      {"a real backslash after a character", "\xB0\xEF\\n", "\xB0\xEF\n", "\xB0\xEF\n"},
      {"a lead byte before a quote is no character", "\xB0\"x", "\xB0\"x", "\xB0\"x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row is loaded and translated once per code page setting.
    for (bool doubleByte : {true, false}) {
      CodePage codePage(doubleByte);
      auto section = Load(kHeader + Entry(StringKey("Hello"), c.written) + "; end\r\n");
      EXPECT_EQ(doubleByte ? c.doubleByte : c.singleByte, Translate(*section, "Hello"))
          << (doubleByte ? "code page 936" : "single-byte");
    }
  }
}

// A lead byte never joins a line end, a NUL or a double quote: lines stay
// where they are whatever the code page.
TEST(LanguageSection, LeadByteBeforeALineEndStaysAlone) {
  CodePage doubleByte(true);
  const std::string bytes = "***messages***\r\nx\xB0\r\n0d87a053=\"Hallo\xB0\"\n; \xB0\0tail"s;
  auto section = Load(bytes);
  EXPECT_EQ("***messages***\f\fx\xB0\f\f0d87a053=\"Hallo\xB0\"\f; \xB0", std::string(section->Text()));
  // The translation's last byte would start a character with the closing
  // quote: it is left out whole.
  EXPECT_EQ("Hallo", Translate(*section, "Hello"));
}

TEST(TranslateText, DoubleByteTextsPassUnchanged) {
  CodePage doubleByte(true);
  // Trail bytes with the values of a backslash and a double quote.
  const std::string translation = "\xB1\x5C\xB1\x22x";
  auto section = Load(kHeader + StringKey("Hello") + "=\"" + translation + "\"\r\n");
  EXPECT_EQ(translation, Translate(*section, "Hello"));
}

// Malformed sections of every kind: nothing is read or written out of bounds
// (ASan), every result is terminated within its destination.
TEST(LanguageSectionBadInput, EdgeShapes) {
  // Shapes that stress each rule. 65536 form feeds hold no line, and NULs end the section at once.
  // 70000 backslashes or quotes run past the limit. keyLines repeats a bare key per line, and
  // openEntries repeats a right-to-left entry that never closes its quote.
  const std::string formFeeds(65536, '\f');
  const std::string nuls(65536, '\0');
  const std::string backslashes(70000, '\\');
  const std::string quotes(70000, '"');
  const std::string keyLines = [] {
    std::string s;
    while (s.size() < 70000) s += "0d87a053\f";
    return s;
  }();
  const std::string openEntries = [] {
    std::string s;
    while (s.size() < 70000) s += "\n50a17ae8=\"" + std::string(300, 'R');
    return s;
  }();
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"only form feeds", formFeeds},
      {"only NUL bytes", nuls},
      {"only backslashes", backslashes},
      {"only quotes", quotes},
      {"bare keys", keyLines},
      {"open entries", openEntries},
      {"one byte", "\f"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto section = Load(c.bytes);
    EXPECT_TRUE(section->IsLoaded());
    EXPECT_LE(section->Length(), 65536);
    // Length must equal strlen, so no NUL is left inside the stored text.
    EXPECT_EQ(section->Length(),
              static_cast<int>(std::strlen(section->Text())));
    // The results are ignored. The Translate helper fails the test on a write past the destination
    // or a missing terminator.
    for (int size : {1, 2, 16, 512, 1024}) {
      Translate(*section, "Hello", nullptr, TextKind::String, size);
      Translate(*section, "LTR", "LTR", TextKind::Dialog, size);
    }
    section->AsksRightToLeft();
  }
}

// Form feeds are line ends, so 65536 of them start no line, and even a key made of form feeds is
// not found.
TEST(LanguageSectionBadInput, OnlyFormFeedsHoldNoLines) {
  auto section = Load(std::string(65536, '\f'));
  EXPECT_EQ(65536, section->Length());
  EXPECT_EQ(-1, section->FindEntry("\f\f\f\f\f\f\f\f"));
  EXPECT_EQ("Hello", Translate(*section, "Hello"));
}

TEST(LanguageSectionBadInput, RandomBytes) {
  // The fixed seed makes every round the same on each run.
  std::mt19937 random(4242u);
  // Bytes that matter to the parser, mixed with arbitrary ones.
  const std::string interesting = "\\\"=\r\n\f\t0123456789abcdef0d87a05350a17ae8nrt";
  const std::vector<std::string> keys = {StringKey("Hello"), Key('$', "LTR", "LTR"),
                                         StringKey("")};
  for (int round = 0; round < 120; ++round) {
    SCOPED_TRACE(round);
    // About one round in three may run past the 65536-byte limit.
    const size_t length = random() % 3 == 0 ? random() % 70000 : random() % 600;
    std::string bytes;
    while (bytes.size() < length) {
      // Of 16 draws, 6 add an arbitrary byte, 8 a byte the parser treats specially, and 2 the open
      // start of a known entry.
      const unsigned r = random() % 16;
      if (r < 6) bytes += static_cast<char>(random());
      else if (r < 14) bytes += interesting[random() % interesting.size()];
      else bytes += keys[random() % keys.size()] + "=\"";
    }
    auto section = Load(bytes);
    ASSERT_EQ(section->Length(), static_cast<int>(std::strlen(section->Text())));
    for (int size : {1, 3, 64, 512}) {
      Translate(*section, "Hello", nullptr, TextKind::String, size);
      Translate(*section, "", nullptr, TextKind::String, size);
      Translate(*section, "LTR", "LTR", TextKind::Dialog, size);
    }
    // Entry lines past line 0, looked for here line by line: the binary
    // search must find a line with the same key, and only ever a line start.
    const char* text = section->Text();
    const int sectionLength = section->Length();
    for (const auto& key : keys) {
      SCOPED_TRACE(key);
      bool present = false;
      for (int k = 1; k + 10 <= sectionLength && !present; ++k) {
        present = text[k - 1] == '\f' && std::strncmp(text + k, key.c_str(), 8) == 0 &&
                  text[k + 8] == '=' && text[k + 9] == '"';
      }
      const int found = section->FindEntry(key.c_str());
      if (present) {
        EXPECT_GE(found, 0);
      }
      if (found >= 0) {
        EXPECT_EQ(0, std::strncmp(text + found, key.c_str(), 8));
        EXPECT_TRUE(found > 0 && text[found - 1] == '\f');
        EXPECT_NE('\f', text[found]);
      }
    }
  }
}

}  // namespace
