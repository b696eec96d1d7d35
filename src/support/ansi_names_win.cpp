#include "support/ansi_names.h"

#include <windows.h>

#include "support/config.h"
#include "support/handles.h"
#include "support/text.h"

namespace {

// The UTF-8 `line` in UTF-16, into `wide` (config::kListLineSize units);
// false for a broken sequence.
bool Utf8ToWide(const char* line, WCHAR* wide) {
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, line, -1, wide,
                             config::kListLineSize) > 0;
}

// A component's spelling, or where the code page has none, its short name
// as the folder `parent` (a full path, in UTF-16) holds it. kGone when
// nothing of that name is there.
ListedName SpellComponent(const WCHAR* parent, const WCHAR* component, char* out, int size) {
  if (SpellExactly(component, out, size)) return ListedName::kName;
  WCHAR path[config::kPathSize];
  if (lstrlenW(parent) + lstrlenW(component) + 1 >= config::kPathSize) return ListedName::kOutOfReach;
  lstrcpyW(path, parent);
  lstrcatW(path, component);
  WIN32_FIND_DATAW found;
  // Only the name is read.
  if (!FindHandle(FindFirstFileW(path, &found)).IsValid()) return ListedName::kGone;
  if (found.cAlternateFileName[0] != L'\0' && SpellExactly(found.cAlternateFileName, out, size))
    return ListedName::kName;
  return ListedName::kOutOfReach;
}

// The entry a UTF-8 line names (see NameListedLine).
ListedName NameUtf8Line(char* name, int size, const char* prefix, char* line, bool whole) {
  if (!whole) return ListedName::kRefused;
  TrimTrailingBlanks(line);
  WCHAR wide[config::kListLineSize];
  if (!Utf8ToWide(line, wide)) return ListedName::kRefused;
  char spelled[config::kListLineSize];
  if (SpellExactly(wide, spelled, sizeof(spelled)))
    return FormListedEntryName(name, size, prefix, spelled, true) ? ListedName::kName
                                                                  : ListedName::kRefused;
  // The rules read the line's structure (separators, dots, colons, devices),
  // which a question mark for each character the code page lacks keeps. A
  // wildcard would make the search below match other names.
  for (const WCHAR* p = wide; *p; ++p) {
    if (*p == L'*' || *p == L'?') return ListedName::kRefused;
  }
  if (WideCharToMultiByte(CP_ACP, GetACP() == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS, wide, -1,
                          spelled, sizeof(spelled), nullptr, nullptr) == 0 ||
      !FormListedEntryName(name, size, prefix, spelled, true))
    return ListedName::kRefused;
  char lossy[config::kPathSize];
  CopyText(lossy, sizeof(lossy), name);

  // Component by component below the installation folder: the parent in
  // UTF-16 for the search, the name in the code page for the file functions.
  WCHAR parent[config::kPathSize];
  if (MultiByteToWideChar(CP_ACP, 0, prefix, -1, parent, config::kPathSize) == 0)
    return ListedName::kRefused;
  if (!CopyText(name, size, prefix)) return ListedName::kRefused;
  const WCHAR* start = wide;
  for (;;) {
    const WCHAR* end = start;
    while (*end != L'\0' && *end != L'\\' && *end != L'/') ++end;
    WCHAR component[config::kListLineSize];
    lstrcpynW(component, start, static_cast<int>(end - start) + 1);
    char spelledComponent[config::kPathSize];
    if (component[0] != L'\0') {
      const ListedName found =
          SpellComponent(parent, component, spelledComponent, sizeof(spelledComponent));
      if (found == ListedName::kOutOfReach) CopyText(name, size, lossy);
      if (found != ListedName::kName) return found;
      if (!AppendWhole(name, size, spelledComponent)) return ListedName::kRefused;
      if (lstrlenW(parent) + lstrlenW(component) + 2 >= config::kPathSize)
        return ListedName::kRefused;
      lstrcatW(parent, component);
    }
    if (*end == L'\0') return ListedName::kName;
    if (!AppendWhole(name, size, "\\")) return ListedName::kRefused;
    lstrcatW(parent, L"\\");
    start = end + 1;
  }
}

}  // namespace

bool SpellExactly(const wchar_t* wide, char* out, int size) {
  // The UTF-8 code page spells every character and takes neither the flag nor
  // the question.
  const bool utf8 = GetACP() == CP_UTF8;
  BOOL usedDefault = FALSE;
  const int got = WideCharToMultiByte(CP_ACP, utf8 ? 0 : WC_NO_BEST_FIT_CHARS, wide, -1, out,
                                      size, nullptr, utf8 ? nullptr : &usedDefault);
  if (got > 0 && !usedDefault) return true;
  if (size > 0) out[0] = '\0';
  return false;
}

ListedName NameListedLine(char* name, int size, const char* prefix, char* line, bool whole,
                          ListEncoding encoding) {
  if (encoding != ListEncoding::kAnsi) return NameUtf8Line(name, size, prefix, line, whole);
  char raw[config::kListLineSize];
  const bool utf8 = whole && GetACP() != CP_UTF8 && LooksLikeUtf8(line) &&
                    CopyText(raw, sizeof(raw), line);
  if (!FormListedEntryName(name, size, prefix, line, whole)) return ListedName::kRefused;
  if (!utf8 || GetFileAttributesA(name) != INVALID_FILE_ATTRIBUTES) return ListedName::kName;
  char other[config::kPathSize];
  const ListedName reading = NameUtf8Line(other, sizeof(other), prefix, raw, true);
  const bool there = reading == ListedName::kOutOfReach ||
                     (reading == ListedName::kName &&
                      GetFileAttributesA(other) != INVALID_FILE_ATTRIBUTES);
  // Nothing there by either reading: gone, as it always was.
  if (!there) return ListedName::kName;
  CopyText(name, size, other);
  return reading;
}

bool LineInCodePage(char* line, int size, ListEncoding encoding) {
  if (encoding == ListEncoding::kAnsi) return true;
  WCHAR wide[config::kListLineSize];
  char spelled[config::kListLineSize];
  return Utf8ToWide(line, wide) && SpellExactly(wide, spelled, sizeof(spelled)) &&
         CopyText(line, size, spelled);
}
