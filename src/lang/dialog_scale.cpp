#include "lang/dialog_scale.h"

#include <cstring>

#include "support/config.h"

namespace {

bool IsAtolBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int32_t ReadNumber(const char* text) {
  while (IsAtolBlank(*text)) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  int64_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    // Past the 32-bit range the value only stays held at its bound.
    if (value <= INT32_MAX) value = value * 10 + (*text - '0');
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// value * percent / 100, truncated toward zero and held within [low, high]
// (|low|, |high| <= kWindowCoordinateLimit). The product is formed in 64
// bits, but a product beyond the bounds is settled before dividing, so the
// division stays a 32-bit one (no 64-bit division routine in the program).
// Kept out of line: inlined at each of its callers it costs the program file
// several times its size in 64-bit arithmetic.
[[gnu::noinline]] int ScaleWithin(int64_t value, int32_t percent, int low, int high) {
  // Beyond 2^31 every non-zero percentage already lands on a bound; held
  // there, the product cannot overflow.
  const int64_t bound = int64_t{1} << 31;
  if (value > bound) value = bound;
  if (value < -bound) value = -bound;
  const int64_t product = value * percent;
  if (product >= static_cast<int64_t>(high) * 100) return high;
  if (product <= static_cast<int64_t>(low) * 100) return low;
  return static_cast<int>(product) / 100;
}

}  // namespace

DialogScale ParseDialogScale(const char* entry) {
  DialogScale scale = {100, 100, false};
  const char* asterisk = std::strchr(entry, '*');
  if (asterisk == nullptr) return scale;
  scale.widthPercent = ReadNumber(entry);
  scale.heightPercent = ReadNumber(asterisk + 1);
  scale.scaled = scale.widthPercent != 100 || scale.heightPercent != 100;
  return scale;
}

int ScaleCoordinate(int value, int32_t percent) {
  return ScaleWithin(value, percent, -config::kWindowCoordinateLimit,
                     config::kWindowCoordinateLimit);
}

int ScaleSize(int value, int32_t percent) {
  return ScaleWithin(value, percent, 0, config::kWindowCoordinateLimit);
}

DialogFrame MeasureDialogFrame(const ScaleRect& window, const ScaleRect& client,
                               int dialogFrameHeight) {
  DialogFrame frame;
  frame.nonClientWidth = (window.right - window.left + 1) - client.right;
  frame.nonClientHeight = (window.bottom - window.top + 1) - client.bottom;
  frame.leftInset = frame.nonClientWidth / 2;
  frame.topInset = frame.nonClientHeight - dialogFrameHeight;
  return frame;
}

Placement ScaledDialogSize(const ScaleRect& client, const DialogFrame& frame,
                           const DialogScale& scale) {
  Placement size = {0, 0, 0, 0};
  const int limit = config::kWindowCoordinateLimit;
  size.width = ScaleWithin(
      static_cast<int64_t>(ScaleSize(client.right, scale.widthPercent)) + frame.nonClientWidth,
      100, 0, limit);
  size.height = ScaleWithin(
      static_cast<int64_t>(ScaleSize(client.bottom, scale.heightPercent)) + frame.nonClientHeight,
      100, 0, limit);
  return size;
}

Placement ScaledChildPlacement(const ScaleRect& child, const ScaleRect& window,
                               const DialogFrame& frame, const DialogScale& scale,
                               int droppedHeight) {
  const int32_t w = scale.widthPercent;
  const int32_t h = scale.heightPercent;
  const int limit = config::kWindowCoordinateLimit;
  // Differences of two coordinates may leave the int range: taken in 64 bits.
  Placement place;
  place.x = ScaleWithin(static_cast<int64_t>(child.left) - window.left - frame.leftInset, w,
                        -limit, limit);
  place.y = ScaleWithin(static_cast<int64_t>(child.top) - window.top - frame.topInset, h,
                        -limit, limit);
  place.width = ScaleWithin(static_cast<int64_t>(child.right) - child.left + 1, w, 0, limit);
  place.height = ScaleWithin(static_cast<int64_t>(child.bottom) - child.top + 1, h, 0, limit);
  if (droppedHeight != 0) {
    // A drop-down combo box is as high as its field and its list.
    place.height = ScaleSize(place.height + ScaleSize(droppedHeight, h), 100);
  }
  return place;
}
