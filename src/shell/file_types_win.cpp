#include "shell/file_types.h"

#include <windows.h>
#include <shlobj.h>

#include "lang/local_strings.h"
#include "registry/reg_path.h"
#include "registry/registry.h"
#include "resources/resource_ids.h"
#include "support/config.h"
#include "support/paths.h"
#include "support/product.h"
#include "support/installation_place.h"
#include "support/shortfall.h"
#include "support/text.h"

namespace {

// A key that cannot be named is an entry not written, and counted.
void WriteFileTypeClass(const char* className, UINT descriptionId, const char* command,
                        const char* icon) {
  SetRegString(HKEY_CLASSES_ROOT, className, "", GetLocalString(descriptionId));
  char key[config::kRegPathSize];
  if (ComposeRegKey(key, sizeof(key), className, "\\shell\\open\\command")) {
    SetRegString(HKEY_CLASSES_ROOT, key, "", command);
  } else {
    shortfall::Count();
  }
  if (!ComposeRegKey(key, sizeof(key), className, "\\DefaultIcon")) {
    shortfall::Count();
    return;
  }
  // An icon chosen earlier, by us or by the user, stays.
  char current[config::kPathSize];
  GetRegString(HKEY_CLASSES_ROOT, key, "", current, "", sizeof(current));
  if (current[0] == '\0') SetRegString(HKEY_CLASSES_ROOT, key, "", icon);
}

}  // namespace

void RegisterFileTypes(const InstallationPlace& place) {
  // Without the whole path no command is written: a bare name would be
  // resolved through the search path.
  char program[config::kPathSize];
  if (!place.Sibling(KVX_MAIN_PROGRAM, program, sizeof(program))) {
    shortfall::Count();
    return;
  }

  // The program path is at most 1023 bytes; its additions fit the 32 spare.
  char command[config::kCommandSize];
  char archiveIcon[config::kCommandSize];
  char volumeIcon[config::kCommandSize];
  if (!QuotePath(program, command, sizeof(command)) ||
      !AppendWhole(command, sizeof(command), " \"%1\"") ||
      !CopyText(archiveIcon, sizeof(archiveIcon), program) ||
      !AppendWhole(archiveIcon, sizeof(archiveIcon), ",0") ||
      !CopyText(volumeIcon, sizeof(volumeIcon), program) ||
      !AppendWhole(volumeIcon, sizeof(volumeIcon), ",1")) {
    shortfall::Count();
    return;
  }

  WriteFileTypeClass(KVX_ARCHIVE_CLASS, IDS_ARCHIVE_TYPE, command, archiveIcon);
  WriteFileTypeClass(KVX_ZIP_CLASS, IDS_ZIP_TYPE, command, archiveIcon);
  SetRegString(HKEY_CLASSES_ROOT, ".rev", "", KVX_RECOVERY_CLASS);
  WriteFileTypeClass(KVX_RECOVERY_CLASS, IDS_RECOVERY_TYPE, command, volumeIcon);
  SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);  // returns nothing
}

void UnregisterFileTypes() {
  DeleteRegTree(HKEY_CLASSES_ROOT, KVX_ARCHIVE_CLASS);
  DeleteRegTree(HKEY_CLASSES_ROOT, KVX_ZIP_CLASS);
  DeleteRegTree(HKEY_CLASSES_ROOT, KVX_RECOVERY_CLASS);
  // .rev goes only while it still names our recovery volume class.
  char revOwner[config::kOwnerTypeSize];
  GetRegString(HKEY_CLASSES_ROOT, ".rev", "", revOwner, "", sizeof(revOwner));
  if (EqualsAsciiNoCase(revOwner, KVX_RECOVERY_CLASS)) DeleteRegTree(HKEY_CLASSES_ROOT, ".rev");
}
