#include "shell/app_path.h"

#include <windows.h>

#include "registry/registry.h"
#include "support/config.h"
#include "support/product.h"
#include "support/shortfall.h"

namespace {
const char kAppPathKey[] = KVX_APP_PATH_KEY;
}  // namespace

void RegisterAppPath(const InstallationPlace& place) {
  char mainProgram[config::kPathSize];
  if (!place.Sibling(KVX_MAIN_PROGRAM, mainProgram, sizeof(mainProgram))) {
    shortfall::Count();
    return;
  }
  // A path, not a command line: the shell reads it unquoted.
  SetRegString(HKEY_LOCAL_MACHINE, kAppPathKey, "", mainProgram);
  SetRegString(HKEY_LOCAL_MACHINE, kAppPathKey, "Path", place.folder);
}

// One key, without recursion: setup never writes subkeys there.
void UnregisterAppPath() { DeleteRegKey(HKEY_LOCAL_MACHINE, kAppPathKey); }
