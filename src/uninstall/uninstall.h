// The uninstall job: list processing, the self-removal script and the
// cleanup of the system integration.
#pragma once

#include "support/installation_place.h"
#include "uninstall/script_text.h"

// How the job talks to the user: asks first; /s, asks nothing but still
// shows its messages; /quiet, shows nothing at all.
enum class UninstallMode { kAsk, kSilent, kQuiet };

// How the job ended.
enum class UninstallEnd {
  kDone,
  kDeclined,        // the user answered No; nothing changed
  kUnusablePlace,   // a drive root, a path too long or unspellable; nothing changed
  kFolderNotEntered,  // the folder cannot be made the current one; nothing changed
  // Uninstall.lst cannot be opened, or does not read as text of its
  // encoding; nothing changed.
  kListUnreadable,
  kRestartNeeded,   // done, files in use go at the next restart
  kLeftBehind,      // done, but files are left for deletion by hand, or registrations stay
};

// The whole job on the installation in `place`: confirmation (only in
// kAsk), list, cleanup, passes, restart notice, script. Ends without
// touching anything when the place is not usable (a drive root among
// others) or its folder cannot be made the current directory; the caller
// tells the user which.
UninstallEnd RunUninstall(UninstallMode mode, const InstallationPlace& place);

// Writes Uninstall_Kvx.Bat and starts it hidden: it deletes `program` and
// removes `folder` (no trailing backslash). On the NT family the script lies
// in a new folder of its own in the temporary folder, which the user's
// processes without administrator rights may read but not change, and which
// goes when the script has ended; on the 9x family in the temporary folder
// itself. False when the script could not be written or started: the
// program stays.
bool WriteSelfRemovalScript(const char* program, const char* folder, ScriptWarning warning);

// Where the script folder's name takes its random bytes from; false when it
// has none. For tests: null gives back the system's generator.
typedef bool (*RandomSource)(unsigned char* bytes, unsigned long count);
void SetScriptRandomSource(RandomSource source);

// Where the job asks for the path an open file resolves to, in the form of
// GetFinalPathNameByHandleA. For tests, which make it fail as it does on
// some volumes (RAM disks, image mounts, substituted drives): null gives
// back the system's function.
typedef unsigned long(__stdcall* FinalPathSourceFunction)(void* file, char* path,
                                                          unsigned long size,
                                                          unsigned long flags);
void SetFinalPathSource(FinalPathSourceFunction source);

// Gives back what setup registered for the program in `place`:
// associations, shell extension, shortcuts, file types, uninstall entry,
// application path, settings key. False when anything of it stays or could
// not be given back.
bool RemoveSystemIntegration(const InstallationPlace& place);

// The message that asks the user to delete `path`, a file the uninstall
// left behind, by hand: the program itself (the script's /warning) or a
// listed file that could be neither deleted nor scheduled for deletion.
void ShowHandDeletionMessage(const char* path);
