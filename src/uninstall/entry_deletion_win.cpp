// Deleting an entry without ever reaching through a link: the entry's folder
// checked on the way, the file resolved and deleted through one handle.
#include <windows.h>

#include <cstring>

#include "support/handles.h"
#include "support/program_path.h"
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

}  // namespace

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

}  // namespace uninstall_run
