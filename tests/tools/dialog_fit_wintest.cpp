// The fit check checked (tools/kvxfit/dialog_fit_win.h): controls made too
// small on purpose are found, and the same controls given just the room they
// need are not; a control outside its dialog and a dialog past the screen's
// work area are found. scripts/screenshots and scripts/check-language-fit run
// these at each DPI and in each code page they run kvxfit in, since what a
// control needs depends on both. This test program carries the program's
// manifest, as kvxfit does, so it measures the controls the dialogs use, with
// the program's DPI awareness.
#include <gtest/gtest.h>
#include <windows.h>

#include "tools/kvxfit/dialog_fit_win.h"

namespace {

using dialog_fit::CheckDialog;
using dialog_fit::Fit;
using dialog_fit::Layout;
using dialog_fit::LayoutOf;
using dialog_fit::Listing;
using dialog_fit::Measure;

struct TestControl {
  const char* name;
  const wchar_t* className;
  DWORD style;
  const wchar_t* text;
  Layout layout;
};

const TestControl kTestControls[] = {
    {"push button", L"Button", BS_PUSHBUTTON, L"Select &all the items", Layout::PushButton},
    {"default push button", L"Button", BS_DEFPUSHBUTTON, L"OK, go on", Layout::PushButton},
    {"check box", L"Button", BS_AUTOCHECKBOX, L"Create a &shortcut", Layout::BoxButton},
    {"radio button", L"Button", BS_AUTORADIOBUTTON, L"Every &user", Layout::BoxButton},
    {"group box", L"Button", BS_GROUPBOX, L"Shell integration settings", Layout::GroupBox},
    {"wrapped static", L"Static", SS_LEFT,
     L"Kelvox can be uninstalled later from the list of installed programs.",
     Layout::WrappedText},
    {"single-line static", L"Static", SS_LEFTNOWORDWRAP, L"C:\\Program Files\\Kelvox",
     Layout::LineText},
    {"multi-line edit", L"Edit", ES_MULTILINE | ES_READONLY,
     L"These options control how Kelvox is integrated into Windows.\r\nPress Help to read more.",
     Layout::EditText},
    {"rich edit", L"RICHEDIT", ES_MULTILINE | ES_READONLY | WS_VSCROLL,
     L"These options control how Kelvox is integrated into Windows.\nPress Help to read more.",
     Layout::EditText},
};

INT_PTR CALLBACK QuietDialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// A bare modeless dialog in the font the English dialogs ask for.
HWND MakeTestDialog() {
  struct {
    DLGTEMPLATE head;
    WORD menu, windowClass, title, pointSize;
    wchar_t face[14];
  } templ = {};
  templ.head.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
  templ.head.cx = 300;
  templ.head.cy = 200;
  templ.pointSize = 8;
  lstrcpyW(templ.face, L"MS Sans Serif");
  HWND dialog = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), &templ.head, nullptr,
                                           QuietDialogProc, 0);
  // In the work area's corner, wherever that is: the dialog lies on the screen.
  RECT work;
  if (dialog != nullptr && SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0)) {
    SetWindowPos(dialog, nullptr, work.left, work.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  }
  return dialog;
}

// The client size at which `control`'s text just fits, as the checker sees
// it; wrapped text at its present width.
SIZE FittingSize(HWND control, Layout layout) {
  RECT client;
  GetClientRect(control, &client);
  const Fit fit = Measure(control, layout);
  // What the class keeps for itself: frames, margins, the box glyph.
  return {fit.need.cx + client.right - fit.room.width,
          fit.need.cy + client.bottom - fit.room.height};
}

// Sets the client size of `control` (its border counted in) to `size`.
void SetClientSize(HWND control, SIZE size) {
  RECT window, client;
  GetWindowRect(control, &window);
  GetClientRect(control, &client);
  SetWindowPos(control, nullptr, 0, 0,
               size.cx + (window.right - window.left) - client.right,
               size.cy + (window.bottom - window.top) - client.bottom,
               SWP_NOMOVE | SWP_NOZORDER);
}

TEST(DialogFitCheck, FindsTextThatDoesNotFitAndPassesTextThatDoes) {
  ASSERT_NE(LoadLibraryA("riched32.dll"), nullptr);
  HWND dialog = MakeTestDialog();
  ASSERT_NE(dialog, nullptr);
  const HFONT font = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
  for (const TestControl& row : kTestControls) {
    SCOPED_TRACE(row.name);
    HWND control = CreateWindowExW(0, row.className, row.text, WS_CHILD | WS_VISIBLE | row.style,
                                   10, 10, 200, 200, dialog, reinterpret_cast<HMENU>(100),
                                   GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(control, nullptr);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    EXPECT_EQ(LayoutOf(control), row.layout);
    // Wrapped text's height is only known for a width: the width fixed first.
    SIZE fitting = FittingSize(control, row.layout);
    if (row.layout == Layout::WrappedText || row.layout == Layout::EditText) {
      SetClientSize(control, {fitting.cx, 200});
      fitting = FittingSize(control, row.layout);
    }
    SetClientSize(control, fitting);
    EXPECT_EQ(Listing(CheckDialog(dialog)), "") << "just the room it needs";

    // Wrapped text given half the width takes more lines than there is
    // room for; a single line a pixel short does not fit. A single line does
    // not care about the height of a tall box, a group box title only about
    // its width.
    const bool wraps = row.layout == Layout::WrappedText || row.layout == Layout::EditText;
    SetClientSize(control, {wraps ? fitting.cx / 2 : fitting.cx - 1, fitting.cy});
    EXPECT_EQ(CheckDialog(dialog).size(), 1u) << "too narrow";
    if (wraps || row.layout == Layout::PushButton) {
      // An edit control shows whole lines only: it is a line short.
      int shorter = 1;
      if (row.layout == Layout::EditText) {
        HDC dc = GetDC(control);
        const HGDIOBJ old = SelectObject(dc, font);
        TEXTMETRICW metrics = {};
        GetTextMetricsW(dc, &metrics);
        SelectObject(dc, old);
        ReleaseDC(control, dc);
        shorter = metrics.tmHeight;
      }
      SetClientSize(control, {fitting.cx, fitting.cy - shorter});
      EXPECT_EQ(CheckDialog(dialog).size(), 1u) << "too low";
    }
    if (row.layout == Layout::BoxButton) {
      // Room for the text alone is not enough: the box glyph comes first.
      HDC dc = GetDC(control);
      const HGDIOBJ old = SelectObject(dc, font);
      SIZE alone = {};
      GetTextExtentPoint32W(dc, row.text, lstrlenW(row.text), &alone);
      SelectObject(dc, old);
      ReleaseDC(control, dc);
      SetClientSize(control, {alone.cx + 2, fitting.cy});
      EXPECT_EQ(CheckDialog(dialog).size(), 1u) << "room for the text but not the box";
    }
    DestroyWindow(control);
  }
  DestroyWindow(dialog);
}

TEST(DialogFitCheck, FindsAControlOutsideTheDialog) {
  HWND dialog = MakeTestDialog();
  ASSERT_NE(dialog, nullptr);
  RECT area;
  GetClientRect(dialog, &area);
  struct Case {
    const char* name;
    int x, y;
    bool outside;
  };
  const Case cases[] = {
      {"inside", 0, 0, false},
      {"past the right edge", area.right - 19, 0, true},
      {"past the bottom", 0, area.bottom - 19, true},
      {"above the top", 0, -1, true},
      {"left of the left edge", -1, 0, true},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    HWND control = CreateWindowExW(0, L"Static", L"", WS_CHILD | WS_VISIBLE | SS_LEFT, row.x,
                                   row.y, 20, 20, dialog, nullptr, GetModuleHandleW(nullptr),
                                   nullptr);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(CheckDialog(dialog).size(), row.outside ? 1u : 0u);
    DestroyWindow(control);
  }
  DestroyWindow(dialog);
}

TEST(DialogFitCheck, FindsADialogPastTheScreen) {
  HWND dialog = MakeTestDialog();
  ASSERT_NE(dialog, nullptr);
  MONITORINFO monitor = {};
  monitor.cbSize = sizeof(monitor);
  ASSERT_TRUE(GetMonitorInfoA(MonitorFromWindow(dialog, MONITOR_DEFAULTTONEAREST), &monitor));
  const RECT& work = monitor.rcWork;
  RECT window;
  GetWindowRect(dialog, &window);
  const int width = window.right - window.left;
  const int height = window.bottom - window.top;
  struct Case {
    const char* name;
    int x, y;
    bool past;
  };
  const Case cases[] = {
      {"in the top left corner", work.left, work.top, false},
      {"in the bottom right corner", work.right - width, work.bottom - height, false},
      {"past the right edge", work.right - width + 1, work.top, true},
      {"past the bottom", work.left, work.bottom - height + 1, true},
      {"left of the left edge", work.left - 1, work.top, true},
      {"above the top", work.left, work.top - 1, true},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    SetWindowPos(dialog, nullptr, row.x, row.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_EQ(CheckDialog(dialog).size(), row.past ? 1u : 0u);
  }
  DestroyWindow(dialog);
}

}  // namespace
