#include "support/program_path.h"

#include <windows.h>

#include "support/config.h"
#include "support/paths.h"
#include "support/text.h"

bool GetProgramPath(char* path, int size) {
  if (size <= 0) return false;
  // A result that fills the buffer has been cut (and, before Vista, is not
  // even terminated).
  const DWORD got = GetModuleFileNameA(nullptr, path, static_cast<DWORD>(size));
  if (got == 0 || got >= static_cast<DWORD>(size)) {
    path[0] = '\0';
    return false;
  }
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
