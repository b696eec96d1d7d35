// Deleting an entry without ever reaching through a link: a file resolved
// and deleted through one handle, the folders on the way looked at for a
// folder (and for a file that resolves elsewhere than its own name).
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

// True when an open file resolves to the entry it was opened as, or at least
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
// to a file in the same folder cannot lead out.
bool ResolvesIntoEntryFolder(HANDLE file, const char* name, UninstallRun& run) {
  char resolved[config::kResolvedPathSize];
  if (!ResolveHandle(file, resolved, run)) return false;
  const size_t prefixLength = std::strlen(run.prefix);
  if (ResolvePrefix(run)) {
    const size_t resolvedPrefixLength = std::strlen(run.resolvedPrefix);
    if (std::strncmp(resolved, run.resolvedPrefix, resolvedPrefixLength) == 0 &&
        std::strcmp(resolved + resolvedPrefixLength, name + prefixLength) == 0)
      return true;
  }
  char entry[config::kPathSize];
  CopyText(entry, sizeof(entry), name);
  if (!CheckEntryFolder(entry, run)) return false;
  if (!run.folderResolved) {
    run.folderResolved = true;
    ResolvePath(run.folders.Folder(), run.resolvedFolder, run);
  }
  char* resolvedName = const_cast<char*>(NamePosition(resolved));
  if (run.resolvedFolder[0] == '\0' || resolvedName == resolved ||
      !IsPathSeparator(resolvedName[-1]))
    return false;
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
    if (!probe.IsValid() || !ResolvesIntoEntryFolder(probe.Get(), name, run))
      return FileDeletion::kLeadsOut;
    return FileDeletion::kNotDeleted;
  }
  if (!ResolvesIntoEntryFolder(file.Get(), name, run)) return FileDeletion::kLeadsOut;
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
  const DWORD attributes = GetFileAttributesA(name);
  if (IsLink(attributes)) {
    *throughLink = true;
    return INVALID_FILE_ATTRIBUTES;
  }
  // A file is checked through the handle it is deleted with, where the
  // system allows: what it resolves to tells of every folder on the way.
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
