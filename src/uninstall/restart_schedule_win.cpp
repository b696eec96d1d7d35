// Files in use, deleted at the next start: renamed out of the way and
// scheduled, through the session manager on the NT family and through
// wininit.ini on the 9x family.
#include <windows.h>

#include <cstring>

#include "support/format.h"
#include "support/handles.h"
#include "support/file.h"
#include "support/uninstall_list.h"
#include "uninstall/uninstall_run.h"
#include "uninstall/wininit_rename.h"

namespace uninstall_run {

namespace {

// wininit.ini, open for writing, as RewriteWhole writes it.
class ProfileFile final : public RewriteTarget {
 public:
  explicit ProfileFile(HANDLE file) : file_(file) {}
  bool WriteAt(int offset, const char* bytes, int count) override {
    return SetFilePointer(file_, offset, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
           WriteWhole(file_, bytes, static_cast<DWORD>(count));
  }
  bool EndAt(int length) override {
    return SetFilePointer(file_, length, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
           SetEndOfFile(file_);
  }

 private:
  HANDLE file_;
};

// The 9x family keeps delayed deletions as NUL=<name> lines of [Rename] in
// wininit.ini. The profile call would replace an earlier NUL line, so the
// line is added to the file's text. False when it could not be added.
bool AddWininitEntry(const char* name) {
  char profile[config::kPathSize];
  const UINT got = GetWindowsDirectoryA(profile, sizeof(profile));
  if (got == 0 || got >= sizeof(profile)) return false;
  if (!AppendBackslash(profile, sizeof(profile)) ||
      !AppendWhole(profile, sizeof(profile), "wininit.ini"))
    return false;
  // The system works through wininit.ini before long names exist.
  char shortName[config::kPathSize];
  const DWORD shortLength = GetShortPathNameA(name, shortName, sizeof(shortName));
  const char* value = (shortLength > 0 && shortLength < sizeof(shortName)) ? shortName : name;

  // The profile functions of the 9x family cache files: write it out first.
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, profile);
  // The old text is kept beside the new one, for a write that comes up short.
  static char original[config::kWininitSize];
  static char text[config::kWininitSize];
  FileHandle file(CreateFileA(profile, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsValid()) return false;
  const DWORD size = GetFileSize(file.Get(), nullptr);
  DWORD read = 0;
  if (size >= sizeof(text) || !ReadFile(file.Get(), original, size, &read, nullptr) ||
      read != size)
    return false;
  const int originalLength = static_cast<int>(size);
  std::memcpy(text, original, originalLength);
  int length = originalLength;
  text[length] = '\0';
  if (!AddRenameEntry(text, &length, sizeof(text), value)) return false;
  ProfileFile target(file.Get());
  return RewriteWhole(target, original, originalLength, text, length);
}

}  // namespace

void ScheduleDeleteAtRestart(const char* name, UninstallRun& run) {
  char temporary[config::kPathSize];
  bool formed = false;
  for (int i = 0; i < config::kTempNameTries; ++i) {
    formed = FormTempName(temporary, sizeof(temporary), name, i);
    if (!formed || !PathExists(temporary)) break;
  }
  const bool renamed = formed && MoveFileA(name, temporary);
  const char* taken = renamed ? temporary : name;
  const bool scheduled = NtMajorVersion() != 0
                             ? MoveFileExA(taken, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != FALSE
                             : AddWininitEntry(taken);
  if (scheduled) {
    if (!renamed) run.restartNeeded = true;
    return;
  }
  // Never deleted, then: a restart would not help, and a .tmp name would
  // hide from the user what is left. It goes back to its own name.
  if (renamed) MoveFileA(temporary, name);
  if (run.leftBehind[0] == '\0') CopyText(run.leftBehind, sizeof(run.leftBehind), name);
}

}  // namespace uninstall_run
