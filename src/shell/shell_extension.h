// Registration of the Explorer extension modules kvxext.dll and, for a 32-bit
// process on 64-bit Windows, kvxext64.dll. They are only registered here,
// never loaded.
#pragma once

#include <windows.h>

#include "shell/setup_options.h"

// Registers the modules when flag 23 (shell integration) is on, removes their
// entries when it is off.
void SetShellExtension(const SetupOptions& options);

// Registers (enable) or removes the entries of one module: `moduleName` is a
// bare file name beside the running program, `classId` the braced CLSID.
// The CLSID keys are written only when the module file is there. They and the
// approval land in registry view `view` (KEY_WOW64_32KEY, KEY_WOW64_64KEY, or
// 0 for the process's own): both are redirected under WOW64.
void RegisterShellModule(bool enable, const char* moduleName, const char* classId,
                         REGSAM view);
