#include "support/paths.h"

#include <cstring>

#include "support/text.h"
#include "support/uninstall_list.h"

bool ComposeSiblingPath(const char* filePath, const char* name, char* out, int size) {
  if (size <= 0) return false;
  out[0] = '\0';
  const char* namePart = NamePosition(filePath);
  const long folderLength = namePart - filePath;
  if (folderLength == 0 || folderLength >= size) return false;
  std::memcpy(out, filePath, static_cast<size_t>(folderLength));
  out[folderLength] = '\0';
  if (!AppendWhole(out, size, name)) {
    out[0] = '\0';
    return false;
  }
  return true;
}

bool QuotePath(const char* path, char* out, int size) {
  if (size <= 0) return false;
  out[0] = '\0';
  if (path[0] == '\0') return false;
  if (AppendWhole(out, size, "\"") && AppendWhole(out, size, path) &&
      AppendWhole(out, size, "\"")) {
    return true;
  }
  out[0] = '\0';
  return false;
}

bool IsFullPath(const char* path) {
  const char first = path[0];
  const bool letter = (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z');
  if (letter && path[1] == ':' && IsPathSeparator(path[2])) return true;
  return IsPathSeparator(first) && IsPathSeparator(path[1]) && path[2] != '\0';
}

bool ComposeChildPath(const char* folder, const char* name, char* out, int size) {
  if (size <= 0) return false;
  out[0] = '\0';
  if (!IsFullPath(folder) || !CopyText(out, size, folder) || !AppendBackslash(out, size) ||
      !AppendWhole(out, size, name)) {
    out[0] = '\0';
    return false;
  }
  return true;
}

bool IsPlainFileName(const char* name) {
  bool onlyDotsAndBlanks = true;
  for (const char* p = name; *p; p = NextChar(g_leadBytes, p)) {
    if (IsPathSeparator(*p) || *p == ':') return false;
    if (*p != '.' && *p != ' ') onlyDotsAndBlanks = false;
  }
  return name[0] != '\0' && !onlyDotsAndBlanks;
}

bool HasForbiddenNameCharacter(const char* name) {
  for (const char* p = name; *p; p = NextChar(g_leadBytes, p)) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c < 0x20 || std::strchr("<>\"|?*", c)) return true;
  }
  return false;
}

bool IsUsableLinkName(const char* name) {
  return IsPlainFileName(name) && !HasForbiddenNameCharacter(name) && !IsDeviceName(name);
}
