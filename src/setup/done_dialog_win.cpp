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

const char kMainProgram[] = KVX_MAIN_PROGRAM;
const char kLicence[] = "license.txt";
const char kPriceList[] = "order.htm";
const char kHelpFile[] = KVX_HELP_FILE;

// `name` in the installation folder, which setup takes to be the current
// directory. False when the folder cannot be had or the path does not fit.
bool InstalledFile(const char* name, char* path, int size) {
  char folder[config::kPathSize];
  const DWORD got = GetCurrentDirectoryA(sizeof(folder), folder);
  if (got == 0 || got >= sizeof(folder)) return false;
  return ComposeChildPath(folder, name, path, size);
}

void OpenDocument(const char* file) {
  // Silent on purpose: a document that will not open is the shell's to report.
  ShellExecuteA(nullptr, "open", file, nullptr, "", SW_SHOWNORMAL);
}

void OpenInstalledDocument(const char* name) {
  char path[config::kPathSize];
  if (InstalledFile(name, path, sizeof(path))) OpenDocument(path);
}

void RunMainProgram() {
  char path[config::kPathSize];
  // Quoted: unquoted, C:\Program Files\... would start a planted C:\Program.exe.
  char commandLine[config::kPathSize + 2];
  if (InstalledFile(kMainProgram, path, sizeof(path)) &&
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
  HDC screen = GetDC(nullptr);
  const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  return CreateFontA(-MulDiv(9, dpi, 72), 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, 0, 0, 0, 0, 0,
                     "MS Sans Serif");
}

INT_PTR CALLBACK DoneDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  CommonDialogHook(dialog, message, wParam, lParam, "DONEDLG", 0);
  if (message == WM_INITDIALOG) {
    const SetupEnvironment& environment = *reinterpret_cast<const SetupEnvironment*>(lParam);
    SendMessageA(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(environment.icon));
    SendDlgItemMessageA(dialog, IDC_DONE_THANKS, WM_SETFONT,
                        reinterpret_cast<WPARAM>(environment.boldFont), FALSE);
    char folder[config::kPathSize];
    const DWORD got = GetCurrentDirectoryA(sizeof(folder), folder);
    if (got > 0 && got < sizeof(folder)) SetDlgItemTextA(dialog, IDC_DONE_FOLDER, folder);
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
      RunMainProgram();
      break;
    case IDC_DONE_READ_HELP:
      WinHelpA(dialog, kHelpFile, HELP_FINDER, 0);
      break;
    case IDC_DONE_LICENCE:
      OpenInstalledDocument(kLicence);
      break;
    case IDC_DONE_PRICE_LIST:
      OpenInstalledDocument(kPriceList);
      break;
    case IDC_DONE_HOME_PAGE:
      OpenDocument(GetLocalString(IDS_HOME_PAGE));
      break;
    default:
      break;
  }
  return TRUE;
}
