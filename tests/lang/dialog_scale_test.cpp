// Scale entries of dialogs and the layout arithmetic, with hostile entries.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "lang/dialog_scale.h"
#include "support/config.h"

namespace {

// The rows show how entries are read. An entry without an asterisk, or one that reads as 100*100,
// leaves scaled false. Otherwise the numbers are split at the first asterisk only and read like
// atol: leading blanks and a sign are skipped, reading stops at the first non-digit, and an empty
// or non-numeric side gives 0. Results outside int32_t are held at its bounds.
TEST(DialogScaleEntry, ReadAsAtolReadsHeldAtTheBounds) {
  struct Case {
    const char* entry;
    int32_t width;
    int32_t height;
    bool scaled;
  };
  const Case cases[] = {
      {"", 100, 100, false},
      {"120", 100, 100, false},  // no asterisk: nothing is scaled
      {"100*100", 100, 100, false},
      {"120*110", 120, 110, true},
      {"*110", 0, 110, true},
      {"120*", 120, 0, true},
      {" \t+120x*  -7y", 120, -7, true},
      {"1*2*3", 1, 2, true},
      {"abc*def", 0, 0, true},
      {"99999999999999999999*-99999999999999999999", INT32_MAX, INT32_MIN, true},
      {"2147483647*2147483648", INT32_MAX, INT32_MAX, true},
      {"-2147483648*100", INT32_MIN, 100, true},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.entry);
    const DialogScale scale = ParseDialogScale(row.entry);
    EXPECT_EQ(row.width, scale.widthPercent);
    EXPECT_EQ(row.height, scale.heightPercent);
    EXPECT_EQ(row.scaled, scale.scaled);
  }
}

// Rows trace the arithmetic: 76 at 120 percent is 91.2, truncated to 91, and -7 at 110 percent is
// -7.7, truncated toward zero to -7. ScaleSize turns each negative result in these rows into 0. A
// huge value or percent is clamped to plus or minus the window coordinate limit instead of
// wrapping.
TEST(DialogScaleArithmetic, TruncatesTowardZeroAndNeverOverflows) {
  // Bound that the huge rows expect results to be clamped to.
  const int limit = config::kWindowCoordinateLimit;
  struct Case {
    const char* name;
    int value;
    int32_t percent;
    int coordinate;
    int size;
  };
  // Each row checks both functions on the same value and percent. Only the two outputs differ, in
  // how negative results are handled.
  const Case cases[] = {
      {"plain", 76, 120, 91, 91},
      {"negative truncates toward zero", -7, 110, -7, 0},
      {"zero percent", 200, 0, 0, 0},
      {"negative percent", 50, -50, -25, 0},
      {"huge percent", 200, INT32_MAX, limit, limit},
      {"huge negative percent", 200, INT32_MIN, -limit, 0},
      {"huge value", INT_MAX, 120, limit, limit},
      {"huge negative value", INT_MIN, 120, -limit, 0},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.coordinate, ScaleCoordinate(row.value, row.percent));
    EXPECT_EQ(row.size, ScaleSize(row.value, row.percent));
  }
}

// A dialog whose window rectangle is 100,50-308,181 with a client area of
// 200 x 100 and a dialog frame of 3, scaled by 120*110.
TEST(DialogScaleArithmetic, WorkedExample) {
  const ScaleRect window = {100, 50, 308, 181};
  const ScaleRect client = {0, 0, 200, 100};
  const DialogScale scale = ParseDialogScale("120*110");
  const DialogFrame frame = MeasureDialogFrame(window, client, 3);
  EXPECT_EQ(9, frame.nonClientWidth);
  EXPECT_EQ(32, frame.nonClientHeight);

  // The expected values fit the client area scaled by the percentages plus the non-client sizes:
  // 200*120/100 + 9 = 249 wide and 100*110/100 + 32 = 142 high.
  const Placement size = ScaledDialogSize(client, frame, scale);
  EXPECT_EQ(249, size.width);
  EXPECT_EQ(142, size.height);

  const Placement child = ScaledChildPlacement({110, 90, 185, 113}, window, frame, scale, 0);
  EXPECT_EQ(7, child.x);
  EXPECT_EQ(12, child.y);
  EXPECT_EQ(91, child.width);
  EXPECT_EQ(26, child.height);

  // A drop-down combo box gains its list's height, scaled the same way.
  const Placement combo = ScaledChildPlacement({110, 90, 185, 113}, window, frame, scale, 100);
  // The list height of 100 at 110 percent is 110, added to the child's scaled height of 26.
  EXPECT_EQ(26 + 110, combo.height);
}

// Extreme and empty scales, a child spanning the whole int range, an inverted child and a list
// height of INT_MAX must all still give sizes from 0 to the limit and positions within plus or
// minus the limit.
TEST(DialogScaleArithmetic, HostileScalesGiveBoundedPlacements) {
  const ScaleRect window = {100, 50, 308, 181};
  const ScaleRect client = {0, 0, 200, 100};
  const DialogFrame frame = MeasureDialogFrame(window, client, 3);
  const ScaleRect children[] = {{110, 90, 185, 113}, {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
                                {INT_MAX, INT_MAX, INT_MIN, INT_MIN}};
  for (const char* entry : {"2147483647*2147483647", "-2147483648*-2147483648", "*", "0*0",
                            "-5*-5", "99999999999999*1"}) {
    SCOPED_TRACE(entry);
    const DialogScale scale = ParseDialogScale(entry);
    const Placement size = ScaledDialogSize(client, frame, scale);
    EXPECT_GE(size.width, 0);
    EXPECT_LE(size.width, config::kWindowCoordinateLimit);
    EXPECT_GE(size.height, 0);
    EXPECT_LE(size.height, config::kWindowCoordinateLimit);
    for (const ScaleRect& r : children) {
      const Placement place = ScaledChildPlacement(r, window, frame, scale, INT_MAX);
      EXPECT_LE(place.x, config::kWindowCoordinateLimit);
      EXPECT_GE(place.x, -config::kWindowCoordinateLimit);
      EXPECT_LE(place.y, config::kWindowCoordinateLimit);
      EXPECT_GE(place.y, -config::kWindowCoordinateLimit);
      EXPECT_GE(place.width, 0);
      EXPECT_LE(place.width, config::kWindowCoordinateLimit);
      EXPECT_GE(place.height, 0);
      EXPECT_LE(place.height, config::kWindowCoordinateLimit);
    }
  }
}

}  // namespace
