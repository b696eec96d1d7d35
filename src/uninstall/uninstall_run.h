// What the uninstall job's parts share: the state of one run, and the steps
// each part offers the others (deleting through a handle, scheduling for
// restart, the passes over the list).
#pragma once

#include <windows.h>

#include "support/config.h"
#include "support/entry_links.h"
#include "support/uninstall_list.h"
#include "support/system.h"
#include "support/text.h"

namespace uninstall_run {

typedef DWORD(WINAPI* FinalPathFunction)(HANDLE, LPSTR, DWORD, DWORD);
typedef BOOL(WINAPI* SetInformationFunction)(HANDLE, int, LPVOID, DWORD);

// The attributes SetFileAttributesA takes.
constexpr DWORD kSettableAttributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
    FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_OFFLINE |
    FILE_ATTRIBUTE_TEMPORARY;

// GetFinalPathNameByHandleA, or what a test put in its place
// (SetFinalPathSource); null where the system has none.
FinalPathFunction FinalPathSource();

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
  // A file in use could not even be renamed, but is scheduled: the user is
  // told that a restart is needed.
  bool restartNeeded = false;
  // Something of the installation is scheduled for deletion at the next
  // restart: until then the installation is not gone.
  bool scheduled = false;
  // The first file that could be neither deleted nor scheduled for deletion
  // (empty for none): it stays, and the user is told.
  char leftBehind[config::kPathSize] = "";
  // A listed entry stays for the user: the list stays too, the record of
  // what is left.
  bool listedLeft = false;
  void LeaveListed(const char* name) {
    listedLeft = true;
    if (leftBehind[0] == '\0') CopyText(leftBehind, sizeof(leftBehind), name);
  }
  // How the list's lines are written.
  ListEncoding encoding = ListEncoding::kAnsi;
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
  FinalPathFunction finalPath = FinalPathSource();
  SetInformationFunction setInformation =
      SystemFunction<SetInformationFunction>("kernel32", "SetFileInformationByHandle");
};

// The attributes of `name` (an entry name formed from run.prefix), or
// INVALID_FILE_ATTRIBUTES. `throughLink` is set when the entry, or a folder
// between the installation folder and it, is a link or junction: what lies
// behind one is not the installation's, so nothing there is changed. For an
// existing file, where the system allows, the folders on the way are left
// to DeleteFileEntry, which tells from what the file resolves to (or looks
// at them by name where the system cannot tell that).
DWORD ReadEntryAttributes(char* name, UninstallRun& run, bool* throughLink);

enum class FileDeletion { kDeleted, kNotDeleted, kLeadsOut };

// Deletes an existing file entry whose attributes are `attributes`, a
// read-only one too: where the system can tell, through one handle that is
// first checked to resolve to the entry itself, or else into its folder with
// no link on the way (kLeadsOut when not); where it cannot tell for this
// file, through the handle once no folder on the way is a link; else by its
// name. A file that stays keeps its attributes.
FileDeletion DeleteFileEntry(const char* name, DWORD attributes, UninstallRun& run);

// A file in use whose attributes are `attributes`: bared of its read-only,
// hidden and system bits, out of the way under a free temporary name,
// deleted at the next start (run.scheduled). The restart notice is needed
// only when even the rename fails; a file that cannot be scheduled keeps its
// name and its bits and is run.leftBehind.
void ScheduleDeleteAtRestart(const char* name, DWORD attributes, UninstallRun& run);

// Passes over the list until one deletes nothing; `listName` is the list's
// own name, deleted by the job after the passes, never scheduled.
void DeleteListedEntries(ListLines& lines, UninstallRun& run, const char* listName);

// Deletes a file of the installation folder itself, a read-only one too,
// unless it is a link. False when it is there still: it is then
// run.leftBehind, unless something was before it.
bool DeleteOwnFile(const char* fileName, UninstallRun& run);

// Clears the read-only bit of `name`, a file that is no link (the running
// program), so that a plain deletion can take it. False when it stays
// read-only.
bool ClearReadOnly(const char* name, UninstallRun& run);

}  // namespace uninstall_run
