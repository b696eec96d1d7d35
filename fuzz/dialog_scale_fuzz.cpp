// Fuzz target: a dialog's scale entry and the layout arithmetic. The entry
// text comes from the input as a language file would give it; the percents
// must be what atol reads, held at the 32-bit bounds; every size and place
// must equal the documented product (formed first, divided by 100 toward
// zero) held within what a window can take, and so never overflow.
//
// Input: the entry up to a NUL byte, then 32-bit values: the dialog's window
// rectangle, its client width and height, the dialog frame height, a child's
// window rectangle and a drop-down list height. The dialog's own rectangle
// and frame come from the system, for a window on a screen: they are held
// within 2^28 here. A child's rectangle and the list height are taken whole.
#include <algorithm>
#include <string>

#include "fuzz/fuzz_support.h"
#include "fuzz/scale_oracle.h"
#include "lang/dialog_scale.h"
#include "support/config.h"

namespace {

FUZZ_ORACLE int Screen(int32_t v) { return v % (1 << 28); }

FUZZ_ORACLE int Held(long long v) {
  return static_cast<int>(std::clamp<long long>(v, 0, config::kWindowCoordinateLimit));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input(data, size);
  const std::string entry = input.Until(0);
  const ScaleRect window = {Screen(input.Int32()), Screen(input.Int32()), Screen(input.Int32()),
                            Screen(input.Int32())};
  const ScaleRect client = {0, 0, Screen(input.Int32()), Screen(input.Int32())};
  const int frameHeight = Screen(input.Int32()) % (1 << 20);
  const ScaleRect child = {input.Int32(), input.Int32(), input.Int32(), input.Int32()};
  const int dropped = input.Int32();

  const fuzz::Buffer text = fuzz::Buffer::Of(entry);
  const DialogScale scale = ParseDialogScale(text.get());
  const fuzz::ScaleOracle oracle = fuzz::ParseScaleOracle(entry.c_str());
  FUZZ_CHECK(scale.widthPercent == oracle.width);
  FUZZ_CHECK(scale.heightPercent == oracle.height);
  FUZZ_CHECK(scale.scaled == oracle.scaled);
  const int32_t w = scale.widthPercent, h = scale.heightPercent;

  const DialogFrame frame = MeasureDialogFrame(window, client, frameHeight);
  const long long ncw = (static_cast<long long>(window.right) - window.left + 1) - client.right;
  const long long nch = (static_cast<long long>(window.bottom) - window.top + 1) - client.bottom;
  FUZZ_CHECK(frame.nonClientWidth == ncw);
  FUZZ_CHECK(frame.nonClientHeight == nch);
  FUZZ_CHECK(frame.leftInset == ncw / 2);
  FUZZ_CHECK(frame.topInset == nch - frameHeight);

  const Placement dialog = ScaledDialogSize(client, frame, scale);
  FUZZ_CHECK(dialog.width == Held(fuzz::SizeOracle(client.right, w) + ncw));
  FUZZ_CHECK(dialog.height == Held(fuzz::SizeOracle(client.bottom, h) + nch));

  const Placement place = ScaledChildPlacement(child, window, frame, scale, dropped);
  const __int128 dx = static_cast<__int128>(child.left) - window.left - frame.leftInset;
  const __int128 dy = static_cast<__int128>(child.top) - window.top - frame.topInset;
  FUZZ_CHECK(place.x == fuzz::CoordinateOracle(dx, w));
  FUZZ_CHECK(place.y == fuzz::CoordinateOracle(dy, h));
  FUZZ_CHECK(place.width == fuzz::SizeOracle(static_cast<__int128>(child.right) - child.left + 1, w));
  int height = fuzz::SizeOracle(static_cast<__int128>(child.bottom) - child.top + 1, h);
  if (dropped != 0) height = Held(static_cast<long long>(height) + fuzz::SizeOracle(dropped, h));
  FUZZ_CHECK(place.height == height);

  // The bounds themselves, whatever the entry asked for.
  const int limit = config::kWindowCoordinateLimit;
  for (int v : {place.x, place.y}) FUZZ_CHECK(v >= -limit && v <= limit);
  for (int v : {place.width, place.height, dialog.width, dialog.height})
    FUZZ_CHECK(v >= 0 && v <= limit);
  for (int32_t v : {child.left, child.right, dropped, INT32_MIN, INT32_MAX}) {
    FUZZ_CHECK(ScaleCoordinate(v, w) == fuzz::CoordinateOracle(v, w));
    FUZZ_CHECK(ScaleSize(v, h) == fuzz::SizeOracle(v, h));
  }
  return 0;
}
