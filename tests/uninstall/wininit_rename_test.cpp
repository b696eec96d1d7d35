// Adding NUL=<name> lines to the [Rename] section of wininit.ini.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "uninstall/wininit_rename.h"

namespace {

// Copies `before` into a buffer of `capacity` bytes plus four '#' guard bytes and lets
// AddRenameEntry grow it in place. The guards must survive, so nothing is written past `capacity`.
// A refusal must leave the old text and length as they were and yields "refused". A success must
// end the text with a terminator at the new length. `before` has to fit in the buffer for the copy
// to stay in range.
std::string Add(const std::string& before, const char* value, int capacity = 4096) {
  std::vector<char> text(capacity + 4, '#');
  std::copy(before.begin(), before.end(), text.begin());
  text[before.size()] = '\0';
  int length = static_cast<int>(before.size());
  const bool added = AddRenameEntry(text.data(), &length, capacity, value);
  EXPECT_EQ(std::string(4, '#'), std::string(text.data() + capacity, 4)) << "past the buffer";
  if (!added) {
    EXPECT_EQ(before, std::string(text.data(), length));
    return "refused";
  }
  EXPECT_EQ('\0', text[length]);
  return std::string(text.data(), length);
}

TEST(AddRenameEntry, KeepsEveryLineAndAddsOne) {
  struct Case {
    const char* name;
    std::string before;
    std::string after;
  };
  // The entry goes at the end of the [Rename] section, after its blank lines and before the next
  // header. The header is matched without regard to case and with blanks around it, but [Renamed]
  // does not count. A missing section is appended at the end. A last line without a line end gets
  // "\r\n" before anything is added.
  const Case cases[] = {
      {"no file yet", "", "[Rename]\r\nNUL=C:\\A.TMP\r\n"},
      {"other program's entry kept",
       "[Rename]\r\nNUL=C:\\OTHER\\X.TMP\r\n",
       "[Rename]\r\nNUL=C:\\OTHER\\X.TMP\r\nNUL=C:\\A.TMP\r\n"},
      {"section before another",
       "[rename]\r\nNUL=C:\\X\r\n\r\n[Other]\r\nk=v\r\n",
       "[rename]\r\nNUL=C:\\X\r\n\r\nNUL=C:\\A.TMP\r\n[Other]\r\nk=v\r\n"},
      {"section after another",
       "[Other]\r\nNUL=keep\r\n[Rename]\r\nC:\\NEW=C:\\OLD\r\n",
       "[Other]\r\nNUL=keep\r\n[Rename]\r\nC:\\NEW=C:\\OLD\r\nNUL=C:\\A.TMP\r\n"},
      {"no section", "[Other]\r\nk=v\r\n", "[Other]\r\nk=v\r\n[Rename]\r\nNUL=C:\\A.TMP\r\n"},
      {"no line end at the end", "[Rename]\r\nNUL=C:\\X",
       "[Rename]\r\nNUL=C:\\X\r\nNUL=C:\\A.TMP\r\n"},
      {"no line end, other section", "[Other]\nk=v",
       "[Other]\nk=v\r\n[Rename]\r\nNUL=C:\\A.TMP\r\n"},
      {"header with blanks", "  [Rename]  \r\n[X]\r\n",
       "  [Rename]  \r\nNUL=C:\\A.TMP\r\n[X]\r\n"},
      {"look-alike header is not the section", "[Renamed]\r\n",
       "[Renamed]\r\n[Rename]\r\nNUL=C:\\A.TMP\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.after, Add(c.before, "C:\\A.TMP"));
  }
}

// Each run appends after the entries of the runs before it, still ahead of [Boot].
TEST(AddRenameEntry, SeveralRunsKeepEveryEntryInOrder) {
  std::string text = "[Rename]\r\nNUL=C:\\OTHER.TMP\r\n[Boot]\r\n";
  for (const char* value : {"C:\\K\\A.TMP", "C:\\K\\B.TMP", "C:\\K\\C.TMP"}) text = Add(text, value);
  EXPECT_EQ(
      "[Rename]\r\nNUL=C:\\OTHER.TMP\r\nNUL=C:\\K\\A.TMP\r\nNUL=C:\\K\\B.TMP\r\nNUL=C:\\K\\C.TMP\r\n"
      "[Boot]\r\n",
      text);
}

// 20 bytes of text plus the 14-byte line make 34, and one more for the terminator gives exact =
// 35. At 34 the call is refused. An empty file needs a whole new section, which is far more than 5
// bytes.
TEST(AddRenameEntry, RefusesWhatDoesNotFit) {
  const std::string before = "[Rename]\r\nNUL=C:\\X\r\n";  // 20 bytes
  const std::string line = "NUL=C:\\A.TMP\r\n";           // 14 bytes
  const int exact = static_cast<int>(before.size() + line.size()) + 1;
  EXPECT_EQ(before + line, Add(before, "C:\\A.TMP", exact));
  EXPECT_EQ("refused", Add(before, "C:\\A.TMP", exact - 1));
  EXPECT_EQ("refused", Add("", "C:\\A.TMP", 5));
}

}  // namespace

namespace {

// A file in memory on a nearly full disk: writing over its bytes always
// works, but only `budget` bytes more than it holds can be added; a write
// stops short at that.
class ShortFile final : public RewriteTarget {
 public:
  ShortFile(const std::string& bytes, int budget) : bytes_(bytes), budget_(budget) {}
  // Bytes up to the current size can always be overwritten; beyond it only `budget_` more fit.
  // Example: size 10, offset 8, budget 3 gives room 5. A 7-byte write then stores 5 bytes, grows
  // the file by 3, leaves a budget of 0 and returns false, keeping the partial bytes.
  bool WriteAt(int offset, const char* bytes, int count) override {
    const int room = static_cast<int>(bytes_.size()) - offset + budget_;
    const int written = std::max(0, std::min(count, room));
    const int grown = std::max(0, offset + written - static_cast<int>(bytes_.size()));
    budget_ -= grown;
    bytes_.resize(bytes_.size() + grown);
    bytes_.replace(offset, written, bytes, written);
    return written == count;
  }
  // Shortening gives the cut bytes back to the budget; asking for a length past the end fails.
  bool EndAt(int length) override {
    if (length > static_cast<int>(bytes_.size())) return false;
    budget_ += static_cast<int>(bytes_.size()) - length;
    bytes_.resize(length);
    return true;
  }
  const std::string& Bytes() const { return bytes_; }

 private:
  std::string bytes_;
  int budget_;
};

// The added line is 14 bytes, so a budget of 14 must succeed and 13 must fail. Every failing row
// must leave exactly the old bytes in the file.
TEST(RewriteWhole, TheNewTextWholeOrTheOldOneNeverAMix) {
  const std::string before = "[Rename]\r\nNUL=C:\\OTHER\\X.TMP\r\n\r\n[Other]\r\nk=v\r\n";
  const std::string after =
      "[Rename]\r\nNUL=C:\\OTHER\\X.TMP\r\n\r\nNUL=C:\\A.TMP\r\n[Other]\r\nk=v\r\n";
  struct Case {
    const char* name;
    int budget;  // bytes the disk takes beyond the old text
    bool written;
  };
  const Case cases[] = {
      {"room for all of it", 1000, true},
      {"room for one byte", 1, false},
      {"room for all but the last byte", static_cast<int>(after.size() - before.size()) - 1, false},
      {"room for exactly the new line", static_cast<int>(after.size() - before.size()), true},
      {"no room", 0, false},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    ShortFile file(before, row.budget);
    const bool written = RewriteWhole(file, before.data(), static_cast<int>(before.size()),
                                      after.data(), static_cast<int>(after.size()));
    EXPECT_EQ(row.written, written);
    EXPECT_EQ(row.written ? after : before, file.Bytes());
  }
}

}  // namespace
