#include "uninstall/uninstall.h"

#include <windows.h>

#include <cstring>

#include "lang/local_strings.h"
#include "resources/resource_ids.h"
#include "support/file.h"
#include "support/format.h"
#include "support/entry_links.h"
#include "support/handles.h"
#include "support/program_path.h"
#include "support/system.h"
#include "support/text.h"
#include "support/list_source.h"
#include "support/uninstall_list.h"
#include "uninstall/wininit_rename.h"
#include "support/product.h"

namespace {

const char kListName[] = KVX_LIST_FILE;

typedef DWORD(WINAPI* FinalPathFunction)(HANDLE, LPSTR, DWORD, DWORD);
typedef BOOL(WINAPI* SetInformationFunction)(HANDLE, int, LPVOID, DWORD);
// What SetInformationFunction takes (the system's headers give them only
// for Vista and later).
const int kFileBasicInfo = 0;
const int kFileDispositionInfo = 4;
struct FileBasicInfo {
  LARGE_INTEGER creationTime, lastAccessTime, lastWriteTime, changeTime;
  DWORD fileAttributes;
};
struct FileDispositionInfo {
  BOOLEAN deleteFile;
};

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
  // A file in use could not even be renamed.
  bool restartNeeded = false;
  // The entries' folders, each checked for links on the way.
  FolderLinkCheck folders;
  // What the system resolves folders.Folder() to (GetFinalPathNameByHandleA,
  // without its \\?\ prefix); empty when that cannot be told.
  char resolvedFolder[config::kResolvedPathSize] = "";
  // Both looked up, not imported: systems before Vista have neither (nor
  // file links); then a file is deleted by its name.
  FinalPathFunction finalPath =
      SystemFunction<FinalPathFunction>("kernel32", "GetFinalPathNameByHandleA");
  SetInformationFunction setInformation =
      SystemFunction<SetInformationFunction>("kernel32", "SetFileInformationByHandle");
};

// The path the system resolves an open file or folder to, without its
// \\?\ prefix, into `out` (config::kResolvedPathSize bytes); false when that
// cannot be told.
bool ResolveHandle(HANDLE file, char* out, UninstallRun& run) {
  out[0] = '\0';
  if (run.finalPath == nullptr) return false;
  const int size = config::kResolvedPathSize;
  const DWORD length = run.finalPath(file, out, size, 0);
  if (length == 0 || length >= static_cast<DWORD>(size)) {
    out[0] = '\0';
    return false;
  }
  if (std::strncmp(out, "\\\\?\\UNC\\", 8) == 0) {
    out[6] = '\\';
    std::memmove(out, out + 6, length - 6 + 1);
  } else if (std::strncmp(out, "\\\\?\\", 4) == 0) {
    std::memmove(out, out + 4, length - 4 + 1);
  }
  return true;
}

// ResolveHandle for a name, opened without access: this opens files that
// others hold open, too.
bool ResolvePath(const char* name, char* out, UninstallRun& run) {
  out[0] = '\0';
  if (run.finalPath == nullptr) return false;
  FileHandle file(CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return file.IsValid() && ResolveHandle(file.Get(), out, run);
}

// True when an open file resolves into the folder of the entry it was opened
// as (run.resolvedFolder). Some systems (Wine) show a link to a file with its
// target's attributes and no reparse flag, and delete the target through it:
// where the name resolves to tells. A link to a file in the same folder
// cannot lead out.
bool ResolvesIntoEntryFolder(HANDLE file, UninstallRun& run) {
  char resolved[config::kResolvedPathSize];
  if (run.resolvedFolder[0] == '\0' || !ResolveHandle(file, resolved, run)) return false;
  char* resolvedName = const_cast<char*>(NamePosition(resolved));
  if (resolvedName == resolved || !IsPathSeparator(resolvedName[-1])) return false;
  resolvedName[-1] = '\0';
  return CompareNoCase(resolved, run.resolvedFolder) == 0;
}

enum class FileDeletion { kDeleted, kNotDeleted, kLeadsOut };

// Deletes an existing file entry whose attributes are `attributes`, a
// read-only one too: where the system can tell, through one handle that is
// first checked to resolve into the entry's folder; else by its name.
FileDeletion DeleteFileEntry(const char* name, DWORD attributes, UninstallRun& run) {
  if (run.finalPath == nullptr || run.setInformation == nullptr) {
    if (attributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesA(name, 0);
    return DeleteFileA(name) ? FileDeletion::kDeleted : FileDeletion::kNotDeleted;
  }
  FileHandle file(CreateFileA(name, DELETE | FILE_WRITE_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file.IsValid()) {
    // In use, most likely: told apart from a link before it is moved away.
    FileHandle probe(CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, 0, nullptr));
    if (!probe.IsValid() || !ResolvesIntoEntryFolder(probe.Get(), run))
      return FileDeletion::kLeadsOut;
    return FileDeletion::kNotDeleted;
  }
  if (!ResolvesIntoEntryFolder(file.Get(), run)) return FileDeletion::kLeadsOut;
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    FileBasicInfo basic;
    ZeroMemory(&basic, sizeof(basic));  // times of 0 stay as they are
    basic.fileAttributes = FILE_ATTRIBUTE_NORMAL;
    run.setInformation(file.Get(), kFileBasicInfo, &basic, sizeof(basic));
  }
  FileDispositionInfo disposition = {TRUE};
  // Gone when the handle closes, on return.
  return run.setInformation(file.Get(), kFileDispositionInfo, &disposition, sizeof(disposition))
             ? FileDeletion::kDeleted
             : FileDeletion::kNotDeleted;
}

// The attributes of `name` (an entry name formed from run.prefix), or
// INVALID_FILE_ATTRIBUTES. `throughLink` is set when the entry, or a folder
// between the installation folder and it, is a link or junction: what lies
// behind one is not the installation's, so nothing there is touched, not
// even an attribute.
DWORD ReadEntryAttributes(char* name, UninstallRun& run, bool* throughLink) {
  *throughLink = false;
  switch (run.folders.Check(name)) {
    case FolderLinkCheck::Way::kThroughLink:
      *throughLink = true;
      return INVALID_FILE_ATTRIBUTES;
    case FolderLinkCheck::Way::kNewFolder:
      ResolvePath(run.folders.Folder(), run.resolvedFolder, run);
      break;
    case FolderLinkCheck::Way::kKnownFolder:
      break;
  }
  const DWORD attributes = GetFileAttributesA(name);
  if (IsLink(attributes)) {
    *throughLink = true;
    return INVALID_FILE_ATTRIBUTES;
  }
  return attributes;
}

void ShowUninstallBox(const char* text, UINT flags) {
  MessageBoxA(nullptr, text, GetLocalString(IDS_CAPTION), flags | MB_SETFOREGROUND);
}

// The 9x family keeps delayed deletions as NUL=<name> lines of [Rename] in
// wininit.ini. The profile call would replace an earlier NUL line, so the
// line is added to the file's text.
void AddWininitEntry(const char* name) {
  char profile[config::kPathSize];
  const UINT got = GetWindowsDirectoryA(profile, sizeof(profile));
  if (got == 0 || got >= sizeof(profile)) return;
  if (!AppendBackslash(profile, sizeof(profile)) ||
      !AppendWhole(profile, sizeof(profile), "wininit.ini"))
    return;
  // The system works through wininit.ini before long names exist.
  char shortName[config::kPathSize];
  const DWORD shortLength = GetShortPathNameA(name, shortName, sizeof(shortName));
  const char* value = (shortLength > 0 && shortLength < sizeof(shortName)) ? shortName : name;

  // The profile functions of the 9x family cache files: write it out first.
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, profile);
  static char text[config::kWininitSize];
  FileHandle file(CreateFileA(profile, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsValid()) return;
  const DWORD size = GetFileSize(file.Get(), nullptr);
  DWORD read = 0;
  if (size >= sizeof(text) || !ReadFile(file.Get(), text, size, &read, nullptr) || read != size)
    return;
  int length = static_cast<int>(size);
  text[length] = '\0';
  if (!AddRenameEntry(text, &length, sizeof(text), value)) return;
  // The new text only adds to the old one, so writing it over from the start
  // leaves no stale tail.
  SetFilePointer(file.Get(), 0, nullptr, FILE_BEGIN);
  WriteWhole(file.Get(), text, static_cast<DWORD>(length));
}

// A file in use: out of the way under a free temporary name, deleted at the
// next start. The restart notice is needed only when even the rename fails.
void ScheduleDeleteAtRestart(const char* name, UninstallRun& run) {
  char temporary[config::kPathSize];
  bool formed = false;
  for (int i = 0; i < config::kTempNameTries; ++i) {
    formed = FormTempName(temporary, sizeof(temporary), name, i);
    if (!formed || !PathExists(temporary)) break;
  }
  const char* taken = name;
  if (formed && MoveFileA(name, temporary)) {
    taken = temporary;
  } else {
    run.restartNeeded = true;
  }
  if (NtMajorVersion() != 0) {
    MoveFileExA(taken, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  } else {
    AddWininitEntry(taken);
  }
}

// Passes over the list until one deletes nothing: a folder listed before its
// contents goes in the pass after the one that emptied it.
void DeleteListedEntries(ListLines& lines, UninstallRun& run) {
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
          CompareNoCase(entryName, kListName) == 0)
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

// Deletes a file of the installation folder itself, unless it is a link;
// a read-only one only with `readOnlyToo`.
void DeleteOwnFile(const char* fileName, UninstallRun& run, bool readOnlyToo) {
  char name[config::kPathSize];
  bool throughLink = false;
  if (!FormEntryName(name, sizeof(name), run.prefix, fileName)) return;
  const DWORD attributes = ReadEntryAttributes(name, run, &throughLink);
  if (throughLink || attributes == INVALID_FILE_ATTRIBUTES) return;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return;
  DeleteFileEntry(name, readOnlyToo ? attributes : attributes & ~FILE_ATTRIBUTE_READONLY, run);
}

}  // namespace

void RunUninstall(bool silent) {
  char program[config::kPathSize];
  char folder[config::kPathSize];
  if (!GetProgramPath(program, sizeof(program)) || !GetProgramFolder(folder, sizeof(folder)))
    return;
  // In a drive root the list could name anything on the drive.
  if (IsRootFolder(folder)) return;
  // Uninstall.lst and the help index are named relative to the folder.
  if (!SetCurrentDirectoryA(folder)) return;

  char prefix[config::kPathSize];
  CopyText(prefix, sizeof(prefix), folder);
  if (!AppendBackslash(prefix, sizeof(prefix))) return;
  UninstallRun run(program, prefix);

  if (!silent &&
      MessageBoxA(nullptr, GetLocalString(IDS_CONFIRM), GetLocalString(IDS_CAPTION),
                  MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND) != IDYES)
    return;

  File list;
  if (!list.OpenExisting(kListName)) {
    char ownFormat[config::kStringSize];
    GetOwnString(IDS_CANNOT_OPEN_LIST, ownFormat, sizeof(ownFormat));
    char text[config::kStringSize];
    FormatOneString(text, sizeof(text), GetLocalString(IDS_CANNOT_OPEN_LIST), ownFormat,
                    kListName);
    ShowUninstallBox(text, MB_ICONERROR);
    return;
  }

  RemoveSystemIntegration();
  // Strings from here on come from the program itself, still translated.
  g_extResource.Unload();
  DeleteOwnFile(KVX_HELP_INDEX, run, true);
  DeleteOwnFile(KVX_HELP_SEARCH_INDEX, run, true);

  FileSource source(list);
  ListLines lines(source);
  DeleteListedEntries(lines, run);
  list.CloseFile();
  DeleteOwnFile(kListName, run, false);

  if (run.restartNeeded) ShowUninstallBox(GetLocalString(IDS_RESTART_NEEDED), MB_ICONINFORMATION);
  WriteSelfRemovalScript(program, folder);
}
