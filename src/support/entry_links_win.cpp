#include "support/entry_links.h"

#include <cstring>

#include "support/text.h"

bool IsLink(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

FolderLinkCheck::FolderLinkCheck(const char* prefix) : prefixLength_(std::strlen(prefix)) {
  folder_[0] = '\0';
}

FolderLinkCheck::Way FolderLinkCheck::Check(char* name) {
  // The separator that ends the entry's folder; the prefix ends in one.
  char* folderEnd = name + prefixLength_ - 1;
  for (char* p = name + prefixLength_; *p; p = NextChar(g_leadBytes, p)) {
    if (IsPathSeparator(*p)) folderEnd = p;
  }
  const char separator = *folderEnd;
  *folderEnd = '\0';
  const bool known = std::strcmp(name, folder_) == 0;
  *folderEnd = separator;
  if (known) return Way::kKnownFolder;
  // The folders the entry's folder shares with the one looked at last were
  // looked at then: a list that goes from a folder to its sibling or child
  // looks at one folder, not at every folder from the top.
  const size_t lastLength = std::strlen(folder_);
  bool shared = true;
  for (char* p = name + prefixLength_; p <= folderEnd; p = NextChar(g_leadBytes, p)) {
    if (!IsPathSeparator(*p)) continue;
    const size_t length = static_cast<size_t>(p - name);
    if (shared) {
      shared = length <= lastLength &&
               (folder_[length] == '\0' || IsPathSeparator(folder_[length])) &&
               std::memcmp(name, folder_, length) == 0;
      if (shared) continue;
    }
    const char saved = *p;
    *p = '\0';
    const DWORD attributes = GetFileAttributesA(name);
    *p = saved;
    if (IsLink(attributes)) return Way::kThroughLink;
  }
  *folderEnd = '\0';
  CopyText(folder_, sizeof(folder_), name);
  *folderEnd = separator;
  return Way::kNewFolder;
}
