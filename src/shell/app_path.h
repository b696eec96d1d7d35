// The application path of the main program and the entry in the system's
// list of installed programs, both under HKEY_LOCAL_MACHINE.
#pragma once

// Writes the application path of the main program beside the running one.
void RegisterAppPath();
// Writes the uninstall entry of the running program (its name, commands,
// version, publisher, date, size, and the links this release was given);
// false when the command could not be written (no rights).
bool RegisterUninstaller();
// Remove what the two above write.
void UnregisterAppPath();
void UnregisterUninstaller();

// The same for the program at `programPath`, an absolute file name; nothing
// is written when no path can be formed from it.
void RegisterAppPathFor(const char* programPath);
bool RegisterUninstallerFor(const char* programPath);

