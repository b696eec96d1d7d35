// One-argument formatting of message texts that translations may supply.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/format.h"
#include "support/text.h"

namespace {

struct FormatCase {
  const char* name;
  const char* format;
  const char* expected;  // with the argument "P" and the fallback "own %s"
};

// The rows show when the translated format is used: only when its one conversion is a single %s,
// with %% passing as a literal percent. Two %s, a %n, a %d, no %s at all, a lone % at the end or a
// width all fall back to "own %s", which gives "own P". Every row still returns true, because some
// text was always produced.
TEST(FormatOneString, SubstitutesExactlyOneString) {
  const FormatCase cases[] = {
      {"plain", "delete %s by hand", "delete P by hand"},
      {"percent kept", "100%% sure: %s", "100% sure: P"},
      {"only argument", "%s", "P"},
      {"two strings", "%s%s", "own P"},
      {"write conversion", "%n %s", "own P"},
      {"number", "%d %s", "own P"},
      {"no string", "nothing here", "own P"},
      {"lone percent at end", "%s %", "own P"},
      {"width", "%10s", "own P"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    char out[64];
    // Filling with 'G' means no zero byte is already in place, so STREQ only passes if the call
    // wrote its own terminator.
    std::memset(out, 'G', sizeof(out));
    EXPECT_TRUE(FormatOneString(out, sizeof(out), c.format, "own %s", "P"));
    EXPECT_STREQ(c.expected, out);
  }
}

// When the fallback "%n" is refused as well, the argument is written alone and the call still
// returns true.
TEST(FormatOneString, UnusableFallbackGivesTheArgumentAlone) {
  char out[16];
  EXPECT_TRUE(FormatOneString(out, sizeof(out), "%x", "%n", "path"));
  EXPECT_STREQ("path", out);
}

// The call is given 8 of the 12 bytes, so out[8] shows any overrun. The 8 bytes hold "ab pppp",
// which is seven characters and a terminator. The call returns false because the text was cut.
TEST(FormatOneString, CutsAtTheBufferNeverPastIt) {
  char out[12];
  std::memset(out, 'G', sizeof(out));
  const std::string longPath(300, 'p');
  EXPECT_FALSE(FormatOneString(out, 8, "ab %s cd", "own %s", longPath.c_str()));
  EXPECT_STREQ("ab pppp", out);
  EXPECT_EQ('G', out[8]);
}

// The uninstall entry's InstallDate: always eight digits or nothing, never
// a byte past the buffer.
TEST(FormatDate, EightDigitsOrNothing) {
  struct Case {
    const char* name;
    unsigned year, month, day;
    int size;
    const char* expected;  // "" when refused
  };
  // A row succeeds only with month 1..12, day 1..31, a year of at most four digits padded with
  // zeros (999 gives "0999"), and a size of at least 9: eight digits and a terminator. Size 8 is
  // refused even though the digits alone would fit.
  const Case cases[] = {
      {"an ordinary day", 2026, 12, 14, 9, "20261214"},
      {"leading zeros in month and day", 2027, 1, 5, 9, "20270105"},
      {"a year of fewer digits", 999, 7, 31, 9, "09990731"},
      {"the last year of four digits", 9999, 12, 31, 9, "99991231"},
      {"a larger buffer", 2026, 2, 28, 32, "20260228"},
      {"a year of five digits", 10000, 1, 1, 16, ""},
      {"the largest year the system knows", 30827, 12, 31, 16, ""},
      {"month 0", 2026, 0, 1, 9, ""},
      {"month 13", 2026, 13, 1, 9, ""},
      {"day 0", 2026, 1, 0, 9, ""},
      {"day 32", 2026, 1, 32, 9, ""},
      {"a buffer one short", 2026, 12, 14, 8, ""},
      {"a buffer of one byte", 2026, 12, 14, 1, ""},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    char out[40];
    std::memset(out, 'G', sizeof(out));
    // The expected result comes from the row itself: a non-empty expected text means true.
    EXPECT_EQ(row.expected[0] != '\0', FormatDate(row.year, row.month, row.day, out, row.size));
    // A refusal still leaves the empty string, so out[0] is zero even when the size is 1.
    EXPECT_STREQ(row.expected, out);
    // Every byte from the given size to the end of the 40-byte array must still be 'G'.
    for (size_t i = static_cast<size_t>(row.size); i < sizeof(out); ++i) {
      EXPECT_EQ('G', out[i]) << "byte " << i << " written past the buffer";
    }
  }
}

TEST(FormatDate, NoBufferIsLeftAlone) {
  char out = 'G';
  // With size 0 not even a terminator may be written, so the single char keeps its 'G'.
  EXPECT_FALSE(FormatDate(2026, 12, 14, &out, 0));
  EXPECT_EQ('G', out);
}

}  // namespace
