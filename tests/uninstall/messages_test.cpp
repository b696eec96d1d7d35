// The /warning text the uninstall job composes from localised strings.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/code_page.h"
#include "uninstall/messages.h"

namespace {

// Each length is checked both for the bytes written within the 512 allowed and for the bytes past
// them.
TEST(ComposeHandDeletionText, FitsFiveHundredTwelveBytesWhateverThePath) {
  const size_t lengths[] = {0, 10, 480, 511, 512, 1023, 5000};
  for (size_t length : lengths) {
    SCOPED_TRACE(length);
    const std::string path = "C:\\" + std::string(length, 'x');
    char out[512 + 8];
    // The 8 bytes past the 512 given are filled with 'G', so any write beyond the limit shows up
    // as a changed byte in the loop that follows.
    std::memset(out, 'G', sizeof(out));
    ComposeHandDeletionText(out, 512, "done", "delete %s", "own %s", path.c_str());
    const size_t used = std::strlen(out);
    EXPECT_LT(used, 512u);
    for (size_t i = 512; i < sizeof(out); ++i) EXPECT_EQ('G', out[i]);
    const std::string expected = "done\ndelete " + path;
    // However the text is cut, it must be a prefix of the full text; for a path of 5000 characters
    // only the first used bytes of "done\ndelete C:\xx…" remain.
    EXPECT_EQ(expected.substr(0, used), std::string(out));
  }
}

TEST(ComposeHandDeletionText, HostileTranslationFallsBackToOwnText) {
  char out[512];
  // A translation holding %n and more %s than there are arguments is refused, and "own %s" is used
  // in its place.
  ComposeHandDeletionText(out, sizeof(out), "done", "%s%n%s", "own %s", "C:\\k\\uninstall.exe");
  EXPECT_STREQ("done\nown C:\\k\\uninstall.exe", out);
}

TEST(ComposeHandDeletionText, DoubleByteCharacterNeverSplitAtTheCut) {
  CodePage doubleByte(true);
  char out[16];
  // "done\n" (5) + "\xC4\xE3" pairs: 10 bytes of text fit; the 11th would split a pair.
  ComposeHandDeletionText(out, 11, "done", "%s", "%s", "\xC4\xE3\xC4\xE3\xC4\xE3");
  // Only 9 bytes of text are kept, one fewer than could fit, because the third pair would lose its
  // trail byte and is dropped whole.
  EXPECT_STREQ("done\n\xC4\xE3\xC4\xE3", out);
}

}  // namespace
