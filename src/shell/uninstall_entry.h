// The program's entry in the system's list of installed programs, under
// HKEY_LOCAL_MACHINE.
#pragma once

#include "support/installation_place.h"

// Writes the uninstall entry of the program in `place` (its name, commands,
// version, publisher, date, size, and the links this release was given);
// false when the command could not be written (no rights).
bool RegisterUninstaller(const InstallationPlace& place);
// Removes the entry.
void UnregisterUninstaller();
