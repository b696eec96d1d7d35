// The passes over the installation list.
#include <windows.h>

#include "support/program_path.h"
#include "support/uninstall_list.h"
#include "uninstall/uninstall_run.h"

namespace uninstall_run {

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

      bool throughLink = false;
      const DWORD attributes = ReadEntryAttributes(name, run, &throughLink);
      if (throughLink) {
        settled.Settle(number);
        continue;
      }
      if (attributes == INVALID_FILE_ATTRIBUTES) continue;
      if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        // A read-only folder cannot be removed; the removal below tells.
        SetFileAttributesA(name, 0);
        if (RemoveDirectoryA(name)) {
          ++deleted;
          settled.Settle(number);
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
