// What the uninstall job's parts share: the state of one run, and the steps
// each part offers the others (deleting through a handle, scheduling for
// restart, the passes over the list).
#pragma once

#include <windows.h>

#include "support/config.h"
#include "support/entry_links.h"
#include "support/list_source.h"
#include "support/system.h"
#include "support/text.h"

namespace uninstall_run {

typedef DWORD(WINAPI* FinalPathFunction)(HANDLE, LPSTR, DWORD, DWORD);
typedef BOOL(WINAPI* SetInformationFunction)(HANDLE, int, LPVOID, DWORD);

// What one uninstall run works with, and what it learns on the way.
struct UninstallRun {
  UninstallRun(const char* program, const char* installationPrefix)
      : programName(NamePosition(program)), folders(installationPrefix) {
    CopyText(prefix, sizeof(prefix), installationPrefix);
  }
  // The running program's name part: deleted by the script, not by a pass.
  const char* programName;
  // The installation folder with its backslash: the prefix of every entry.
  char prefix[config::kPathSize];
  // A file in use could not even be renamed, but is scheduled.
  bool restartNeeded = false;
  // The first file that could be neither deleted nor scheduled for deletion
  // (empty for none): it stays, and the user is told.
  char leftBehind[config::kPathSize] = "";
  // The entries' folders, each checked for links on the way.
  FolderLinkCheck folders;
  // What the system resolves folders.Folder() to (GetFinalPathNameByHandleA,
  // without its \\?\ prefix), once folderResolved; empty when that cannot
  // be told. Asked only for a file that does not resolve to its own name.
  char resolvedFolder[config::kResolvedPathSize] = "";
  bool folderResolved = false;
  // The same for the installation folder, with a separator at its end, once
  // prefixResolved: a file that resolves to it followed by the entry's name
  // is the entry itself, reached through no link.
  char resolvedPrefix[config::kResolvedPathSize] = "";
  bool prefixResolved = false;
  // Both looked up, not imported: systems before Vista have neither (nor
  // file links); then a file is deleted by its name.
  FinalPathFunction finalPath =
      SystemFunction<FinalPathFunction>("kernel32", "GetFinalPathNameByHandleA");
  SetInformationFunction setInformation =
      SystemFunction<SetInformationFunction>("kernel32", "SetFileInformationByHandle");
};

// The attributes of `name` (an entry name formed from run.prefix), or
// INVALID_FILE_ATTRIBUTES. `throughLink` is set when the entry, or a folder
// between the installation folder and it, is a link or junction: what lies
// behind one is not the installation's, so nothing there is changed. For an
// existing file, where the system allows, the folders on the way are left
// to DeleteFileEntry, which tells from what the file resolves to.
DWORD ReadEntryAttributes(char* name, UninstallRun& run, bool* throughLink);

enum class FileDeletion { kDeleted, kNotDeleted, kLeadsOut };

// Deletes an existing file entry whose attributes are `attributes`, a
// read-only one too: where the system can tell, through one handle that is
// first checked to resolve to the entry itself, or else into its folder with
// no link on the way (kLeadsOut when not); else by its name.
FileDeletion DeleteFileEntry(const char* name, DWORD attributes, UninstallRun& run);

// A file in use: out of the way under a free temporary name, deleted at the
// next start. The restart notice is needed only when even the rename fails;
// a file that cannot be scheduled keeps its name and is run.leftBehind.
void ScheduleDeleteAtRestart(const char* name, UninstallRun& run);

// Passes over the list until one deletes nothing; `listName` is the list's
// own name, deleted by the job after the passes, never scheduled.
void DeleteListedEntries(ListLines& lines, UninstallRun& run, const char* listName);

// Deletes a file of the installation folder itself, unless it is a link;
// a read-only one only when `readOnlyToo`.
void DeleteOwnFile(const char* fileName, UninstallRun& run, bool readOnlyToo);

}  // namespace uninstall_run
