/*
 * Checks and builds paths as pure text. Results are written whole, or `out` is left empty. Each
 * walk over a name steps by NextChar, so a trail byte is never taken for a separator.
 * IsUsableProgramPlace cuts the program's path to its folder and asks IsRootFolder, and
 * IsUsableLinkName combines the three name checks.
 */
#include "support/paths.h"

#include <cstring>

#include "support/config.h"
#include "support/text.h"

bool ComposeSiblingPath(const char* filePath, const char* name, char* out, int size) {
  if (size <= 0) return false;
  out[0] = '\0';
  const char* namePart = NamePosition(filePath);
  const long folderLength = namePart - filePath;
  // A zero folder length means there is no folder part. A length of `size` or more leaves no room
  // even for the terminator.
  if (folderLength == 0 || folderLength >= size) return false;
  std::memcpy(out, filePath, static_cast<size_t>(folderLength));
  out[folderLength] = '\0';
  // When the name does not fit, `out` is emptied again, so the folder alone is never left behind
  // as a result.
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
  // The UNC case needs a third character, so a bare "\\" is not taken as full.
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

bool IsDeviceName(const char* entry) {
  static const char* const kDevices[] = {"con",    "prn",     "aux",    "nul",
                                         "conin$", "conout$", "clock$"};
  const char* name = NamePosition(entry);
  // The system reads the name up to its first dot, without trailing blanks.
  const char* end = name;
  while (*end != '\0' && *end != '.') ++end;
  while (end > name && end[-1] == ' ') --end;
  const size_t length = static_cast<size_t>(end - name);
  for (const char* device : kDevices) {
    if (length != std::strlen(device)) continue;
    size_t i = 0;
    while (i < length && AsciiLower(name[i]) == device[i]) ++i;
    if (i == length) return true;
  }
  // COM and LPT take only a digit from 1 to 9 as the fourth character, so "com0" and "com10" are
  // files.
  if (length != 4 || name[3] < '1' || name[3] > '9') return false;
  const char a = AsciiLower(name[0]), b = AsciiLower(name[1]), c = AsciiLower(name[2]);
  return (a == 'c' && b == 'o' && c == 'm') || (a == 'l' && b == 'p' && c == 't');
}

bool IsRootFolder(const char* folder) {
  if (folder[0] == '\0') return true;
  // A folder that ends in a colon is a drive without its backslash.
  if (*LastCharPosition(folder) == ':') return true;
  if (!(IsPathSeparator(folder[0]) && IsPathSeparator(folder[1]))) return false;
  // \\server\share is the root of a share; a folder needs a third component.
  int components = 0;
  bool inComponent = false;
  for (const char* p = folder + 2; *p; p = NextChar(g_leadBytes, p)) {
    if (IsPathSeparator(*p)) {
      inComponent = false;
    } else if (!inComponent) {
      inComponent = true;
      ++components;
    }
  }
  // "\\srv\share" has two components and is a root; "\\srv\share\apps" has three.
  return components < 3;
}

bool IsUsableProgramPlace(const char* programPath) {
  const size_t length = std::strlen(programPath);
  // The length test comes first, so the copy into kLongestSystemPath + 1 bytes below always fits.
  if (length == 0 || length > static_cast<size_t>(config::kLongestSystemPath)) return false;
  char folder[config::kLongestSystemPath + 1];
  CopyText(folder, sizeof(folder), programPath);
  // Without a backslash before the name there is no folder to speak of.
  char* name = NamePosition(folder);
  // Cutting at the separator before the name turns "C:\prog.exe" into "C:", which IsRootFolder
  // refuses.
  if (name == folder || !IsPathSeparator(name[-1])) return false;
  name[-1] = '\0';
  return !IsRootFolder(folder);
}

bool FormTempName(char* destination, int size, const char* name, int number) {
  if (size <= 0 || number < 0) return false;
  char digits[12];
  int at = sizeof(digits) - 1;
  digits[at] = '\0';
  // Digits are written backwards from the end of the buffer, and the do loop still writes "0" for
  // zero. Name "a" with 42 gives "a.42.tmp".
  do {
    digits[--at] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number > 0);
  destination[0] = '\0';
  return AppendWhole(destination, size, name) && AppendWhole(destination, size, ".") &&
         AppendWhole(destination, size, digits + at) && AppendWhole(destination, size, ".tmp");
}
