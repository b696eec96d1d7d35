// Deleting an entry without ever reaching through a link: a file resolved
// and deleted through one handle, the folders on the way looked at for a
// folder (and for a file that resolves elsewhere than its own name, or
// whose resolution the system cannot tell).
#include <windows.h>

#include <cstring>

#include "support/handles.h"
#include "uninstall/uninstall.h"
#include "uninstall/uninstall_run.h"

namespace uninstall_run {

namespace {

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
  // A question mark is in no file name: the code page lacks a character of
  // the path, and two folders may show alike. That cannot be told.
  if (std::strchr(out, '?') != nullptr) {
    out[0] = '\0';
    return false;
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

// The entry's folder checked the slow way: no folder between the
// installation folder and it is a link, and what the system resolves it to
// (run.resolvedFolder, asked once per folder).
bool CheckEntryFolder(char* name, UninstallRun& run) {
  switch (run.folders.Check(name)) {
    case FolderLinkCheck::Way::kThroughLink:
      return false;
    case FolderLinkCheck::Way::kNewFolder:
      run.folderResolved = false;
      break;
    case FolderLinkCheck::Way::kKnownFolder:
      break;
  }
  return true;
}

// The installation folder as the system resolves it, with a separator at its
// end (run.resolvedPrefix, asked once a run); false when that cannot be told.
bool ResolvePrefix(UninstallRun& run) {
  if (!run.prefixResolved) {
    run.prefixResolved = true;
    char folder[config::kPathSize];
    CopyText(folder, sizeof(folder), run.prefix);
    const size_t length = std::strlen(folder);
    // A drive root (the job refuses to run there) has no folder to open.
    if (length < 2 || !IsPathSeparator(folder[length - 1]) || folder[length - 2] == ':') return false;
    folder[length - 1] = '\0';
    char* resolved = run.resolvedPrefix;
    if (!ResolvePath(folder, resolved, run)) return false;
    const size_t resolvedLength = std::strlen(resolved);
    if (resolvedLength == 0 || resolvedLength + 2 > sizeof(run.resolvedPrefix)) {
      resolved[0] = '\0';
      return false;
    }
    if (!IsPathSeparator(resolved[resolvedLength - 1])) {
      resolved[resolvedLength] = '\\';
      resolved[resolvedLength + 1] = '\0';
    }
  }
  return run.resolvedPrefix[0] != '\0';
}

// What an open file was found to be.
enum class Resolution { kEntry, kElsewhere, kUntold };

// Whether an open file resolves to the entry it was opened as, or at least
// into that entry's folder. Some systems (Wine) show a link to a file with
// its target's attributes and no reparse flag, and delete the target through
// it: where the name resolves to tells.
//
// The quick answer, taken for nearly every entry: the file resolves to the
// resolved installation folder followed by the entry's own name below it,
// byte for byte. A link on the way, or the entry being one, would resolve
// elsewhere (another drive gives another drive letter), so no folder needs
// to be looked at. Anything else (a name the list spells in another case
// or in short form, a link) is answered the slow way: no folder on the way
// is a link, and the file resolves into the entry's resolved folder; a link
// to a file in the same folder cannot lead out. kUntold when the system
// cannot resolve the file or its folder (some volumes answer no final path;
// a path the code page cannot spell is no answer).
Resolution ResolveEntry(HANDLE file, const char* name, UninstallRun& run) {
  char resolved[config::kResolvedPathSize];
  if (!ResolveHandle(file, resolved, run)) return Resolution::kUntold;
  const size_t prefixLength = std::strlen(run.prefix);
  if (ResolvePrefix(run)) {
    const size_t resolvedPrefixLength = std::strlen(run.resolvedPrefix);
    if (std::strncmp(resolved, run.resolvedPrefix, resolvedPrefixLength) == 0 &&
        std::strcmp(resolved + resolvedPrefixLength, name + prefixLength) == 0)
      return Resolution::kEntry;
  }
  char entry[config::kPathSize];
  CopyText(entry, sizeof(entry), name);
  if (!CheckEntryFolder(entry, run)) return Resolution::kElsewhere;
  if (!run.folderResolved) {
    run.folderResolved = true;
    // A folder that cannot be resolved leaves resolvedFolder empty: untold.
    (void)ResolvePath(run.folders.Folder(), run.resolvedFolder, run);
  }
  if (run.resolvedFolder[0] == '\0') return Resolution::kUntold;
  char* resolvedName = const_cast<char*>(NamePosition(resolved));
  if (resolvedName == resolved || !IsPathSeparator(resolvedName[-1]))
    return Resolution::kElsewhere;
  resolvedName[-1] = '\0';
  return CompareNoCase(resolved, run.resolvedFolder) == 0 ? Resolution::kEntry
                                                          : Resolution::kElsewhere;
}

// True when the file open as `file` (or, with none, the name) is the entry
// itself. Where the system cannot tell what the file resolves to, the
// folders on its way are looked at by name, as on systems without the
// function: "cannot tell" is never taken for "leads out", or nothing would
// be deleted on such a volume.
bool IsEntryItself(HANDLE file, const char* name, UninstallRun& run) {
  if (file != INVALID_HANDLE_VALUE) {
    switch (ResolveEntry(file, name, run)) {
      case Resolution::kEntry:
        return true;
      case Resolution::kElsewhere:
        return false;
      case Resolution::kUntold:
        break;
    }
  }
  char entry[config::kPathSize];
  CopyText(entry, sizeof(entry), name);
  return CheckEntryFolder(entry, run);
}

// Gives an open file the attributes `attributes` (FILE_ATTRIBUTE_NORMAL for
// none of the settable ones).
bool SetOpenFileAttributes(HANDLE file, DWORD attributes, UninstallRun& run) {
  FileBasicInfo basic;
  ZeroMemory(&basic, sizeof(basic));  // times of 0 stay as they are
  basic.fileAttributes = attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
  return run.setInformation(file, kFileBasicInfo, &basic, sizeof(basic)) != FALSE;
}

// Set by tests in place of the system's function.
FinalPathSourceFunction g_finalPathSource = nullptr;

}  // namespace

FinalPathFunction FinalPathSource() {
  if (g_finalPathSource != nullptr) return g_finalPathSource;
  return SystemFunction<FinalPathFunction>("kernel32", "GetFinalPathNameByHandleA");
}

FileDeletion DeleteFileEntry(const char* name, DWORD attributes, UninstallRun& run) {
  const bool readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  if (run.finalPath == nullptr || run.setInformation == nullptr) {
    // A failed reset shows in the deletion, which then fails too.
    const bool cleared = readOnly && SetFileAttributesA(name, 0);
    if (DeleteFileA(name)) return FileDeletion::kDeleted;
    // The bit comes back for the file that stays; should it not, the file
    // is scheduled or named all the same.
    if (cleared) (void)SetFileAttributesA(name, attributes & kSettableAttributes);
    return FileDeletion::kNotDeleted;
  }
  FileHandle file(CreateFileA(name, DELETE | FILE_WRITE_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file.IsValid()) {
    // In use, most likely: told apart from a link before it is moved away.
    FileHandle probe(CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, 0, nullptr));
    return IsEntryItself(probe.Get(), name, run) ? FileDeletion::kNotDeleted
                                                 : FileDeletion::kLeadsOut;
  }
  if (!IsEntryItself(file.Get(), name, run)) return FileDeletion::kLeadsOut;
  // A failed reset shows in the deletion, which then fails too.
  const bool cleared = readOnly && SetOpenFileAttributes(file.Get(), 0, run);
  FileDispositionInfo disposition = {TRUE};
  // Gone when the handle closes, on return.
  if (run.setInformation(file.Get(), kFileDispositionInfo, &disposition, sizeof(disposition)))
    return FileDeletion::kDeleted;
  // The bit comes back for the file that stays; should it not, the file is
  // scheduled or named all the same.
  if (cleared)
    (void)SetOpenFileAttributes(file.Get(), attributes & kSettableAttributes, run);
  return FileDeletion::kNotDeleted;
}

bool ClearReadOnly(const char* name, UninstallRun& run) {
  if (run.setInformation == nullptr) {
    // Systems without the function have no file links.
    const DWORD attributes = GetFileAttributesA(name);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY))
      return true;
    const DWORD cleared = (attributes & kSettableAttributes) & ~FILE_ATTRIBUTE_READONLY;
    return SetFileAttributesA(name, cleared != 0 ? cleared : FILE_ATTRIBUTE_NORMAL) != FALSE;
  }
  // The link itself, should it be one: its target is never changed.
  FileHandle file(CreateFileA(name, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  BY_HANDLE_FILE_INFORMATION information;
  if (!file.IsValid() || !GetFileInformationByHandle(file.Get(), &information)) return false;
  const DWORD attributes = information.dwFileAttributes;
  if (!(attributes & FILE_ATTRIBUTE_READONLY)) return true;
  if (IsLink(attributes)) return false;
  return SetOpenFileAttributes(
      file.Get(), (attributes & kSettableAttributes) & ~FILE_ATTRIBUTE_READONLY, run);
}

DWORD ReadEntryAttributes(char* name, UninstallRun& run, bool* throughLink) {
  *throughLink = false;
  const DWORD attributes = GetFileAttributesA(name);
  if (IsLink(attributes)) {
    *throughLink = true;
    return INVALID_FILE_ATTRIBUTES;
  }
  // A file is checked through the handle it is deleted with, where the
  // system allows: what it resolves to tells of every folder on the way
  // (where it cannot tell, DeleteFileEntry looks at them by name).
  // A folder is removed by its name, so the folders on its way are looked at.
  const bool checkedByHandle = attributes != INVALID_FILE_ATTRIBUTES &&
                               !(attributes & FILE_ATTRIBUTE_DIRECTORY) &&
                               run.finalPath != nullptr && run.setInformation != nullptr;
  if (!checkedByHandle && !CheckEntryFolder(name, run)) {
    *throughLink = true;
    return INVALID_FILE_ATTRIBUTES;
  }
  return attributes;
}

}  // namespace uninstall_run

void SetFinalPathSource(FinalPathSourceFunction source) {
  uninstall_run::g_finalPathSource = source;
}
