// Checks that the setup job's three dialogs hold their texts at this system's
// DPI: every control's text, measured as the control draws it (its own font,
// WM_GETFONT; the room its class leaves beside a box glyph or inside a frame;
// wrapped lines for multi-line controls), must fit the control's client
// rectangle, and every control must lie inside the dialog's client area, the
// dialog on its screen's work area.
// The dialogs run in this process through the program's own dialog code, with
// their templates taken from the module named on the command line (the
// shipped uninstall.exe for the Chinese dialogs, kvxlng.dll for the English
// ones), driven by the test dialog driver and cancelled, so nothing is applied.
// Its manifest is the program's, so it gets the program's DPI awareness.
//
//   kvxfit.exe [gtest flags] MODULE [DPI]
//
// DPI, when given, is the LogPixels the caller set: the run fails when the
// system reports another, so a setting that did not take cannot pass as
// checked. scripts/screenshots runs it at every DPI it takes pictures at.
#include <gtest/gtest.h>
#include <windows.h>
#include <richedit.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/dialog_driver_win.h"
#include "common/wine_helpers.h"
#include "lang/local_strings.h"
#include "resources/resource_ids.h"
#include "setup/setup_dialogs.h"

namespace {

using testing_support::Command;
using testing_support::DialogDriver;
using testing_support::DialogScript;
using testing_support::Inspect;

std::string g_modulePath;
int g_expectedDpi = 0;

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

int SystemDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi;
}

// How a control lays out its text, after its class and style.
enum class Layout { None, PushButton, BoxButton, GroupBox, WrappedText, LineText, EditText };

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

// Something a control does wrong at this DPI.
struct Finding {
  int id;
  std::string what;
};

std::string Describe(HWND control, const char* problem, int needWidth, int haveWidth,
                     int needHeight, int haveHeight) {
  char numbers[160];
  std::snprintf(numbers, sizeof(numbers), "%s: needs %dx%d, has %dx%d", problem, needWidth,
                needHeight, haveWidth, haveHeight);
  return std::string(numbers) + " (" + ClassOf(control) + " \"" + Narrow(TextOf(control)) + "\")";
}

// The room a control's text has, and how it is drawn there, as the control
// itself lays it out (the common controls' button and static drawing).
struct Room {
  int width;
  int height;
  UINT format;
};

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

// The room `control`'s text has and the room it takes, in pixels.
struct Fit {
  Room room;
  SIZE need;
};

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

// What is wrong with `control`'s text at this DPI, if anything.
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

// Whether `control` lies wholly inside the dialog's client area.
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

using ControlCheck = void (*)(HWND dialog, HWND control, std::vector<Finding>& findings);

// Both checks, or one, over every control of `dialog`; with the places, the
// dialog's own place on the screen.
std::vector<Finding> CheckDialog(HWND dialog, ControlCheck only = nullptr) {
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

// --- The checker checked: controls made too small on purpose are found, and
// the same controls given just the room they need are not.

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

// --- The program's dialogs.

class ProgramDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(g_modulePath.empty()) << "no module named on the command line";
    module_ = LoadLibraryExA(g_modulePath.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module_, nullptr) << g_modulePath << ": cannot be loaded, error " << GetLastError();
    ASSERT_NE(LoadLibraryA("riched32.dll"), nullptr);
    saved_ = g_resourceModule;
    g_resourceModule = module_;
    // The thanks line's bold font, as the program's entry makes it.
    boldFont_ = CreateThanksFont();
  }
  void TearDown() override {
    g_resourceModule = saved_;
    if (boldFont_ != nullptr) DeleteObject(boldFont_);
    if (module_ != nullptr) FreeLibrary(module_);
  }

  // Runs `run` with `scripts` driving its dialogs, every step of them.
  template <typename Run>
  void Drive(std::vector<DialogScript> scripts, int steps, Run run) {
    DialogDriver driver(std::move(scripts), 20000);
    ASSERT_TRUE(driver.Ready());
    run();
    EXPECT_FALSE(driver.TimedOut());
    EXPECT_EQ(driver.StepsRun(), steps);
  }

  // An Inspect step that runs `check` over the dialog it runs in and
  // reports the dialog's size and place.
  testing_support::DialogStep Check(const char* name, ControlCheck check) {
    return Inspect([this, name, check](HWND dialog) {
      checked_.push_back(name);
      RECT window;
      GetWindowRect(dialog, &window);
      RECT work;
      SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
      std::printf("%s: %ldx%ld at (%ld,%ld) on a work area of %ldx%ld\n", name,
                  window.right - window.left, window.bottom - window.top, window.left, window.top,
                  work.right - work.left, work.bottom - work.top);
      EXPECT_EQ(Listing(CheckDialog(dialog, check)), "") << name << " at " << SystemDpi()
                                                         << " DPI";
    });
  }

  // SETUPDLG, CONTEXTITEMS opened from it, both cancelled; then DONEDLG;
  // `check` run over each.
  void CheckEveryDialog(ControlCheck check) {
    const InstallationPlace place = testing_support::OwnPlace();
    const SetupEnvironment environment = {false, nullptr, boldFont_, &place, groupFolder_};
    Drive({{Check("SETUPDLG", check), testing_support::ClickOpening(IDC_CONTEXT_ITEMS),
            Command(IDCANCEL)},
           {Check("CONTEXTITEMS", check), Command(IDCANCEL)}},
          5, [&] { EXPECT_EQ(RunSetupDialog(environment), 0); });
    Drive({{Check("DONEDLG", check), Command(IDOK)}}, 2,
          [&] { EXPECT_EQ(RunDoneDialog(environment), 1); });
    EXPECT_EQ(checked_, (std::vector<std::string>{"SETUPDLG", "CONTEXTITEMS", "DONEDLG"}));
  }

  HMODULE module_ = nullptr;
  HINSTANCE saved_ = nullptr;
  HFONT boldFont_ = nullptr;
  char groupFolder_[MAX_PATH] = "";
  std::vector<std::string> checked_;
};

TEST_F(ProgramDialogs, EveryTextFits) { CheckEveryDialog(CheckText); }

TEST_F(ProgramDialogs, EveryControlLiesInsideADialogOnTheScreen) {
  CheckEveryDialog(CheckPlace);
}

TEST(SystemDpi, IsTheOneSet) {
  if (g_expectedDpi == 0) GTEST_SKIP() << "no DPI named on the command line";
  EXPECT_EQ(SystemDpi(), g_expectedDpi);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc >= 2) g_modulePath = argv[1];
  if (argc >= 3) g_expectedDpi = std::atoi(argv[2]);
  std::printf("system DPI %d, code page %u\n", SystemDpi(), GetACP());
  return RUN_ALL_TESTS();
}
