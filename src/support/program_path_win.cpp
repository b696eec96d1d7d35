#include "support/program_path.h"

#include <windows.h>

#include "support/ansi_names.h"
#include "support/config.h"
#include "support/paths.h"
#include "support/text.h"

namespace {

// kUnspellable: the code page spells neither the path nor a short form of
// its folder; kNone: no path at all.
enum class Spelling { kExact, kShortFolder, kUnspellable, kNone };

// The running program's path as the ANSI file functions can take it, from
// its full name `wide`, which the code page cannot spell: the short form of
// its folder (the classic way for such a program to reach a folder the code
// page cannot spell) followed by the program's own name, unchanged so that
// the list and the script still know it.
Spelling SpellProgramPath(const WCHAR* wide, char* path, int size) {
  path[0] = '\0';
  const WCHAR* name = wide;
  for (const WCHAR* p = wide; *p; ++p) {
    if (*p == L'\\') name = p + 1;
  }
  if (name == wide) return Spelling::kNone;
  WCHAR folder[config::kPathSize];
  WCHAR shortFolder[config::kPathSize];
  const int folderLength = static_cast<int>(name - wide) - 1;
  if (folderLength >= config::kPathSize) return Spelling::kNone;
  lstrcpynW(folder, wide, folderLength + 1);
  const DWORD got = GetShortPathNameW(folder, shortFolder, config::kPathSize);
  if (got == 0 || got >= static_cast<DWORD>(config::kPathSize)) return Spelling::kNone;
  char spelledFolder[config::kPathSize];
  char programName[config::kPathSize];
  if (!SpellExactly(shortFolder, spelledFolder, sizeof(spelledFolder)) ||
      !SpellExactly(name, programName, sizeof(programName)) ||
      !ComposeChildPath(spelledFolder, programName, path, size))
    return Spelling::kNone;
  return Spelling::kShortFolder;
}

// The program's path into `path`, and how it is spelled.
Spelling ReadProgramPath(char* path, int size) {
  if (size <= 0) return Spelling::kNone;
  // A result that fills the buffer has been cut (and, before Vista, is not
  // even terminated).
  const DWORD got = GetModuleFileNameA(nullptr, path, static_cast<DWORD>(size));
  if (got == 0 || got >= static_cast<DWORD>(size)) {
    path[0] = '\0';
    return Spelling::kNone;
  }
  // The 9x family has only the ANSI name.
  WCHAR wide[config::kPathSize];
  const DWORD wideGot = GetModuleFileNameW(nullptr, wide, config::kPathSize);
  if (wideGot == 0 || wideGot >= static_cast<DWORD>(config::kPathSize)) return Spelling::kExact;
  char spelled[config::kPathSize];
  if (SpellExactly(wide, spelled, sizeof(spelled))) return Spelling::kExact;
  // The ANSI name holds question marks or look-alikes: it names no file.
  return SpellProgramPath(wide, path, size) == Spelling::kShortFolder ? Spelling::kShortFolder
                                                                      : Spelling::kUnspellable;
}

}  // namespace

bool GetProgramPath(char* path, int size) {
  const Spelling spelling = ReadProgramPath(path, size);
  return spelling == Spelling::kExact || spelling == Spelling::kShortFolder;
}

bool ProgramPathUnspellable(char* spelled, int size) {
  if (ReadProgramPath(spelled, size) != Spelling::kUnspellable) return false;
  // The system's own spelling, question marks and all: what the user is
  // shown.
  const DWORD got = GetModuleFileNameA(nullptr, spelled, static_cast<DWORD>(size));
  if (got == 0 || got >= static_cast<DWORD>(size)) spelled[0] = '\0';
  return true;
}

bool GetProgramFolder(char* folder, int size) {
  if (size <= 0) return false;
  folder[0] = '\0';
  char program[config::kPathSize];
  if (!GetProgramPath(program, sizeof(program))) return false;
  char* name = NamePosition(program);
  if (name == program || name[-1] != '\\') return false;
  name[-1] = '\0';
  if (!CopyText(folder, size, program)) {
    folder[0] = '\0';
    return false;
  }
  return true;
}

bool GetSiblingPath(const char* name, char* path, int size) {
  char program[config::kPathSize];
  if (!GetProgramPath(program, sizeof(program))) {
    if (size > 0) path[0] = '\0';
    return false;
  }
  return ComposeSiblingPath(program, name, path, size);
}
