#include "support/installation_place.h"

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

// The program's path into `path`, and how it is spelled; the system's own
// ANSI spelling of it into `shown` (`size` bytes too).
Spelling ReadProgramPath(char* path, char* shown, int size) {
  if (size <= 0) return Spelling::kNone;
  // A result that fills the buffer has been cut (and, before Vista, is not
  // even terminated).
  const DWORD got = GetModuleFileNameA(nullptr, path, static_cast<DWORD>(size));
  if (got == 0 || got >= static_cast<DWORD>(size)) {
    path[0] = '\0';
    return Spelling::kNone;
  }
  CopyText(shown, size, path);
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

bool InstallationPlace::Sibling(const char* name, char* path, int size) const {
  // Composed from the program's path, not the folder: in a drive root the
  // folder "C:" alone is no full path, and the language module is still
  // looked for there to tell the refusal in the user's language.
  return ComposeSiblingPath(program, name, path, size);
}

void PlaceProgramAt(InstallationPlace& place, const char* programPath) {
  if (!CopyText(place.program, sizeof(place.program), programPath)) place.program[0] = '\0';
  CopyText(place.shown, sizeof(place.shown), place.program);
  CopyText(place.folder, sizeof(place.folder), place.program);
  CutToFolder(place.folder);
  // Setup refuses what the uninstall would: nothing is registered that
  // could not be removed again.
  place.standing = IsUsableProgramPlace(place.program) ? PlaceStanding::kUsable
                                                       : PlaceStanding::kUnusable;
}

void ReadInstallationPlace(InstallationPlace& place) {
  char program[config::kPathSize];
  static_assert(sizeof(program) == sizeof(place.shown), "one size for both");
  const Spelling spelling = ReadProgramPath(program, place.shown, sizeof(program));
  if (spelling == Spelling::kUnspellable) {
    // The user is shown the system's own spelling, question marks and all.
    place.program[0] = '\0';
    place.folder[0] = '\0';
    place.standing = PlaceStanding::kUnspellable;
    return;
  }
  PlaceProgramAt(place, spelling == Spelling::kNone ? "" : program);
}
