// Registration of the Explorer extension modules kvxext.dll and, for a 32-bit
// process on 64-bit Windows, kvxext64.dll. They are only registered here,
// never loaded.
#pragma once

#include <windows.h>

#include "shell/setup_options.h"
#include "support/installation_place.h"

// Registers the modules in `place`'s folder when flag 23 (shell integration)
// is on, removes their entries when it is off. A module's class keys are
// written only when its file is there; under WOW64 each module's class and
// approval land in the registry view of the shell that loads it.
void SetShellExtension(const SetupOptions& options, const InstallationPlace& place);
