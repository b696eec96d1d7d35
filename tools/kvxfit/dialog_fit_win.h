// The fit check of a dialog at this system's DPI: every control's text,
// measured as the control draws it (its own font, WM_GETFONT; the room its
// class leaves beside a box glyph or inside a frame; wrapped lines for
// multi-line controls), must fit the control's client rectangle, and every
// control must lie inside the dialog's client area, the dialog on its
// screen's work area. kvxfit runs it over the program's dialogs.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace dialog_fit {

// The LogPixels the system reports now.
int SystemDpi();

// How a control lays out its text, after its class and style.
enum class Layout { None, PushButton, BoxButton, GroupBox, WrappedText, LineText, EditText };
Layout LayoutOf(HWND control);

// Something a control does wrong at this DPI.
struct Finding {
  int id;
  std::string what;
};

// The room a control's text has, and how it is drawn there, as the control
// itself lays it out (the common controls' button and static drawing).
struct Room {
  int width;
  int height;
  UINT format;
};

// The room `control`'s text has and the room it takes, in pixels.
struct Fit {
  Room room;
  SIZE need;
};
Fit Measure(HWND control, Layout layout);

// What is wrong with `control`'s text at this DPI, if anything.
void CheckText(HWND dialog, HWND control, std::vector<Finding>& findings);
// Whether `control` lies wholly inside the dialog's client area.
void CheckPlace(HWND dialog, HWND control, std::vector<Finding>& findings);

using ControlCheck = void (*)(HWND dialog, HWND control, std::vector<Finding>& findings);

// Both checks, or one, over every control of `dialog`; with the places, the
// dialog's own place on the screen.
std::vector<Finding> CheckDialog(HWND dialog, ControlCheck only = nullptr);

// One line a finding, "  control ID: what"; empty when there is none.
std::string Listing(const std::vector<Finding>& findings);

}  // namespace dialog_fit
