// The uninstall job: list processing, the self-removal script and the
// cleanup of the system integration.
#pragma once

// The whole job on the running program's folder: confirmation (none when
// `silent`), list, cleanup, passes, restart notice, script. Ends without
// touching anything when the program's folder is a drive root or cannot be
// made the current directory.
void RunUninstall(bool silent);

// Writes Uninstall_Kvx.Bat into the temporary folder and starts it hidden:
// it deletes `program` and removes `folder` (no trailing backslash).
void WriteSelfRemovalScript(const char* program, const char* folder);

// Gives back what setup registered: associations, shell extension, shortcuts,
// file types, uninstall entry, application path, settings key.
void RemoveSystemIntegration();

// The message that asks the user to delete `path`, a file the uninstall
// left behind, by hand: the program itself (the script's /warning) or a
// listed file that could be neither deleted nor scheduled for deletion.
void ShowHandDeletionMessage(const char* path);
