#include "shell/shortcuts.h"

#include <windows.h>
#include <shlobj.h>

#include <cstring>

#include "lang/local_strings.h"
#include "resources/resource_ids.h"
#include "support/config.h"
#include "support/entry_links.h"
#include "support/file.h"
#include "support/system.h"
#include "support/text.h"
#include "support/paths.h"
#include "support/handles.h"
#include "support/installation_place.h"
#include "support/product.h"
#include "support/shortfall.h"

namespace {

const char kLinkName[] = KVX_LINK_NAME;
const char kGroupName[] = KVX_GROUP_NAME;
const char kLinkSuffix[] = ".lnk";
const char kMainProgram[] = KVX_MAIN_PROGRAM;

struct GroupLink {
  const char* target;  // in the program's folder; an empty name skips the row
  const char* name;
};
constexpr int kGroupLinkCount = 3;

// The path of a special folder. False, with `path` empty, when the shell gives
// no location or no path for it: a link must never land under the current
// folder instead.
bool GetSpecialFolder(int id, char* path, int size) {
  path[0] = '\0';
  ComPointer<IMalloc> allocator;
  if (FAILED(SHGetMalloc(allocator.Receive())) || !allocator.IsValid()) return false;
  bool found = false;
  LPITEMIDLIST list = nullptr;
  if (SHGetSpecialFolderLocation(nullptr, id, &list) == S_OK && list != nullptr) {
    char folder[MAX_PATH];
    if (SHGetPathFromIDListA(list, folder) && folder[0] != '\0') {
      found = CopyText(path, size, folder);
    }
    allocator->Free(list);
  }
  if (!found) path[0] = '\0';
  return found;
}

// Deletes one of our links, a read-only one too, as list entries are; only a
// file: a folder of that name is not ours. A link (reparse point) in its
// place is deleted itself, its target's attributes left alone. One that
// stays is counted.
void DeleteOwnLink(const char* path) {
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
  if ((attributes & FILE_ATTRIBUTE_READONLY) && !IsLink(attributes)) {
    // Should the attribute stay, the deletion below fails and says so.
    (void)SetFileAttributesA(path, attributes & ~FILE_ATTRIBUTE_READONLY);
  }
  if (!DeleteFileA(path) && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) {
    shortfall::Count();
  }
}

// A folder that is neither missing, nor a file, nor a link or junction.
bool IsRealFolder(const char* path) {
  const DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
         !IsLink(attributes);
}

// A new shell-link object for the link file `path` into `link`, whose name
// goes into `widePath` (config::kLinkPathChars) for IPersistFile; false when
// either cannot be had.
bool NewShellLink(const char* path, WCHAR* widePath, ComPointer<IShellLinkA>& link) {
  if (MultiByteToWideChar(CP_ACP, 0, path, -1, widePath, config::kLinkPathChars) == 0)
    return false;
  return SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_IShellLinkA, reinterpret_cast<void**>(link.Receive())));
}

// The target of the link file at `path` as it is stored, when the link starts
// it without arguments, as setup's links do. False for any other file, and
// for a link that cannot be read: that one is not known to be ours.
bool ReadPlainTarget(const char* path, char* target, int size) {
  WCHAR widePath[config::kLinkPathChars];
  ComPointer<IShellLinkA> link;
  if (!NewShellLink(path, widePath, link)) return false;
  bool plain = false;
  ComPointer<IPersistFile> file;
  if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.Receive())))) {
    char arguments[MAX_PATH] = "";
    // Only read: the link is never resolved, nothing is looked for.
    plain = SUCCEEDED(file->Load(widePath, STGM_READ)) &&
            link->GetPath(target, size, nullptr, SLGP_RAWPATH) == S_OK &&
            SUCCEEDED(link->GetArguments(arguments, sizeof(arguments))) && arguments[0] == '\0';
  }
  return plain;
}

// One link of the group as this run makes it.
struct GroupLinkPath {
  char target[config::kPathSize];
  char link[config::kPathSize];
  bool made;
};

// A setup run before with another language module named the group's links
// otherwise, and they would stay beside the new ones. Removed is a link
// right in the group (no deeper, and no link or folder itself) that starts,
// without arguments, a file this run has just made a link to: one the new
// links replace whatever its name, a renamed one of ours too. A link that
// leads anywhere else, does more, or could not be replaced stays, as does
// every other file. One that cannot be removed is counted.
void RemoveEarlierLinks(const char* folder, const GroupLinkPath* paths) {
  char pattern[config::kPathSize];
  if (!ComposeChildPath(folder, "*", pattern, sizeof(pattern))) return;
  WIN32_FIND_DATAA found;
  const FindHandle search(FindFirstFileA(pattern, &found));
  if (!search.IsValid()) return;
  do {
    // Told by the long name: a pattern of *.lnk matches other names through
    // their short ones.
    const size_t length = std::strlen(found.cFileName);
    char path[config::kPathSize];
    char target[config::kPathSize];
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || IsLink(found.dwFileAttributes) ||
        length <= 4 || !EqualsAsciiNoCase(found.cFileName + length - 4, kLinkSuffix) ||
        !ComposeChildPath(folder, found.cFileName, path, sizeof(path)) ||
        !ReadPlainTarget(path, target, sizeof(target))) {
      continue;
    }
    bool replaced = false;
    for (int i = 0; i < kGroupLinkCount; ++i) {
      if (!paths[i].made) continue;
      // The link just made is the one that stays.
      if (lstrcmpiA(path, paths[i].link) == 0) {
        replaced = false;
        break;
      }
      if (lstrcmpiA(target, paths[i].target) == 0) replaced = true;
    }
    if (replaced) DeleteOwnLink(path);
  } while (FindNextFileA(search.Get(), &found));
}

// Creates the group folder and its links; each link is tried even when the
// folder could not be created. A link that cannot be made is counted. Then
// the links an earlier setup made under other names go.
void MakeGroup(const char* folder, const InstallationPlace& place, const GroupLink* links) {
  // One already there serves as well; one that cannot be made shows in the
  // links that cannot be saved into it.
  (void)CreateDirectoryA(folder, nullptr);
  // What a link or junction of the group's name leads to is somebody
  // else's: nothing is written into it, nothing removed from it.
  if (IsLink(GetFileAttributesA(folder))) {
    shortfall::Count();
    return;
  }
  GroupLinkPath paths[kGroupLinkCount];
  for (int i = 0; i < kGroupLinkCount; ++i) {
    paths[i].made = false;
    // Link names come from translations anyone who can write the folder may
    // change: one that would leave the group, or write a stream, is skipped.
    // A name the link could not be saved under, or that leaves the group, makes no link.
    if (links[i].target[0] == '\0' || !IsUsableLinkName(links[i].name)) continue;
    paths[i].made =
        place.Sibling(links[i].target, paths[i].target, sizeof(paths[i].target)) &&
        ComposeChildPath(folder, links[i].name, paths[i].link, sizeof(paths[i].link)) &&
        AppendWhole(paths[i].link, sizeof(paths[i].link), kLinkSuffix) &&
        CreateShortcut(paths[i].target, paths[i].link, GetLocalString(IDS_LINK_DESCRIPTION));
    if (!paths[i].made) shortfall::Count();
  }
  if (IsRealFolder(folder)) RemoveEarlierLinks(folder, paths);
}

// True when the tree below `folder` holds a link or junction, or cannot be
// looked through: a folder deeper than any group, one whose path does not
// fit. A folder that cannot be listed holds nothing the delete could reach.
bool HoldsLink(const char* folder, int depth) {
  char pattern[config::kPathSize];
  if (depth > config::kGroupTreeDepth || !ComposeChildPath(folder, "*", pattern, sizeof(pattern)))
    return true;
  WIN32_FIND_DATAA found;
  const FindHandle search(FindFirstFileA(pattern, &found));
  if (!search.IsValid()) return false;
  bool holds = false;
  do {
    const char* name = found.cFileName;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    if (IsLink(found.dwFileAttributes)) {
      holds = true;
    } else if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      char child[config::kPathSize];
      holds = !ComposeChildPath(folder, name, child, sizeof(child)) || HoldsLink(child, depth + 1);
    }
  } while (!holds && FindNextFileA(search.Get(), &found));
  return holds;
}

// Deletes a program group; one that stays is counted. A file or link of its
// name is not ours and stays uncounted.
void DeleteGroup(const char* folder) {
  if (!DeleteFolderTree(folder) && IsRealFolder(folder)) shortfall::Count();
}

}  // namespace

bool CreateShortcut(const char* target, const char* linkPath, const char* description) {
  if (!IsFullPath(linkPath)) return false;
  // Fails for a path of more than 259 characters: the link is not made.
  WCHAR widePath[config::kLinkPathChars];
  ComPointer<IShellLinkA> link;
  if (!NewShellLink(linkPath, widePath, link)) return false;
  // A link without its target would open nothing: none is saved. The link
  // object may take a path it cannot hold without saying so, so the target
  // is read back.
  char taken[config::kPathSize];
  if (FAILED(link->SetPath(target)) ||
      link->GetPath(taken, sizeof(taken), nullptr, SLGP_RAWPATH) != S_OK ||
      lstrcmpiA(taken, target) != 0) {
    return false;
  }
  // A link without its description still opens the program.
  if (description != nullptr) (void)link->SetDescription(description);
  bool saved = false;
  ComPointer<IPersistFile> file;
  if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.Receive())))) {
    saved = SUCCEEDED(file->Save(widePath, TRUE));
  }
  return saved;
}

bool GetDesktopFolder(char* path, int size) {
  return GetSpecialFolder(CSIDL_DESKTOPDIRECTORY, path, size);
}

bool DeleteFolderTree(const char* folder) {
  // A drive root or a relative name is never handed to a recursive delete.
  if (!IsFullPath(folder) || *NamePosition(folder) == '\0') return false;
  // Only a real folder: a file of the group's name is the user's, and what a
  // link or junction leads to is somebody else's. The shell's delete of
  // older systems follows a link inside the tree into what it leads to:
  // such a tree stays whole.
  if (!IsRealFolder(folder) || HoldsLink(folder, 0)) return false;
  char list[config::kPathListSize];
  if (!CopyText(list, config::kPathSize, folder)) return false;
  list[std::strlen(list) + 1] = '\0';
  SHFILEOPSTRUCTA operation;
  ZeroMemory(&operation, sizeof(operation));
  operation.hwnd = nullptr;
  operation.wFunc = FO_DELETE;
  operation.pFrom = list;
  operation.pTo = nullptr;
  // No FOF_ALLOWUNDO: the group goes for good, not into the recycle bin.
  operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION;
  return SHFileOperationA(&operation) == 0;
}

void SetShortcuts(const SetupOptions& options, const InstallationPlace& place, char* groupFolder) {
  // Without a usable program path links are only removed, never made.
  char mainTarget[config::kPathSize];
  const bool canCreate = place.Sibling(kMainProgram, mainTarget, sizeof(mainTarget));

  // A link asked for that is not made, in a place the shell cannot name
  // too, is counted; so is one meant to go that stays.
  char folder[config::kPathSize];
  char path[config::kPathSize];
  const bool desktopOn = options.flags[setup_option::kDesktopLink] != 0;
  if (GetDesktopFolder(folder, sizeof(folder)) &&
      ComposeChildPath(folder, kLinkName, path, sizeof(path))) {
    if (!desktopOn) {
      DeleteOwnLink(path);
    } else if (!PathExists(path) &&
               !(canCreate && CreateShortcut(mainTarget, path,
                                             GetLocalString(IDS_LINK_DESCRIPTION)))) {
      // The user's own desktop link, wherever it points, is left alone.
      shortfall::Count();
    }
  } else if (desktopOn) {
    shortfall::Count();
  }
  const bool startMenuOn = options.flags[setup_option::kStartMenuLink] != 0;
  if (GetSpecialFolder(CSIDL_STARTMENU, folder, sizeof(folder)) &&
      ComposeChildPath(folder, kLinkName, path, sizeof(path))) {
    if (!startMenuOn) {
      DeleteOwnLink(path);
    } else if (!(canCreate &&
                 CreateShortcut(mainTarget, path, GetLocalString(IDS_LINK_DESCRIPTION)))) {
      shortfall::Count();
    }
  } else if (startMenuOn) {
    shortfall::Count();
  }

  // Copied: the descriptions fetched later reuse the rotating string buffers.
  char helpName[config::kStringSize];
  char manualName[config::kStringSize];
  CopyText(helpName, sizeof(helpName), GetLocalString(IDS_HELP_LINK));
  CopyText(manualName, sizeof(manualName), GetLocalString(IDS_MANUAL_LINK));
  const GroupLink links[kGroupLinkCount] = {
      {kMainProgram, kGroupName}, {KVX_HELP_LINK_TARGET, helpName}, {KVX_MANUAL_FILE, manualName}};
  const bool groupOn = options.flags[setup_option::kProgramGroup] != 0;

  if (GetSpecialFolder(CSIDL_PROGRAMS, folder, sizeof(folder)) &&
      ComposeChildPath(folder, kGroupName, path, sizeof(path))) {
    if (!groupOn) {
      DeleteGroup(path);
    } else {
      if (groupFolder != nullptr) CopyText(groupFolder, config::kPathSize, path);
      if (canCreate) {
        MakeGroup(path, place, links);
      } else {
        shortfall::Count();
      }
    }
  } else if (groupOn) {
    shortfall::Count();
  }
  if (NtMajorVersion() == 0) return;
  if (GetSpecialFolder(CSIDL_COMMON_PROGRAMS, folder, sizeof(folder)) &&
      ComposeChildPath(folder, kGroupName, path, sizeof(path))) {
    if (!groupOn) {
      DeleteGroup(path);
    } else if (canCreate) {
      MakeGroup(path, place, links);
    } else {
      shortfall::Count();
    }
  } else if (groupOn) {
    shortfall::Count();
  }
}
