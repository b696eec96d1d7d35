#include "lang/dialog_hook.h"
#include "lang/local_strings.h"
#include "resources/resource_ids.h"
#include "setup/setup_dialogs.h"
#include "support/config.h"
#include "support/handles.h"
#include "support/paths.h"
#include "support/text.h"
#include "support/product.h"

namespace {

// The environment the dialog was started with (its init parameter), kept in
// the dialog's own user data.
const SetupEnvironment& EnvironmentOf(HWND dialog) {
  return *reinterpret_cast<const SetupEnvironment*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

void OpenDocument(const char* file) {
  // Silent on purpose: a document that will not open is the shell's to report.
  ShellExecuteA(nullptr, "open", file, nullptr, "", SW_SHOWNORMAL);
}

void OpenInstalledDocument(const InstallationPlace& place, const char* name) {
  char path[config::kPathSize];
  if (place.Sibling(name, path, sizeof(path))) OpenDocument(path);
}

void RunMainProgram(const InstallationPlace& place) {
  char path[config::kPathSize];
  // Quoted: unquoted, C:\Program Files\... would start a planted C:\Program.exe.
  char commandLine[config::kPathSize + 2];
  if (place.Sibling(KVX_MAIN_PROGRAM, path, sizeof(path)) &&
      QuotePath(path, commandLine, sizeof(commandLine))) {
    RunProgram(commandLine);
  }
}

}  // namespace

bool RunProgram(const char* commandLine) {
  // CreateProcessA may write into the command line.
  char line[config::kCommandLineSize];
  if (!CopyText(line, sizeof(line), commandLine)) return false;
  STARTUPINFOA startup;
  ZeroMemory(&startup, sizeof(startup));
  startup.cb = sizeof(startup);
  ProcessHandles process;
  return CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        process.Receive()) != FALSE;
}

HFONT CreateThanksFont() {
  // In points, as the dialogs' own fonts: a height in pixels would shrink the
  // line beside the dialog's other texts as the DPI grows.
  const ScreenContext screen(GetDC(nullptr));
  const int dpi = screen.IsValid() ? GetDeviceCaps(screen.Get(), LOGPIXELSY) : 96;
  return CreateFontA(-MulDiv(9, dpi, 72), 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, 0, 0, 0, 0, 0,
                     "MS Sans Serif");
}

INT_PTR CALLBACK DoneDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  CommonDialogHook(dialog, message, wParam, lParam, "DONEDLG", 0);
  if (message == WM_INITDIALOG) {
    // The dialog's own slot, always there: it returns the value before.
    (void)SetWindowLongPtrA(dialog, DWLP_USER, lParam);
    const SetupEnvironment& environment = EnvironmentOf(dialog);
    SendMessageA(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(environment.icon));
    SendDlgItemMessageA(dialog, IDC_DONE_THANKS, WM_SETFONT,
                        reinterpret_cast<WPARAM>(environment.boldFont), FALSE);
    SetDlgItemTextA(dialog, IDC_DONE_FOLDER, environment.place->folder);
    if (environment.silent) SendMessageA(dialog, WM_COMMAND, IDOK, 0);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  switch (LOWORD(wParam)) {
    case IDOK:
    case IDCANCEL:
      EndDialog(dialog, 1);
      break;
    case IDC_DONE_RUN:
      RunMainProgram(*EnvironmentOf(dialog).place);
      break;
    case IDC_DONE_READ_HELP:
      WinHelpA(dialog, KVX_HELP_FILE, HELP_FINDER, 0);
      break;
    case IDC_DONE_LICENCE:
      OpenInstalledDocument(*EnvironmentOf(dialog).place, KVX_LICENCE_FILE);
      break;
    case IDC_DONE_PRICE_LIST:
      OpenInstalledDocument(*EnvironmentOf(dialog).place, KVX_PRICE_LIST_FILE);
      break;
    case IDC_DONE_HOME_PAGE:
      OpenDocument(GetLocalString(IDS_HOME_PAGE));
      break;
    default:
      break;
  }
  return TRUE;
}
