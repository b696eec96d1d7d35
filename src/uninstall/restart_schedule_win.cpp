// Files in use, deleted at the next start: renamed out of the way and
// scheduled, through the session manager on the NT family and through
// wininit.ini on the 9x family.
#include <windows.h>

#include <cstring>

#include "support/handles.h"
#include "support/file.h"
#include "support/paths.h"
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
  // The call gives FALSE for a flush, whatever came of it.
  (void)WritePrivateProfileStringA(nullptr, nullptr, nullptr, profile);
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

void ScheduleDeleteAtRestart(const char* name, DWORD attributes, UninstallRun& run) {
  // The system deletes no read-only file at the restart, and the user is
  // not to find a hidden or system file in the meantime: all three go
  // first. The file was told to be the entry itself, so its name leads to
  // no link. A read-only bit that stays would keep it for good: it is then
  // left under its name, for the user.
  const DWORD kept = attributes & kSettableAttributes;
  const DWORD bared =
      kept & ~(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  const bool bare =
      bared == kept || SetFileAttributesA(name, bared != 0 ? bared : FILE_ATTRIBUTE_NORMAL);
  if (!bare && (kept & FILE_ATTRIBUTE_READONLY)) {
    run.LeaveListed(name);
    return;
  }
  char temporary[config::kPathSize];
  bool formed = false;
  for (int i = 0; i < config::kTempNameTries; ++i) {
    formed = FormTempName(temporary, sizeof(temporary), name, i);
    if (!formed || !PathExists(temporary)) break;
  }
  // A failed rename leaves the file under its own name, scheduled so.
  const bool renamed = formed && MoveFileA(name, temporary);
  const char* taken = renamed ? temporary : name;
  const bool scheduled = NtMajorVersion() != 0
                             ? MoveFileExA(taken, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != FALSE
                             : AddWininitEntry(taken);
  if (scheduled) {
    run.scheduled = true;
    if (!renamed) run.restartNeeded = true;
    return;
  }
  // Never deleted, then: a restart would not help, and a .tmp name would
  // hide from the user what is left. It goes back to its own name, or is
  // named where it stays, and gets its bits back.
  const bool back = renamed && MoveFileA(temporary, name);
  const char* left = renamed && !back ? temporary : name;
  // The file is named for the user either way; its bits are a courtesy.
  if (bared != kept) (void)SetFileAttributesA(left, kept);
  run.LeaveListed(left);
}

}  // namespace uninstall_run
