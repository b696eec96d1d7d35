#include "shell/uninstall_entry.h"

#include <windows.h>

#include "lang/local_strings.h"
#include "registry/registry.h"
#include "resources/resource_ids.h"
#include "resources/version.h"
#include "support/ansi_names.h"
#include "support/config.h"
#include "support/entry_links.h"
#include "support/format.h"
#include "support/list_source.h"
#include "support/paths.h"
#include "support/product.h"
#include "support/shortfall.h"
#include "support/text.h"
#include "support/uninstall_list.h"

namespace {

const char kUninstallKey[] = KVX_UNINSTALL_KEY;

// The kilobytes, rounded up, of the files the installation list names that
// exist, with the rules of the uninstall job: nothing outside the folder,
// no device, no link. 0 without a list.
DWORD ListedKilobytes(const InstallationPlace& place) {
  char prefix[config::kPathSize];
  char list[config::kPathSize];
  if (!place.Sibling("", prefix, sizeof(prefix)) ||
      !place.Sibling(KVX_LIST_FILE, list, sizeof(list)))
    return 0;
  File file;
  if (!file.OpenExisting(list)) return 0;
  FileSource source(file);
  ListText text(source);
  ListLines lines(text);
  char line[config::kListLineSize];
  char name[config::kPathSize];
  bool whole = false;
  unsigned long long bytes = 0;
  FolderLinkCheck folders(prefix);
  while (lines.Next(line, sizeof(line), &whole)) {
    if (NameListedLine(name, sizeof(name), prefix, line, whole, text.Encoding()) !=
        ListedName::kName)
      continue;
    if (folders.Check(name) == FolderLinkCheck::Way::kThroughLink) continue;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(name, GetFileExInfoStandard, &data)) continue;
    if (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
    bytes += (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  }
  // Shifted, not divided: no 64-bit division routine in the program.
  const unsigned long long kilobytes = (bytes + 1023) >> 10;
  return kilobytes > 0xFFFFFFFFull ? 0xFFFFFFFFul : static_cast<DWORD>(kilobytes);
}

}  // namespace

bool RegisterUninstaller(const InstallationPlace& place) {
  // Run with administrator rights: unquoted, C:\Program Files\... would let a
  // planted C:\Program.exe start instead. Without a working command there is
  // no entry at all: a listed name that cannot uninstall helps nobody.
  char command[config::kCommandSize];
  if (!QuotePath(place.program, command, sizeof(command))) return false;
  SetRegString(HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayName",
               GetLocalString(IDS_DISPLAY_NAME));
  const bool registered =
      SetRegString(HKEY_LOCAL_MACHINE, kUninstallKey, "UninstallString", command);
  // Package managers that uninstall without asking look for this one: it
  // never shows a window and tells how it ended in its exit code.
  if (AppendWhole(command, sizeof(command), " /quiet")) {
    SetRegString(HKEY_LOCAL_MACHINE, kUninstallKey, "QuietUninstallString", command);
  } else {
    shortfall::Count();
  }
  // What the list of installed programs shows beside the name.
  char icon[config::kPathSize];
  if (place.Sibling(KVX_MAIN_PROGRAM ",0", icon, sizeof(icon))) {
    SetRegString(HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayIcon", icon);
  } else {
    shortfall::Count();
  }
  SetRegString(HKEY_LOCAL_MACHINE, kUninstallKey, "Publisher", KVX_PUBLISHER);
  SetRegString(HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayVersion", KVX_VERSION_TEXT);
  SetRegDword(HKEY_LOCAL_MACHINE, kUninstallKey, "VersionMajor", KVX_VERSION_MAJOR);
  SetRegDword(HKEY_LOCAL_MACHINE, kUninstallKey, "VersionMinor", KVX_VERSION_MINOR);
  // Only the pages a vendor gave this release: the entry offers no link that
  // leads nowhere, nor one an earlier release left behind.
#ifdef KVX_URL_INFO_ABOUT
  SetRegString(HKEY_LOCAL_MACHINE, kUninstallKey, "URLInfoAbout", KVX_URL_INFO_ABOUT);
#else
  DeleteRegValue(HKEY_LOCAL_MACHINE, kUninstallKey, "URLInfoAbout");
#endif
#ifdef KVX_HELP_LINK
  SetRegString(HKEY_LOCAL_MACHINE, kUninstallKey, "HelpLink", KVX_HELP_LINK);
#else
  DeleteRegValue(HKEY_LOCAL_MACHINE, kUninstallKey, "HelpLink");
#endif
  // The day of this setup, as the list of installed programs reads it.
  SYSTEMTIME today;
  GetLocalTime(&today);
  char date[9];
  if (FormatDate(today.wYear, today.wMonth, today.wDay, date, sizeof(date))) {
    SetRegString(HKEY_LOCAL_MACHINE, kUninstallKey, "InstallDate", date);
  } else {
    shortfall::Count();
  }
  SetRegString(HKEY_LOCAL_MACHINE, kUninstallKey, "InstallLocation", place.folder);
  SetRegDword(HKEY_LOCAL_MACHINE, kUninstallKey, "EstimatedSize", ListedKilobytes(place));
  // Setup offers no change or repair: the list shows only Uninstall.
  SetRegDword(HKEY_LOCAL_MACHINE, kUninstallKey, "NoModify", 1);
  SetRegDword(HKEY_LOCAL_MACHINE, kUninstallKey, "NoRepair", 1);
  return registered;
}

// One key, without recursion: setup never writes subkeys there.
void UnregisterUninstaller() { DeleteRegKey(HKEY_LOCAL_MACHINE, kUninstallKey); }
