// The application path of the main program under HKEY_LOCAL_MACHINE, by
// which the shell starts it by its bare name.
#pragma once

#include "support/installation_place.h"

// Writes the application path of the main program in `place`'s folder;
// counted in the job's shortfall when no path can be formed.
void RegisterAppPath(const InstallationPlace& place);
// Removes what RegisterAppPath writes.
void UnregisterAppPath();
