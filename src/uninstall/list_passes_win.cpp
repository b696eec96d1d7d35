// The passes over the installation list.
#include <windows.h>

#include <cstring>

#include "support/ansi_names.h"
#include "support/config.h"
#include "support/system.h"
#include "support/text.h"
#include "support/paths.h"
#include "support/uninstall_list.h"
#include "uninstall/uninstall_run.h"

namespace uninstall_run {

namespace {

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

// The length of the root of `path`, with its separator: "X:\" or
// "\\server\share\"; 0 for a path without one.
size_t RootLength(const char* path) {
  if (path[0] != '\0' && path[1] == ':' && IsPathSeparator(path[2])) return 3;
  if (!IsPathSeparator(path[0]) || !IsPathSeparator(path[1])) return 0;
  int separators = 0;
  for (const char* p = path + 2; *p; p = NextChar(g_leadBytes, p)) {
    if (IsPathSeparator(*p) && ++separators == 2) return static_cast<size_t>(p - path) + 1;
  }
  return 0;
}

// The file a list line the rules refuse (it climbs out, is rooted or
// quoted) would reach, when one is there: its full name into `reached`
// (config::kPathSize bytes). An installer's mistake, most likely: the file
// it meant stays, and the user must hear of it. It is asked by its
// attributes alone, never opened, and only on the installation's own drive
// or share: never across the network or of a device, whatever the line
// says. A line that can name nothing (empty, a device, quotes inside, too
// long) reaches nothing.
bool RefusedLineReachesFile(char* line, const UninstallRun& run, char* reached) {
  char* entry = line;
  const size_t length = std::strlen(entry);
  // Quoted as on a command line.
  if (length >= 2 && entry[0] == '"' && entry[length - 1] == '"') {
    entry[length - 1] = '\0';
    ++entry;
  }
  if (entry[0] == '\0' || std::strchr(entry, '"') != nullptr || IsDeviceName(entry)) return false;
  // \\server\share, \\?\ and \\.\ names.
  if (IsPathSeparator(entry[0]) && IsPathSeparator(entry[1])) return false;
  char joined[config::kPathSize];
  const bool relative = !IsPathSeparator(entry[0]) && entry[1] != ':';
  if (relative ? !FormEntryName(joined, sizeof(joined), run.prefix, entry)
               : !CopyText(joined, sizeof(joined), entry))
    return false;
  // Folds the climbs and the drive's own folder: string work only.
  char* namePart = nullptr;
  const DWORD got = GetFullPathNameA(joined, config::kPathSize, reached, &namePart);
  if (got == 0 || got > static_cast<DWORD>(config::kLongestSystemPath)) return false;
  const size_t root = RootLength(run.prefix);
  if (root == 0 || std::strlen(reached) < root || IsDeviceName(reached)) return false;
  char reachedRoot[config::kPathSize];
  char ownRoot[config::kPathSize];
  CopyText(reachedRoot, static_cast<int>(root) + 1, reached);
  CopyText(ownRoot, static_cast<int>(root) + 1, run.prefix);
  // A stream of a file is no file of its own.
  if (CompareNoCase(reachedRoot, ownRoot) != 0 || std::strchr(reached + root, ':') != nullptr)
    return false;
  const DWORD attributes = GetFileAttributesA(reached);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// After the passes: the first refused line that reaches a file still there
// is run.leftBehind, under the full name it reaches (where the user finds
// it; the line's own spelling may climb or be quoted). The program and the
// list are no such file: the job deletes them later.
void NameRefusedEntryLeft(ListLines& lines, UninstallRun& run, const char* listName) {
  char line[config::kListLineSize];
  char name[config::kPathSize];
  char reached[config::kPathSize];
  bool whole = false;
  lines.Rewind();
  while (run.leftBehind[0] == '\0' && lines.Next(line, sizeof(line), &whole)) {
    // A line the code page cannot spell reaches nothing the rules refuse.
    if (!whole || !LineInCodePage(line, sizeof(line), run.encoding) ||
        FormListedEntryName(name, sizeof(name), run.prefix, line, whole))
      continue;
    if (line[0] == '\0' || IsDeviceName(line)) continue;
    if (IsEntryInsideFolder(line) && std::strchr(line, '"') == nullptr) continue;  // too long
    if (!RefusedLineReachesFile(line, run, reached)) continue;
    const char* reachedName = NamePosition(reached);
    char folder[config::kPathSize];
    CopyText(folder, static_cast<int>(reachedName - reached) + 1, reached);
    if (CompareNoCase(folder, run.prefix) == 0 &&
        (CompareNoCase(reachedName, run.programName) == 0 ||
         CompareNoCase(reachedName, listName) == 0))
      continue;
    CopyText(run.leftBehind, sizeof(run.leftBehind), reached);
  }
}

// How deep a listed entry lies below the installation folder: its
// separators, a trailing or doubled one not counted.
int EntryDepth(const char* entry) {
  int depth = 0;
  for (const char* p = entry; *p; p = NextChar(g_leadBytes, p)) {
    if (IsPathSeparator(*p) && p[1] != '\0' && !IsPathSeparator(p[1])) ++depth;
  }
  return depth;
}

// A folder for removal at the next restart, after what is scheduled before
// it; one that still holds something then is left by the system. One that
// cannot be scheduled would stay: it is named.
void ScheduleFolder(const char* name, UninstallRun& run) {
  if (MoveFileExA(name, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) return;
  run.LeaveListed(name);
}

// Calls visit(name, depth) for each listed folder that is still there,
// reached through no link.
template <typename Visit>
void ForEachListedFolder(ListLines& lines, UninstallRun& run, Visit visit) {
  char line[config::kListLineSize];
  char name[config::kPathSize];
  bool whole = false;
  lines.Rewind();
  while (lines.Next(line, sizeof(line), &whole)) {
    if (NameListedLine(name, sizeof(name), run.prefix, line, whole, run.encoding) !=
            ListedName::kName ||
        lstrlenA(name) > config::kLongestSystemPath)
      continue;
    bool throughLink = false;
    const DWORD attributes = ReadEntryAttributes(name, run, &throughLink);
    if (throughLink || attributes == INVALID_FILE_ATTRIBUTES ||
        !(attributes & FILE_ATTRIBUTE_DIRECTORY))
      continue;
    visit(name, EntryDepth(line));
  }
}

// Once files of the installation are scheduled, the folders they leave go
// at the same restart: the listed folders still there, deepest first, then
// the installation folder, each after the files (the system works through
// its list in order). The 9x family's wininit.ini removes no folder: there
// they stay.
void ScheduleFoldersAtRestart(ListLines& lines, UninstallRun& run) {
  if (!run.scheduled || NtMajorVersion() == 0) return;
  // One round finds the deepest folder, each later one schedules the
  // folders of one depth: no memory for a list of any length.
  int deepest = -1;
  ForEachListedFolder(lines, run, [&deepest](const char*, int depth) {
    if (depth > deepest) deepest = depth;
  });
  for (int depth = deepest; depth >= 0; --depth) {
    ForEachListedFolder(lines, run, [&run, depth](const char* name, int folderDepth) {
      if (folderDepth == depth) ScheduleFolder(name, run);
    });
  }
  char folder[config::kPathSize];
  CopyText(folder, sizeof(folder), run.prefix);
  *LastCharPosition(folder) = '\0';
  ScheduleFolder(folder, run);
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
  bool anyRefused = false;
  for (;;) {
    int deleted = 0;
    bool whole = false;
    for (int number = 0; lines.Next(line, sizeof(line), &whole); ++number) {
      if (settled.IsSettled(number)) continue;
      // Anyone who can write the folder can edit the list: nothing outside
      // the folder, no device and no name cut to fit is ever touched.
      const ListedName named =
          NameListedLine(name, sizeof(name), run.prefix, line, whole, run.encoding);
      if (named == ListedName::kRefused) {
        anyRefused = true;
        settled.Settle(number);
        continue;
      }
      if (named == ListedName::kGone) continue;
      // There, but no name the file functions take reaches it (the volume
      // keeps no short names): the user is told.
      if (named == ListedName::kOutOfReach) {
        run.LeaveListed(name);
        settled.Settle(number);
        continue;
      }
      // A full name past the limit of the file functions can be neither
      // checked for links nor deleted: when it is there, the user is told.
      if (lstrlenA(name) > config::kLongestSystemPath) {
        if (LongEntryExists(name)) run.LeaveListed(name);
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
        // A failed reset shows in the removal, which then fails too; a
        // folder that stays is scheduled with the others, or its files are.
        const bool readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
        if (readOnly)
          (void)SetFileAttributesA(name,
                                   (attributes & kSettableAttributes) & ~FILE_ATTRIBUTE_READONLY);
        if (RemoveDirectoryA(name)) {
          ++deleted;
          settled.Settle(number);
        } else if (readOnly) {
          // Its bit is a courtesy to the user, who keeps the folder.
          (void)SetFileAttributesA(name, attributes & kSettableAttributes);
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
      ScheduleDeleteAtRestart(name, attributes, run);
      settled.Settle(number);
    }
    if (deleted == 0) break;
    lines.Rewind();
  }
  if (anyRefused && run.leftBehind[0] == '\0') NameRefusedEntryLeft(lines, run, listName);
  ScheduleFoldersAtRestart(lines, run);
}

bool DeleteOwnFile(const char* fileName, UninstallRun& run) {
  char name[config::kPathSize];
  bool throughLink = false;
  if (!FormEntryName(name, sizeof(name), run.prefix, fileName)) return true;
  const DWORD attributes = ReadEntryAttributes(name, run, &throughLink);
  // A link there is not the installation's file: it is never followed, and
  // it stays without counting, as a listed link does.
  if (throughLink || attributes == INVALID_FILE_ATTRIBUTES) return true;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return true;
  if (DeleteFileEntry(name, attributes, run) != FileDeletion::kNotDeleted) return true;
  if (run.leftBehind[0] == '\0') CopyText(run.leftBehind, sizeof(run.leftBehind), name);
  return false;
}

}  // namespace uninstall_run
