// Files in use, deleted at the next start: renamed out of the way and
// scheduled, through the session manager on the NT family and through
// wininit.ini on the 9x family.
#include <windows.h>

#include "support/format.h"
#include "support/handles.h"
#include "support/file.h"
#include "support/uninstall_list.h"
#include "uninstall/uninstall_run.h"
#include "uninstall/wininit_rename.h"

namespace uninstall_run {

namespace {

// The 9x family keeps delayed deletions as NUL=<name> lines of [Rename] in
// wininit.ini. The profile call would replace an earlier NUL line, so the
// line is added to the file's text.
void AddWininitEntry(const char* name) {
  char profile[config::kPathSize];
  const UINT got = GetWindowsDirectoryA(profile, sizeof(profile));
  if (got == 0 || got >= sizeof(profile)) return;
  if (!AppendBackslash(profile, sizeof(profile)) ||
      !AppendWhole(profile, sizeof(profile), "wininit.ini"))
    return;
  // The system works through wininit.ini before long names exist.
  char shortName[config::kPathSize];
  const DWORD shortLength = GetShortPathNameA(name, shortName, sizeof(shortName));
  const char* value = (shortLength > 0 && shortLength < sizeof(shortName)) ? shortName : name;

  // The profile functions of the 9x family cache files: write it out first.
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, profile);
  static char text[config::kWininitSize];
  FileHandle file(CreateFileA(profile, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsValid()) return;
  const DWORD size = GetFileSize(file.Get(), nullptr);
  DWORD read = 0;
  if (size >= sizeof(text) || !ReadFile(file.Get(), text, size, &read, nullptr) || read != size)
    return;
  int length = static_cast<int>(size);
  text[length] = '\0';
  if (!AddRenameEntry(text, &length, sizeof(text), value)) return;
  // The new text only adds to the old one, so writing it over from the start
  // leaves no stale tail.
  SetFilePointer(file.Get(), 0, nullptr, FILE_BEGIN);
  WriteWhole(file.Get(), text, static_cast<DWORD>(length));
}

}  // namespace

void ScheduleDeleteAtRestart(const char* name, UninstallRun& run) {
  char temporary[config::kPathSize];
  bool formed = false;
  for (int i = 0; i < config::kTempNameTries; ++i) {
    formed = FormTempName(temporary, sizeof(temporary), name, i);
    if (!formed || !PathExists(temporary)) break;
  }
  const char* taken = name;
  if (formed && MoveFileA(name, temporary)) {
    taken = temporary;
  } else {
    run.restartNeeded = true;
  }
  if (NtMajorVersion() != 0) {
    MoveFileExA(taken, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  } else {
    AddWininitEntry(taken);
  }
}

}  // namespace uninstall_run
