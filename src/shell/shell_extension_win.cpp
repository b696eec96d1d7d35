#include "shell/shell_extension.h"

#include <windows.h>

#include "registry/reg_path.h"
#include "registry/registry.h"
#include "support/config.h"
#include "support/file.h"
#include "support/installation_place.h"
#include "support/shortfall.h"
#include "support/system.h"
#include "support/product.h"

namespace {

const char kClassId32[] = KVX_CLASS_ID_32;
const char kClassId64[] = KVX_CLASS_ID_64;

// Handler keys named by the class identifier itself, each with an empty default.
const char* const kOwnHandlerKeys[] = {
    KVX_ARCHIVE_CLASS "\\shellex\\ContextMenuHandlers\\",
    KVX_ARCHIVE_CLASS "\\shellex\\PropertySheetHandlers\\",
    KVX_ZIP_CLASS "\\shellex\\ContextMenuHandlers\\",
    KVX_ZIP_CLASS "\\shellex\\PropertySheetHandlers\\",
    "exefile\\shellex\\PropertySheetHandlers\\",
};
// Keys of fixed names whose default value names the class; removed whole.
const char* const kDropHandlerKeys[] = {
    KVX_ARCHIVE_CLASS "\\shellex\\DropHandler",
    KVX_ZIP_CLASS "\\shellex\\DropHandler",
};
// Keys of fixed names whose default value names the class; only the value is
// removed.
const char* const kSharedHandlerKeys[] = {
    "*\\shellex\\ContextMenuHandlers\\" KVX_HANDLER_NAME,
    "Folder\\shellex\\ContextMenuHandlers\\" KVX_HANDLER_NAME,
    "Folder\\shellex\\DragDropHandlers\\" KVX_HANDLER_NAME,
    "Drive\\shellex\\DragDropHandlers\\" KVX_HANDLER_NAME,
    "Directory\\shellex\\ContextMenuHandlers\\" KVX_HANDLER_NAME,
    "Directory\\shellex\\DragDropHandlers\\" KVX_HANDLER_NAME,
};
const char kApprovedKey[] = KVX_APPROVED_KEY;

// The CLSID entries, only for a module file that is really there; a module
// not shipped is no failure.
void WriteClassKeys(const InstallationPlace& place, const char* moduleName, const char* classKey,
                    const char* serverKey, REGSAM view) {
  char module[config::kPathSize];
  if (!place.Sibling(moduleName, module, sizeof(module))) {
    shortfall::Count();
    return;
  }
  if (!PathExists(module)) return;
  SetRegString(HKEY_CLASSES_ROOT, classKey, "", KVX_CLASS_NAME, view);
  SetRegString(HKEY_CLASSES_ROOT, serverKey, "", module, view);
  SetRegString(HKEY_CLASSES_ROOT, serverKey, "ThreadingModel", "Apartment", view);
}

// The entries of one module: `moduleName` is a bare file name in `place`'s
// folder, `classId` the braced CLSID. The CLSID keys are written only when
// the module file is there. They and the approval land in registry view
// `view` (KEY_WOW64_32KEY, KEY_WOW64_64KEY, or 0 for the process's own):
// both are redirected under WOW64.
void RegisterShellModule(const InstallationPlace& place, const char* moduleName,
                         const char* classId, REGSAM view) {
  char classKey[config::kRegPathSize];
  char serverKey[config::kRegPathSize];
  char key[config::kRegPathSize];
  // A key that cannot be named is an entry not written.
  if (ComposeRegKey(classKey, sizeof(classKey), "CLSID\\", classId) &&
      ComposeRegKey(serverKey, sizeof(serverKey), "CLSID\\", classId, "\\InProcServer32")) {
    WriteClassKeys(place, moduleName, classKey, serverKey, view);
  } else {
    shortfall::Count();
  }
  for (const char* prefix : kOwnHandlerKeys) {
    if (ComposeRegKey(key, sizeof(key), prefix, classId)) {
      SetRegString(HKEY_CLASSES_ROOT, key, "", "");
    } else {
      shortfall::Count();
    }
  }
  for (const char* fixed : kDropHandlerKeys) SetRegString(HKEY_CLASSES_ROOT, fixed, "", classId);
  for (const char* fixed : kSharedHandlerKeys) {
    SetRegString(HKEY_CLASSES_ROOT, fixed, "", classId);
  }
  // Approved is redirected too: each module is approved in its shell's view.
  SetRegString(HKEY_LOCAL_MACHINE, kApprovedKey, classId, KVX_APPROVAL_TEXT, view);
}

// Removes what RegisterShellModule writes for `classId`.
void UnregisterShellModule(const char* classId, REGSAM view) {
  char classKey[config::kRegPathSize];
  char serverKey[config::kRegPathSize];
  char key[config::kRegPathSize];
  // Child before parent: the deletion is not recursive.
  if (ComposeRegKey(classKey, sizeof(classKey), "CLSID\\", classId) &&
      ComposeRegKey(serverKey, sizeof(serverKey), "CLSID\\", classId, "\\InProcServer32")) {
    DeleteRegKey(HKEY_CLASSES_ROOT, serverKey, view);
    DeleteRegKey(HKEY_CLASSES_ROOT, classKey, view);
  }
  for (const char* prefix : kOwnHandlerKeys) {
    if (ComposeRegKey(key, sizeof(key), prefix, classId)) DeleteRegKey(HKEY_CLASSES_ROOT, key);
  }
  for (const char* fixed : kDropHandlerKeys) DeleteRegKey(HKEY_CLASSES_ROOT, fixed);
  for (const char* fixed : kSharedHandlerKeys) DeleteRegValue(HKEY_CLASSES_ROOT, fixed, "");
  DeleteRegValue(HKEY_LOCAL_MACHINE, kApprovedKey, classId, view);
}

}  // namespace

void SetShellExtension(const SetupOptions& options, const InstallationPlace& place) {
  const bool enable = options.flags[setup_option::kShellIntegration] != 0;
  // Under WOW64 each module's class lives in the view of the shell that loads
  // it: the 64-bit Explorer never looks into the 32-bit view.
  const bool wow64 = IsWow64();
  const REGSAM view32 = wow64 ? KEY_WOW64_32KEY : 0;
  if (!enable) {
    UnregisterShellModule(kClassId32, view32);
    if (wow64) UnregisterShellModule(kClassId64, KEY_WOW64_64KEY);
    return;
  }
  RegisterShellModule(place, KVX_SHELL_MODULE_32, kClassId32, view32);
  // Second, so that the shared handler keys name the 64-bit module.
  if (wow64) RegisterShellModule(place, KVX_SHELL_MODULE_64, kClassId64, KEY_WOW64_64KEY);
}
