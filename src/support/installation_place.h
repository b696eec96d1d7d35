// Where the running program is installed: its file, its folder and the files
// beside it. Read once when the program starts and handed down to every job,
// so that every part works on the same place; nothing else asks the system
// for the program's own name. Every product file is looked for in the
// program's folder, never under the current folder.
#pragma once

#include "support/config.h"

// Whether the jobs may work in the place.
enum class PlaceStanding {
  kUsable,
  // No path (too long for the buffer), a drive or share root, or a path
  // longer than the system's file functions take (IsUsableProgramPlace).
  kUnusable,
  // The code page spells neither the folder's name nor a short form of it.
  kUnspellable,
};

struct InstallationPlace {
  PlaceStanding standing;
  // The program file as the ANSI file functions take it: C:\Kelvox\uninstall.exe,
  // or, where the code page cannot spell the folder's name, its short form
  // C:\Apps\KELVOX~1\uninstall.exe. Empty when there is none.
  char program[config::kPathSize];
  // Its folder without a trailing backslash (C:\ for a program in a drive
  // root, which no job takes); empty without a program or a folder part.
  char folder[config::kPathSize];
  // The path as the user is shown it in a refusal: the program's, or the
  // system's own spelling with question marks where the code page lacks a
  // character.
  char shown[config::kPathSize];

  bool IsUsable() const { return standing == PlaceStanding::kUsable; }
  // `name` in the program's folder. False, with `path` empty, when there is
  // no program path or the result does not fit `size` bytes: a cut path
  // would name another file.
  bool Sibling(const char* name, char* path, int size) const;
};

// Asks the system for the running program's path and works out the rest.
void ReadInstallationPlace(InstallationPlace& place);

// The place of a program at `programPath`, an absolute file name as the
// ANSI file functions take it: what ReadInstallationPlace does with the
// running program's, for a program that is not running (tests, tools).
void PlaceProgramAt(InstallationPlace& place, const char* programPath);
