#include <windows.h>
#include <shlobj.h>

#include "registry/registry.h"
#include "shell/app_path.h"
#include "shell/uninstall_entry.h"
#include "shell/associations.h"
#include "shell/file_types.h"
#include "shell/setup_options.h"
#include "shell/shell_extension.h"
#include "shell/shortcuts.h"
#include "support/shortfall.h"
#include "uninstall/uninstall.h"

// Every shell operation removes what it created: the apply operations when
// called with all flags off, the others through their own removal. The order
// matters: the associations are given back from the previous owners saved
// under the settings key, so that key goes last.
bool RemoveSystemIntegration(const InstallationPlace& place) {
  const int shortfallBefore = shortfall::Read();
  SetupOptions options;
  ZeroMemory(&options, sizeof(options));
  SetAssociations(options, place);
  SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_FLUSH, nullptr, nullptr);  // returns nothing
  SetShellExtension(options, place);
  SetShortcuts(options, place, nullptr);
  UnregisterFileTypes();
  UnregisterUninstaller();
  UnregisterAppPath();
  DeleteRegTree(HKEY_CURRENT_USER, "");
  return shortfall::Read() == shortfallBefore;
}
