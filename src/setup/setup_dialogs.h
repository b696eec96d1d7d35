// The setup job's three dialogs: the options, the context menu items and the
// completion screen.
#pragma once

#include <windows.h>

#include "shell/setup_options.h"
#include "support/installation_place.h"

// What the dialogs take from the program.
struct SetupEnvironment {
  bool silent;     // /s: OK is given at once, nothing is asked
  HICON icon;      // the dialogs' window icon, or none
  HFONT boldFont;  // the thanks line of the completion dialog, or none
  const InstallationPlace* place;  // what is set up, and where its documents are
  // Receives the user's program group folder when setup creates it
  // (config::kPathSize bytes).
  char* groupFolder;
};

// Runs SETUPDLG from the resource module. 1 after OK (the options saved and
// applied, the uninstaller registered), 0 after Cancel (nothing changed).
INT_PTR RunSetupDialog(const SetupEnvironment& environment);
// Runs DONEDLG; always 1.
INT_PTR RunDoneDialog(const SetupEnvironment& environment);

// /setup /quiet: what OK does with the stored options (or the defaults),
// without any dialog. False when anything of it could not be written or
// made: the uninstall entry, an option, a registration, an owner record, a
// link or a template.
bool ApplyStoredOptions(const InstallationPlace& place, char* groupFolder);

// Applies every option for the program in `place`, in this order:
// application path, shell extension, associations, file types, shortcuts.
// `groupFolder` as in SetupEnvironment.
void ApplySetupOptions(const SetupOptions& options, const InstallationPlace& place,
                       char* groupFolder);

// Runs CONTEXTITEMS owned by `owner`: 1 after OK (the eleven items stored), 0
// after Cancel.
INT_PTR ShowContextItemsDialog(HWND owner);

// Starts `commandLine` without waiting for it; true when the process was made.
bool RunProgram(const char* commandLine);

// The bold font of DONEDLG's thanks line, 9 points at the system's DPI; the
// caller deletes it. Null when it cannot be made.
HFONT CreateThanksFont();

// The dialog procedures; SETUPDLG and DONEDLG take the SetupEnvironment as
// their init parameter.
INT_PTR CALLBACK SetupDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ContextItemsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK DoneDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
