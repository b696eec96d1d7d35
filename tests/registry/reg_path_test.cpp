// Mapping of key paths onto the product settings key.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "registry/reg_path.h"
#include "support/config.h"

namespace {

// One table row: the root and path given to MakeRegPath, whether it must accept them, and the key
// it must write; expected is unused when the path is refused.
struct PathCase {
  const char* name;
  RegRootKind root;
  std::string path;
  bool accepted;
  std::string expected;
};

TEST(MakeRegPath, MapsOntoTheProductKeyOnlyUnderTheCurrentUser) {
  // With config::kRegPathSize as capacity, 236 characters are accepted and 237 refused under
  // either root; "\\" + long236 is refused too, so the limit applies to the path as passed, before
  // its backslash is taken off.
  const std::string long236(236, 'a');
  const std::string long237(237, 'a');
  const PathCase cases[] = {
      {"empty path is the product key", RegRootKind::CurrentUser, "", true, "Software\\Kelvox"},
      {"relative path", RegRootKind::CurrentUser, "Setup\\Links", true,
       "Software\\Kelvox\\Setup\\Links"},
      {"leading backslash addresses the root", RegRootKind::CurrentUser,
       "\\Software\\Wine\\X", true, "Software\\Wine\\X"},
      {"only one backslash is taken off", RegRootKind::CurrentUser, "\\\\Odd", true, "\\Odd"},
      {"lone backslash is the root itself", RegRootKind::CurrentUser, "\\", true, ""},
      {"other roots take the path unchanged", RegRootKind::Other, ".zip", true, ".zip"},
      {"other roots keep a leading backslash", RegRootKind::Other, "\\.zip", true, "\\.zip"},
      {"other roots keep the empty path", RegRootKind::Other, "", true, ""},
      {"236 characters under the user", RegRootKind::CurrentUser, long236, true,
       "Software\\Kelvox\\" + long236},
      {"236 characters elsewhere", RegRootKind::Other, long236, true, long236},
      {"237 characters under the user", RegRootKind::CurrentUser, long237, false, ""},
      {"237 characters elsewhere", RegRootKind::Other, long237, false, ""},
      {"237 characters with a backslash", RegRootKind::CurrentUser, "\\" + long236, false, ""},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The byte past the capacity is a guard. Filling everything with 'G' shows both whether a
    // refused call wrote anything and whether any call wrote past the capacity.
    char out[config::kRegPathSize + 1];
    std::memset(out, 'G', sizeof(out));
    EXPECT_EQ(c.accepted, MakeRegPath(c.root, c.path.c_str(), out, config::kRegPathSize));
    if (c.accepted) {
      EXPECT_EQ(c.expected, std::string(out));
    } else {
      EXPECT_EQ('G', out[0]) << "a refused path leaves the output unwritten";
    }
    EXPECT_EQ('G', out[config::kRegPathSize]) << "guard byte after the buffer";
  }
}

// With a capacity of 64, a 44-character path is accepted and 45 refused even under another root,
// where nothing is prefixed. The limit is the capacity less 20 for either root. A capacity of
// config::kRegPathSpare refuses even the empty path, and a null path is refused.
TEST(MakeRegPath, TheLimitFollowsTheCapacity) {
  char out[64];
  std::memset(out, 'G', sizeof(out));
  const std::string fits(44, 'b');
  EXPECT_TRUE(MakeRegPath(RegRootKind::CurrentUser, fits.c_str(), out, sizeof(out)));
  EXPECT_EQ("Software\\Kelvox\\" + fits, std::string(out));
  EXPECT_FALSE(MakeRegPath(RegRootKind::Other, (fits + "b").c_str(), out, sizeof(out)));
  EXPECT_FALSE(MakeRegPath(RegRootKind::Other, "", out, config::kRegPathSpare));
  EXPECT_FALSE(MakeRegPath(RegRootKind::Other, nullptr, out, sizeof(out)));
}

}  // namespace

namespace {

TEST(ComposeRegKey, WholeOrNothingNeverCut) {
  struct Case {
    const char* name;
    std::string first, second, third;
    int size;
    bool fits;
  };
  const std::string long20(20, 'k');
  // size counts the terminator. For example, 20 + 1 + 1 characters fit in 23 bytes, but 20 + 1 + 2
  // do not. A refused call leaves an empty string rather than a cut key.
  const Case cases[] = {
      {"one part", "Kelvox", "", "", 16, true},
      {"three parts", "CLSID\\", "{id}", "\\InProcServer32", 64, true},
      {"exactly fills the buffer", long20, "\\", "x", 23, true},
      {"one byte too long", long20, "\\", "xy", 23, false},
      {"the first part alone too long", long20, "", "", 20, false},
      {"the last part too long", "a", "b", long20, 10, false},
      {"all empty", "", "", "", 1, true},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    char out[64];
    std::memset(out, '#', sizeof(out));
    const bool fits = ComposeRegKey(out, row.size, row.first.c_str(), row.second.c_str(),
                                    row.third.c_str());
    EXPECT_EQ(row.fits, fits);
    EXPECT_EQ(row.fits ? row.first + row.second + row.third : std::string(), std::string(out));
    // Nothing written past the buffer the caller named.
    if (row.size < static_cast<int>(sizeof(out))) {
      EXPECT_EQ('#', out[row.size]);
    }
  }
}

}  // namespace
