// The arithmetic of dialog scaling: the scale entry a language file gives a
// dialog, and the products that move and size its controls. Pure byte work.
#pragma once

#include <cstdint>

struct DialogScale {
  int32_t widthPercent;
  int32_t heightPercent;
  // False when both are exactly 100: nothing moves.
  bool scaled;
};

// "W*H": W is the number at the start, H the number right after the first
// asterisk, each read as atol reads (blanks skipped, a sign, the digits; 0
// without digits), held at the 32-bit bounds rather than wrapped. Without an
// asterisk both are 100.
DialogScale ParseDialogScale(const char* entry);

// value * percent / 100, the division truncating toward zero, formed in 64
// bits and held within the coordinates a window can take, so that a hostile
// percentage can neither overflow nor hand the system a wild size.
int ScaleCoordinate(int value, int32_t percent);

// The same for a size, which is also never negative.
int ScaleSize(int value, int32_t percent);

// Rectangles as the system gives them: screen coordinates for window
// rectangles, client coordinates (left and top 0) for a client rectangle.
struct ScaleRect {
  int left;
  int top;
  int right;
  int bottom;
};

// Where a dialog's client area lies inside its window, taken from the window
// and client rectangles and the height of the dialog frame (SM_CYDLGFRAME).
struct DialogFrame {
  int nonClientWidth;   // (right - left + 1) - client right
  int nonClientHeight;  // (bottom - top + 1) - client bottom
  int leftInset;        // half the non-client width
  int topInset;         // the non-client height less the dialog frame
};
DialogFrame MeasureDialogFrame(const ScaleRect& window, const ScaleRect& client,
                               int dialogFrameHeight);

struct Placement {
  int x;
  int y;
  int width;
  int height;
};

// The dialog's new outer width and height (position unchanged).
Placement ScaledDialogSize(const ScaleRect& client, const DialogFrame& frame,
                           const DialogScale& scale);

// A child's new place in the dialog's client coordinates, from its window
// rectangle and the dialog's window rectangle. `droppedHeight` is the height
// of a drop-down combo box's list (bottom - top + 1), 0 for other controls.
Placement ScaledChildPlacement(const ScaleRect& child, const ScaleRect& window,
                               const DialogFrame& frame, const DialogScale& scale,
                               int droppedHeight);
