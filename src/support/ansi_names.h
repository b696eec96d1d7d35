// Names as the program's ANSI file functions take them, for what the system
// names in Unicode: the installation list's UTF-8 lines, a folder the code
// page cannot spell.
#pragma once

#include "support/uninstall_list.h"

// `wide` in the system's ANSI code page, exactly: false, with `out` empty,
// when a character has no spelling there (a look-alike the system would put
// in its place names another file) or the result does not fit `size` bytes.
bool SpellExactly(const wchar_t* wide, char* out, int size);

// What a list line names.
enum class ListedName {
  kName,        // `name` is the entry's full name (it need not exist)
  kRefused,     // the line names no entry of the installation (FormListedEntryName)
  kGone,        // a Unicode name with nothing there
  kOutOfReach,  // something is there that no ANSI name reaches: `name` spells it
                // with question marks, for the user to look for
};

// The entry `line` names, `prefix` being the installation folder with its
// backslash. An ANSI list's line is taken byte for byte, as it always was;
// only when nothing is there by that name and the line is UTF-8 (a list
// written without its mark) is the UTF-8 reading tried. A UTF-8 line (a list
// with a mark, or UTF-16 read as UTF-8) is spelled in the code page; a name
// that cannot be is reached through the short names of the components the
// code page cannot spell. `line` is trimmed as FormListedEntryName trims it.
ListedName NameListedLine(char* name, int size, const char* prefix, char* line, bool whole,
                          ListEncoding encoding);

// `line`, a UTF-8 line of a list in `encoding`, turned in place into the
// code page, exactly; false when it cannot be. An ANSI list's line stays.
bool LineInCodePage(char* line, int size, ListEncoding encoding);
