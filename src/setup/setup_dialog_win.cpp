#include <richedit.h>

#include "lang/dialog_hook.h"
#include "lang/local_strings.h"
#include "resources/resource_ids.h"
#include "setup/option_store.h"
#include "setup/setup_dialogs.h"
#include "shell/app_path.h"
#include "shell/uninstall_entry.h"
#include "shell/associations.h"
#include "shell/file_types.h"
#include "shell/shell_extension.h"
#include "shell/shortcuts.h"
#include "support/config.h"
#include "support/shortfall.h"

namespace {

const DWORD kSetupHelpTopic = 4288;
// The environment a dialog was started with (its init parameter), kept in
// the dialog's own user data.
const SetupEnvironment& EnvironmentOf(HWND dialog) {
  return *reinterpret_cast<const SetupEnvironment*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

// What OK stands for: the options kept for the next setup, applied, and
// the program registered as the way to undo them. True only when all of it
// was written and made.
bool ConfirmOptions(const SetupOptions& options, const InstallationPlace& place,
                    char* groupFolder) {
  const int shortfallBefore = shortfall::Read();
  SaveSetupOptions(options);
  ApplySetupOptions(options, place, groupFolder);
  const bool registered = RegisterUninstaller(place);
  return registered && shortfall::Read() == shortfallBefore;
}

void ConfirmSetup(HWND dialog) {
  SetupOptions options = {};
  DialogToOptions(dialog, options);
  // Without /quiet there is no exit code to tell it: the user is told, in
  // /s too, and setup goes on to its end with what it could do.
  const SetupEnvironment& environment = EnvironmentOf(dialog);
  if (!ConfirmOptions(options, *environment.place, environment.groupFolder)) {
    char caption[config::kStringSize] = "";
    (void)GetWindowTextA(dialog, caption, sizeof(caption));  // untitled, the box is too
    MessageBoxA(dialog, GetLocalString(IDS_SETUP_INCOMPLETE), caption,
                MB_ICONWARNING | MB_SETFOREGROUND);
  }
  // Fails only for a window that is no dialog, which this one is.
  (void)EndDialog(dialog, 1);
}

}  // namespace

bool ApplyStoredOptions(const InstallationPlace& place, char* groupFolder) {
  // The dialog would show these and hand them back unchanged: the load
  // gives each flag as 0 or 1, as the boxes read.
  SetupOptions options = {};
  LoadSetupOptions(options);
  return ConfirmOptions(options, place, groupFolder);
}

void ApplySetupOptions(const SetupOptions& options, const InstallationPlace& place,
                       char* groupFolder) {
  RegisterAppPath(place);
  SetShellExtension(options, place);
  SetAssociations(options, place);
  RegisterFileTypes(place);
  SetShortcuts(options, place, groupFolder);
}

INT_PTR CALLBACK SetupDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  CommonDialogHook(dialog, message, wParam, lParam, "SETUPDLG", kSetupHelpTopic);
  if (message == WM_INITDIALOG) {
    // The dialog's own slot, always there: it returns the value before.
    (void)SetWindowLongPtrA(dialog, DWLP_USER, lParam);
    const SetupEnvironment& environment = EnvironmentOf(dialog);
    SetupOptions options = {};
    LoadSetupOptions(options);
    OptionsToDialog(dialog, options);
    // Looks only: behind another window, without the icon or the colour the
    // dialog works the same. Their results are no outcome to check.
    (void)SetForegroundWindow(dialog);
    (void)SendMessageA(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(environment.icon));
    (void)SendDlgItemMessageA(dialog, IDC_SETUP_EXPLANATION, EM_SETBKGNDCOLOR, 0,
                              static_cast<LPARAM>(GetSysColor(COLOR_BTNFACE)));
    // OK's own handling ends the dialog; the message's result means nothing.
    if (environment.silent) (void)SendMessageA(dialog, WM_COMMAND, IDOK, 0);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  switch (LOWORD(wParam)) {
    case IDOK:
      ConfirmSetup(dialog);
      break;
    case IDCANCEL:
      (void)EndDialog(dialog, 0);  // as above: a dialog
      break;
    case IDC_SHELL_INTEGRATION: {
      // Enables or disables the two boxes that depend on it; their ticks stay.
      SetupOptions scratch = {};
      DialogToOptions(dialog, scratch);
      OptionsToDialog(dialog, scratch);
      break;
    }
    case IDC_SELECT_ALL:
      SelectAllExtensions(dialog);
      break;
    case IDC_CONTEXT_ITEMS:
      ShowContextItemsDialog(dialog);
      break;
    default:
      break;
  }
  return TRUE;
}

INT_PTR RunSetupDialog(const SetupEnvironment& environment) {
  return DialogBoxParamA(g_resourceModule, "SETUPDLG", nullptr, SetupDialogProc,
                         reinterpret_cast<LPARAM>(&environment));
}

INT_PTR RunDoneDialog(const SetupEnvironment& environment) {
  return DialogBoxParamA(g_resourceModule, "DONEDLG", nullptr, DoneDialogProc,
                         reinterpret_cast<LPARAM>(&environment));
}
