// The extension groups, the class-name test and the new-file templates.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "shell/associations_groups.h"
#include "support/config.h"

namespace {

using namespace associations;

// Walks a group text with NextExtension until it returns null, collecting each extension; the
// buffer is one byte longer than the limit and filled with 'G' so that a write past kExtensionSize
// shows up, and the cap of eleven ends the loop should the rest never become null.
std::vector<std::string> Split(const char* group) {
  std::vector<std::string> out;
  const char* rest = group;
  while (rest != nullptr) {
    char extension[config::kExtensionSize + 1];
    std::memset(extension, 'G', sizeof(extension));
    rest = NextExtension(rest, extension, config::kExtensionSize);
    EXPECT_EQ('G', extension[config::kExtensionSize]);
    out.push_back(extension);
    if (out.size() > 10) break;
  }
  return out;
}

TEST(ExtensionGroups, SplitIntoSingleExtensionsInOrder) {
  struct Case {
    int group;
    std::vector<std::string> extensions;
  };
  const Case cases[] = {
      {0, {".kvx"}},
      {1, {".zip"}},
      {4, {".lzh", ".lha"}},
      {6, {".7z"}},
      {8, {".gz", ".tgz"}},
      {9, {".uue", ".xxe", ".uu"}},
      {10, {".bz2", ".tbz2", ".bz", ".tbz"}},
      {13, {".z", ".taz"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(kGroupTexts[c.group]);
    // A group text is its extensions joined, each with its own dot; group 10, ".bz2.tbz2.bz.tbz",
    // splits into four.
    EXPECT_EQ(c.extensions, Split(kGroupTexts[c.group]));
  }
  const char* const expected[kGroupCount] = {
      ".kvx", ".zip", ".cab", ".arj", ".lzh.lha", ".ace", ".7z", ".tar",
      ".gz.tgz", ".uue.xxe.uu", ".bz2.tbz2.bz.tbz", ".jar", ".iso", ".z.taz"};
  // Checks every entry of kGroupTexts in order, printing the index on a mismatch.
  for (int i = 0; i < kGroupCount; ++i) EXPECT_STREQ(expected[i], kGroupTexts[i]) << i;
}

TEST(ExtensionGroups, ATextLongerThanTheBufferIsCutSafely) {
  const std::string text = "." + std::string(80, 'x') + ".y";
  char extension[16];
  std::memset(extension, 'G', sizeof(extension));
  // With a limit of 10 the 81-character extension is cut to nine characters plus the terminator,
  // so extension[10] keeps its 'G', and the rest still starts at ".y": the cut loses none of the
  // next extension.
  const char* rest = NextExtension(text.c_str(), extension, 10);
  EXPECT_EQ(std::string(".xxxxxxxx"), extension);
  EXPECT_EQ('G', extension[10]);
  ASSERT_NE(nullptr, rest);
  EXPECT_STREQ(".y", rest);
}

TEST(ProductClassName, IgnoresTheCaseOfAsciiLettersOnly) {
  struct Case {
    const char* text;
    bool product;
  };
  // Only the product name, alone or followed by ".zip", matches, in any mix of ASCII case; other
  // suffixes, a trailing space, a shorter name, the empty text and a byte outside ASCII in place
  // of a letter do not.
  const Case cases[] = {
      {"Kelvox", true},      {"KELVOX", true},          {"kelvox.zip", true},
      {"Kelvox.ZIP", true},  {"kElVoX.ZiP", true},      {"Kelvox.REV", false},
      {"Kelvox ", false},    {"Kelvo", false},          {"", false},
      {"Kelvox.ZIPx", false}, {"WinOther.zip", false},  {"K\xC9LVOX", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.product, IsProductClassName(c.text));
  }
}

TEST(VolumeExtensions, HaveTwoDigits) {
  char out[6];
  std::memset(out, 'G', sizeof(out));
  // The number is written with two zero-padded digits, so 7 gives ".k07"; the five bytes of ".k00"
  // and its terminator leave out[5] untouched.
  FormatVolumeExtension(0, out);
  EXPECT_STREQ(".k00", out);
  EXPECT_EQ('G', out[5]);
  FormatVolumeExtension(7, out);
  EXPECT_STREQ(".k07", out);
  FormatVolumeExtension(29, out);
  EXPECT_STREQ(".k29", out);
  FormatVolumeExtension(99, out);
  EXPECT_STREQ(".k99", out);
}

TEST(NewFileTemplates, ExactBytesAndNothingPastTheBuffer) {
  const unsigned char own[kOwnTemplateSize] = {0x4B, 0x76, 0x78, 0x21, 0x1A, 0x07, 0x00,
                                               0xCF, 0x90, 0x73, 0x00, 0x00, 0x0D, 0x00,
                                               0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  const unsigned char zip[kZipTemplateSize] = {0x50, 0x4B, 0x05, 0x06};
  struct Case {
    const char* name;
    bool ownFormat;
    const unsigned char* expected;
    int count;
  };
  const Case cases[] = {{"own format", true, own, kOwnTemplateSize},
                        {"zip", false, zip, kZipTemplateSize}};
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    // One byte more than the largest template, filled with 0xAA, so that a write past the asked
    // count is seen.
    unsigned char out[kLargestTemplateSize + 1];
    std::memset(out, 0xAA, sizeof(out));
    // Given exactly its size, TemplateBytes returns the count of bytes written.
    ASSERT_EQ(row.count, TemplateBytes(row.ownFormat, out, row.count));
    EXPECT_EQ(0, std::memcmp(row.expected, out, static_cast<size_t>(row.count)));
    EXPECT_EQ(0xAA, out[row.count]) << "guard byte";
    // One byte short: refused, nothing written.
    std::memset(out, 0xAA, sizeof(out));
    // One byte short: it returns 0 and out[0] keeps its fill, so no partial template is written.
    EXPECT_EQ(0, TemplateBytes(row.ownFormat, out, row.count - 1));
    EXPECT_EQ(0xAA, out[0]);
  }
}

}  // namespace
