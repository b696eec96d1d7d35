// The installation's place as the program reads it once: its own path, its
// folder, whether the jobs may work there, and files beside it whole or
// refused, never cut.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "common/wine_helpers.h"
#include "support/installation_place.h"

using namespace testing_support;

namespace {

// GetModuleFileNameA returns the count of characters copied, without the terminator, so the string
// is built from exactly that many bytes.
std::string OwnPath() {
  char path[MAX_PATH * 4];
  const DWORD got = GetModuleFileNameA(nullptr, path, sizeof(path));
  return std::string(path, got);
}

TEST(InstallationPlace, TheRunningProgramsOwn) {
  InstallationPlace place;
  std::memset(&place, 'x', sizeof(place));
  ReadInstallationPlace(place);
  const std::string own = OwnPath();
  // The test binary's own path must come back usable: folder is everything before its last
  // backslash, and shown equals program.
  EXPECT_EQ(PlaceStanding::kUsable, place.standing);
  EXPECT_EQ(own, place.program);
  EXPECT_EQ(own.substr(0, own.rfind('\\')), place.folder);
  EXPECT_EQ(own, place.shown);
}

TEST(InstallationPlace, WhereTheJobsMayWork) {
  // longest is sized so that "C:\\d\\" plus longest is exactly config::kLongestSystemPath
  // characters; one more "a" crosses the limit.
  const std::string longest(config::kLongestSystemPath - std::strlen("C:\\d\\"), 'a');
  struct Case {
    const char* name;
    std::string program;
    PlaceStanding standing;
    std::string folder;
  };
  // A folder or a share's folder is usable. A drive root, a share root, a bare name and the empty
  // path are not. folder is still filled in when the place is refused: a drive root keeps its
  // backslash ("C:\\"), but a share root has none.
  const Case cases[] = {
      {"a folder", "C:\\Kelvox\\uninstall.exe", PlaceStanding::kUsable, "C:\\Kelvox"},
      {"a share's folder", "\\\\server\\share\\Kelvox\\uninstall.exe", PlaceStanding::kUsable,
       "\\\\server\\share\\Kelvox"},
      {"the system's longest", "C:\\d\\" + longest, PlaceStanding::kUsable, "C:\\d"},
      {"one past it", "C:\\d\\" + longest + "a", PlaceStanding::kUnusable, "C:\\d"},
      {"a drive root", "C:\\uninstall.exe", PlaceStanding::kUnusable, "C:\\"},
      {"a share's root", "\\\\server\\share\\uninstall.exe", PlaceStanding::kUnusable,
       "\\\\server\\share"},
      {"no folder", "uninstall.exe", PlaceStanding::kUnusable, ""},
      {"nothing", "", PlaceStanding::kUnusable, ""},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const InstallationPlace place = PlaceAt(row.program);
    EXPECT_EQ(row.standing, place.standing);
    EXPECT_EQ(row.program, place.program);
    EXPECT_EQ(row.folder, place.folder);
    EXPECT_EQ(row.program, place.shown) << "a refusal names the place as it is";
  }
}

TEST(InstallationPlace, SiblingsWholeOrRefusedNeverCut) {
  InstallationPlace place;
  ReadInstallationPlace(place);
  const std::string own = OwnPath();
  const std::string sibling = own.substr(0, own.rfind('\\')) + "\\kvxlng.dll";
  const int exact = static_cast<int>(sibling.size()) + 1;
  // The sizes probe around exact, which is the sibling's length plus its terminator: ten more,
  // exact, one short, and the small sizes 8 and 1.
  for (const int size : {exact + 10, exact, exact - 1, 8, 1}) {
    SCOPED_TRACE(size);
    char out[2048];
    std::memset(out, 'x', sizeof(out));
    const bool whole = place.Sibling("kvxlng.dll", out, size);
    EXPECT_EQ(size >= exact, whole);
    // A refused sibling leaves the empty string, never a cut path.
    EXPECT_STREQ(whole ? sibling.c_str() : "", out);
    // out[size] is the first byte past the room the call was given.
    EXPECT_EQ('x', out[size]) << "nothing written past the buffer";
  }
  // Without a program there is no folder to look in: never the current one.
  char out[64] = "x";
  // An empty program path gives no folder, so Sibling refuses and clears out instead of resolving
  // against the current directory.
  EXPECT_FALSE(PlaceAt("").Sibling("kvxlng.dll", out, sizeof(out)));
  EXPECT_STREQ("", out);
}

}  // namespace
