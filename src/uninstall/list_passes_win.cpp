// The passes over the installation list.
#include <windows.h>

#include "support/config.h"
#include "support/program_path.h"
#include "support/text.h"
#include "support/uninstall_list.h"
#include "uninstall/uninstall_run.h"

namespace uninstall_run {

namespace {

// The attributes SetFileAttributesA takes.
constexpr DWORD kSettable = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                            FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                            FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_OFFLINE |
                            FILE_ATTRIBUTE_TEMPORARY;

// Whether an entry whose full name passes the limit of the ANSI file
// functions is there, asked through the wide function with the long-path
// prefix (which only reads). Where that cannot be asked (the 9x family), it
// counts as there: the user is told rather than left unaware.
bool LongEntryExists(const char* name) {
  WCHAR wide[config::kResolvedPathSize];
  const char* rest = name;
  if (name[0] == '\\' && name[1] == '\\') {
    lstrcpyW(wide, L"\\\\?\\UNC\\");
    rest = name + 2;
  } else {
    lstrcpyW(wide, L"\\\\?\\");
  }
  const int start = lstrlenW(wide);
  if (MultiByteToWideChar(CP_ACP, 0, rest, -1, wide + start, config::kResolvedPathSize - start) ==
      0)
    return false;
  if (GetFileAttributesW(wide) != INVALID_FILE_ATTRIBUTES) return true;
  // There but out of reach; a name no file can have (bytes a list may hold
  // by mistake) is not there, and the user is not sent looking for it.
  const DWORD error = GetLastError();
  return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ||
         error == ERROR_CALL_NOT_IMPLEMENTED;
}

}  // namespace

// A folder listed before its contents goes in the pass after the one that
// emptied it.
void DeleteListedEntries(ListLines& lines, UninstallRun& run, const char* listName) {
  char line[config::kListLineSize];
  char name[config::kPathSize];
  // A line whose entry is gone, or that can never be one, stays so: later
  // passes skip it instead of asking the file system again.
  SettledLines settled;
  for (;;) {
    int deleted = 0;
    bool whole = false;
    for (int number = 0; lines.Next(line, sizeof(line), &whole); ++number) {
      if (settled.IsSettled(number)) continue;
      // Anyone who can write the folder can edit the list: nothing outside
      // the folder, no device and no name cut to fit is ever touched.
      if (!FormListedEntryName(name, sizeof(name), run.prefix, line, whole)) {
        settled.Settle(number);
        continue;
      }
      // A full name past the limit of the file functions can be neither
      // checked for links nor deleted: when it is there, the user is told.
      if (lstrlenA(name) > config::kLongestSystemPath) {
        if (run.leftBehind[0] == '\0' && LongEntryExists(name))
          CopyText(run.leftBehind, sizeof(run.leftBehind), name);
        settled.Settle(number);
        continue;
      }

      bool throughLink = false;
      const DWORD attributes = ReadEntryAttributes(name, run, &throughLink);
      if (throughLink) {
        settled.Settle(number);
        continue;
      }
      if (attributes == INVALID_FILE_ATTRIBUTES) continue;
      if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        // A read-only folder cannot be removed: the bit is cleared for the
        // removal and given back to a folder that stays (it still holds
        // something), which keeps its other attributes throughout.
        const bool readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
        if (readOnly) SetFileAttributesA(name, (attributes & kSettable) & ~FILE_ATTRIBUTE_READONLY);
        if (RemoveDirectoryA(name)) {
          ++deleted;
          settled.Settle(number);
        } else if (readOnly) {
          SetFileAttributesA(name, attributes & kSettable);
        }
        continue;
      }
      const FileDeletion deletion = DeleteFileEntry(name, attributes, run);
      if (deletion != FileDeletion::kNotDeleted) {
        if (deletion == FileDeletion::kDeleted) ++deleted;
        settled.Settle(number);
        continue;
      }
      // The running program and the open list are deleted later, not scheduled.
      const char* entryName = NamePosition(name);
      if (CompareNoCase(entryName, run.programName) == 0 ||
          CompareNoCase(entryName, listName) == 0)
        continue;
      // Scheduled once: the restart list must not gain the same line again
      // on every later pass.
      ScheduleDeleteAtRestart(name, run);
      settled.Settle(number);
    }
    if (deleted == 0) break;
    lines.Rewind();
  }
}

void DeleteOwnFile(const char* fileName, UninstallRun& run, bool readOnlyToo) {
  char name[config::kPathSize];
  bool throughLink = false;
  if (!FormEntryName(name, sizeof(name), run.prefix, fileName)) return;
  const DWORD attributes = ReadEntryAttributes(name, run, &throughLink);
  if (throughLink || attributes == INVALID_FILE_ATTRIBUTES) return;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return;
  DeleteFileEntry(name, readOnlyToo ? attributes : attributes & ~FILE_ATTRIBUTE_READONLY, run);
}

}  // namespace uninstall_run
