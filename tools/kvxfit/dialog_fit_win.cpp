#include "tools/kvxfit/dialog_fit_win.h"

#include <richedit.h>

#include <cstdio>

namespace dialog_fit {

namespace {

std::string Narrow(const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(size > 0 ? size - 1 : 0, '\0');
  if (size > 1) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &out[0], size, nullptr, nullptr);
  return out;
}

std::wstring TextOf(HWND window) {
  const int length = GetWindowTextLengthW(window);
  std::wstring text(length + 1, L'\0');
  text.resize(GetWindowTextW(window, &text[0], length + 1));
  return text;
}

std::string ClassOf(HWND window) {
  char name[64] = "";
  GetClassNameA(window, name, sizeof(name));
  return name;
}

}  // namespace

int SystemDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi;
}

Layout LayoutOf(HWND control) {
  const std::string name = ClassOf(control);
  const LONG style = GetWindowLongA(control, GWL_STYLE);
  if (CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, name.c_str(), -1, "Button", -1) ==
      CSTR_EQUAL) {
    if (style & BS_PUSHLIKE) return Layout::PushButton;
    switch (style & BS_TYPEMASK) {
      case BS_PUSHBUTTON:
      case BS_DEFPUSHBUTTON:
        return Layout::PushButton;
      case BS_CHECKBOX:
      case BS_AUTOCHECKBOX:
      case BS_3STATE:
      case BS_AUTO3STATE:
      case BS_RADIOBUTTON:
      case BS_AUTORADIOBUTTON:
        return Layout::BoxButton;
      case BS_GROUPBOX:
        return Layout::GroupBox;
      default:
        return Layout::None;
    }
  }
  if (CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, name.c_str(), -1, "Static", -1) ==
      CSTR_EQUAL) {
    switch (style & SS_TYPEMASK) {
      case SS_LEFT:
      case SS_CENTER:
      case SS_RIGHT:
        return Layout::WrappedText;
      case SS_LEFTNOWORDWRAP:
      case SS_SIMPLE:
        return Layout::LineText;
      default:
        return Layout::None;  // frames, icons, bitmaps
    }
  }
  // Edit controls and every rich edit version.
  if (name.size() >= 4 && (CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, name.c_str(), 4,
                                          "Edit", 4) == CSTR_EQUAL ||
                           CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, name.c_str(), 8,
                                          "RichEdit", 8) == CSTR_EQUAL)) {
    return (style & ES_MULTILINE) ? Layout::EditText : Layout::LineText;
  }
  return Layout::None;
}

namespace {

std::string Describe(HWND control, const char* problem, int needWidth, int haveWidth,
                     int needHeight, int haveHeight) {
  char numbers[160];
  std::snprintf(numbers, sizeof(numbers), "%s: needs %dx%d, has %dx%d", problem, needWidth,
                needHeight, haveWidth, haveHeight);
  return std::string(numbers) + " (" + ClassOf(control) + " \"" + Narrow(TextOf(control)) + "\")";
}

Room RoomFor(HWND control, Layout layout, HDC dc, const RECT& client) {
  const LONG style = GetWindowLongA(control, GWL_STYLE);
  // DrawText takes '&' for an access key's mark, as the controls do, unless told not to.
  const UINT noPrefix = (style & SS_NOPREFIX) ? DT_NOPREFIX : 0u;
  switch (layout) {
    case Layout::PushButton: {
      // A frame and two pixels all round; a default button one pixel more.
      const int inset = ((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON ? 3 : 2) * 2;
      const UINT lines = (style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE;
      return {client.right - inset, client.bottom - inset, lines};
    }
    case Layout::BoxButton: {
      // The box glyph, 12 pixels at 96 DPI and one more, then half a digit's
      // width of gap; one pixel for the focus frame round the text.
      const int box = 12 * SystemDpi() / 96 + 1;
      int digit = 0;
      GetCharWidthW(dc, L'0', L'0', &digit);
      const UINT lines = (style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE;
      return {client.right - box - digit / 2 - 1, client.bottom, lines};
    }
    case Layout::GroupBox:
      // The title sits seven pixels in from either side of the frame.
      return {client.right - 14, client.bottom, DT_SINGLELINE};
    case Layout::WrappedText:
      return {client.right, client.bottom,
              DT_WORDBREAK | DT_EXPANDTABS | noPrefix};
    case Layout::LineText:
      return {client.right, client.bottom,
              DT_SINGLELINE | DT_EXPANDTABS | noPrefix};
    case Layout::EditText: {
      // The formatting rectangle: the client area less the margins and any
      // scroll bar shown.
      RECT format = client;
      SendMessageA(control, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
      return {format.right - format.left, format.bottom - format.top,
              DT_WORDBREAK | DT_EDITCONTROL | DT_EXPANDTABS | DT_NOPREFIX};
    }
    case Layout::None:
      break;
  }
  return {0, 0, 0};
}

bool IsRichEdit(HWND control) {
  const std::string name = ClassOf(control);
  return CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, name.c_str(),
                        static_cast<int>(name.size() < 8 ? name.size() : 8), "RichEdit", 8) ==
         CSTR_EQUAL;
}

// The top of line `line` of a multi-line edit control, as it lays it out.
int LineTop(HWND control, int line) {
  const LRESULT index = SendMessageW(control, EM_LINEINDEX, line, 0);
  if (IsRichEdit(control)) {
    // The first rich edit's form: the point comes back through wParam.
    POINTL point = {0, 0};
    SendMessageW(control, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&point), index);
    return point.y;
  }
  return static_cast<short>(HIWORD(SendMessageW(control, EM_POSFROMCHAR, index, 0)));
}

// The font `control` draws its text in.
HFONT FontOf(HWND control, Layout layout) {
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
  // A rich edit draws in the font its dialog gave it, which it need not hand back.
  if (font == nullptr && layout == Layout::EditText) {
    font = reinterpret_cast<HFONT>(SendMessageW(GetParent(control), WM_GETFONT, 0, 0));
  }
  return font != nullptr ? font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

}  // namespace

Fit Measure(HWND control, Layout layout) {
  RECT client;
  GetClientRect(control, &client);
  HDC dc = GetDC(control);
  const HGDIOBJ old = SelectObject(dc, FontOf(control, layout));
  Fit fit;
  fit.room = RoomFor(control, layout, dc, client);
  if (layout == Layout::EditText) {
    // An edit control wraps every line within its width; how many lines that
    // makes is its own business, so it is asked for their places.
    TEXTMETRICW metrics = {};
    GetTextMetricsW(dc, &metrics);
    const int lines = static_cast<int>(SendMessageW(control, EM_GETLINECOUNT, 0, 0));
    const int lineHeight =
        lines >= 2 ? LineTop(control, 1) - LineTop(control, 0) : metrics.tmHeight;
    fit.need = {fit.room.width, LineTop(control, lines - 1) - LineTop(control, 0) + lineHeight};
  } else {
    const std::wstring text = TextOf(control);
    RECT need = {0, 0, fit.room.width > 0 ? fit.room.width : 1, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &need,
              fit.room.format | DT_CALCRECT);
    fit.need = {need.right - need.left, need.bottom - need.top};
  }
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return fit;
}

void CheckText(HWND, HWND control, std::vector<Finding>& findings) {
  const Layout layout = LayoutOf(control);
  if (layout == Layout::None || GetWindowTextLengthW(control) == 0) return;
  const Fit fit = Measure(control, layout);
  if (fit.need.cx > fit.room.width || fit.need.cy > fit.room.height) {
    findings.push_back({GetDlgCtrlID(control),
                        Describe(control, "text does not fit", fit.need.cx, fit.room.width,
                                 fit.need.cy, fit.room.height)});
  }
}

void CheckPlace(HWND dialog, HWND control, std::vector<Finding>& findings) {
  RECT area;
  GetClientRect(dialog, &area);
  RECT place;
  GetWindowRect(control, &place);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
  if (place.left < area.left || place.top < area.top || place.right > area.right ||
      place.bottom > area.bottom) {
    char where[160];
    std::snprintf(where, sizeof(where),
                  "outside the dialog: at (%ld,%ld)-(%ld,%ld) in a client area of %ldx%ld",
                  place.left, place.top, place.right, place.bottom, area.right, area.bottom);
    findings.push_back({GetDlgCtrlID(control),
                        std::string(where) + " (" + ClassOf(control) + " \"" +
                            Narrow(TextOf(control)) + "\")"});
  }
}

namespace {

// Whether the whole dialog lies on the work area of its screen, where every
// control can be reached.
void CheckOnScreen(HWND dialog, std::vector<Finding>& findings) {
  RECT place;
  GetWindowRect(dialog, &place);
  MONITORINFO monitor = {};
  monitor.cbSize = sizeof(monitor);
  if (!GetMonitorInfoA(MonitorFromWindow(dialog, MONITOR_DEFAULTTONEAREST), &monitor)) {
    findings.push_back({0, "the dialog's screen is unknown"});
    return;
  }
  const RECT& work = monitor.rcWork;
  if (place.left < work.left || place.top < work.top || place.right > work.right ||
      place.bottom > work.bottom) {
    char where[160];
    std::snprintf(where, sizeof(where),
                  "the dialog at (%ld,%ld)-(%ld,%ld) runs past the work area (%ld,%ld)-(%ld,%ld)",
                  place.left, place.top, place.right, place.bottom, work.left, work.top,
                  work.right, work.bottom);
    findings.push_back({0, where});
  }
}

}  // namespace

std::vector<Finding> CheckDialog(HWND dialog, ControlCheck only) {
  std::vector<Finding> findings;
  if (only == nullptr || only == CheckPlace) CheckOnScreen(dialog, findings);
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    if (only == nullptr || only == CheckText) CheckText(dialog, child, findings);
    if (only == nullptr || only == CheckPlace) CheckPlace(dialog, child, findings);
  }
  return findings;
}

std::string Listing(const std::vector<Finding>& findings) {
  std::string out;
  for (const Finding& finding : findings) {
    out += "  control " + std::to_string(finding.id) + ": " + finding.what + "\n";
  }
  return out;
}

}  // namespace dialog_fit
