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
  for (char* p = name + prefixLength_; p <= folderEnd; p = NextChar(g_leadBytes, p)) {
    if (!IsPathSeparator(*p)) continue;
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
