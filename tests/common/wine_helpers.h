// Helpers shared by the tests that run under Wine.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "support/installation_place.h"

namespace testing_support {

// Folder of the running test program, with a trailing backslash.
std::string TestFolder();
// The uninstall.exe of the same build (one folder above the tests).
std::string ProgramUnderTest();

// The running test program's place, read as the program's entry reads its
// own: what the tests hand the jobs and registrations.
InstallationPlace OwnPlace();
// The place of a program at `path`, a full path.
InstallationPlace PlaceAt(const std::string& path);

// The Windows this test program really runs on: a 64-bit process, a 32-bit
// process under WOW64 on 64-bit Windows, or 32-bit Windows.
enum class Platform { Win64, Wow64, X86 };
Platform ThisPlatform();
// The registry view this process reads and writes by default.
REGSAM OwnView();

// A special folder of the shell (CSIDL_...), made first when `create`; empty
// when the shell names none.
std::string SpecialFolder(int id, bool create = false);

// A fresh folder under C:\kvxtest, removed with everything in it at the end.
class ScratchFolder {
 public:
  explicit ScratchFolder(const char* name);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  // The folder's path without a trailing backslash.
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "\\" + name; }

 private:
  std::string path_;
};

void WriteFileBytes(const std::string& path, const std::string& bytes);
std::string ReadFileBytes(const std::string& path);
// Bytes that look like nothing in particular, the same for the same seed.
std::string Junk(size_t count, uint32_t seed);
// Removes a file or a folder with everything in it, only when it lies below
// the folder `root` (a full path without a trailing backslash).
void RemoveTreeBelow(const std::string& root, const std::string& path);
// RemoveTreeBelow the scratch root C:\kvxtest.
void RemoveTree(const std::string& path);
bool Exists(const std::string& path);
// The files and folders below `folder`, as paths relative to it, sorted;
// empty when it is missing.
std::vector<std::string> NamesBelow(const std::string& folder);

// Conversions through the ANSI code page of the process.
std::wstring Wide(const std::string& ansi);
std::string Ansi(const std::wstring& wide);

// A file or a folder tree outside the scratch folders (in the shared prefix,
// or beside the tests), captured at construction and put back exactly at the
// end: what was missing is removed, what was there comes back with its bytes
// and attributes. Only a full path below a drive root ("X:\\..."); a folder
// at least two levels down.
class SavedPath {
 public:
  explicit SavedPath(const std::string& path);
  ~SavedPath();
  SavedPath(const SavedPath&) = delete;
  SavedPath& operator=(const SavedPath&) = delete;
  bool Valid() const { return valid_; }

 private:
  struct Entry {
    std::string relative;  // empty: the path itself
    DWORD attributes;
    std::string bytes;
  };
  void Capture(const std::string& relative);

  std::string path_;
  bool valid_ = false;
  std::vector<Entry> entries_;  // parents before children; empty: it was missing
};

// While this lives, the current folder of this process is `folder`; then
// the one before again, or the test folder when that one cannot be entered
// (a program started from a host folder outside the drives has such a one).
// Either way the folder is free to be deleted afterwards.
class CurrentFolder {
 public:
  explicit CurrentFolder(const std::string& folder);
  ~CurrentFolder();
  CurrentFolder(const CurrentFolder&) = delete;
  CurrentFolder& operator=(const CurrentFolder&) = delete;

 private:
  std::string old_;
};

// Sets an environment variable of this process (children inherit it) and
// puts the old value back at the end; a null value removes it.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const char* value);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::string name_;
  std::string old_;
  bool had_ = false;
};

// String `id` of a module's own string table (the module loaded as data), as
// this code page shows it; empty when there is none.
std::string ModuleString(const std::string& module, UINT id);

// Starts a process; returns its handle and id (CloseHandle the handle).
bool StartProcess(const std::string& commandLine, const std::string& folder,
                  PROCESS_INFORMATION* info);
// Waits for a started process to end and closes its handle: the exit code,
// or -1 when it did not end in time (it is killed then, so that no test
// leaves it behind).
int WaitForEnd(HANDLE process, DWORD timeoutMs);
// Runs to the end; returns the exit code, or -1 when it did not end in time
// (the process is then killed), -2 when it could not be started.
int RunAndWait(const std::string& commandLine, const std::string& folder = "",
               DWORD timeoutMs = 60000);

// A process started for a test. One that is still running when the object
// goes, because a test stopped early, is killed then: no test leaves it behind.
class StartedProcess {
 public:
  StartedProcess(const std::string& commandLine, const std::string& folder);
  ~StartedProcess();
  StartedProcess(const StartedProcess&) = delete;
  StartedProcess& operator=(const StartedProcess&) = delete;
  bool Started() const { return handle_ != nullptr; }
  DWORD Id() const { return id_; }
  // True when it has ended within `timeoutMs`.
  bool Wait(DWORD timeoutMs) const {
    return handle_ != nullptr && WaitForSingleObject(handle_, timeoutMs) == WAIT_OBJECT_0;
  }
  // Waits for the end (WaitForEnd): the exit code, or -1 when it had to be
  // killed; -2 when it never started.
  int Finish(DWORD timeoutMs);

 private:
  HANDLE handle_ = nullptr;
  DWORD id_ = 0;
};

// The system's command interpreter: cmd.exe in the system folder.
std::string SystemInterpreter();
// An interpreter that starts and runs nothing (the tests' stand-in program,
// kvxmarker.exe): with ScopedInterpreter naming it, the script is written
// and started, but never runs, so its bytes can be read.
std::string IdleInterpreter();
// Waits until `path` no longer exists; false when it is still there after
// `timeoutMs` (a deadline, not a measure).
bool WaitUntilGone(const std::string& path, DWORD timeoutMs);

// The self-removal script the program wrote into the temporary folder
// `temp`: temp\KvxUninstall-*\Uninstall_Kvx.Bat (the NT family) or
// temp\Uninstall_Kvx.Bat (the 9x family); a path where none is when there is
// no script. The script folders there, with or without a script.
std::string FindScript(const std::string& temp);
std::vector<std::string> ScriptFolders(const std::string& temp);

// A top-level window of the process with the given class, waited for.
HWND WaitForProcessWindow(DWORD processId, const char* className, DWORD timeoutMs);
std::string WindowText(HWND window);
// Texts of all direct children of a window, joined by '|'.
std::string ChildTexts(HWND window);

// A file another process holds open for reading and shares for reading
// only: it can be read, but neither deleted nor renamed.
class ReadHeldFile {
 public:
  explicit ReadHeldFile(const std::string& path)
      : handle_(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            0, nullptr)) {}
  ~ReadHeldFile() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  ReadHeldFile(const ReadHeldFile&) = delete;
  ReadHeldFile& operator=(const ReadHeldFile&) = delete;
  bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

}  // namespace testing_support

namespace testing_support {

// A scratch installation: a copy of uninstall.exe (and optionally other files)
// in a scratch folder, so that its siblings are exactly what a test puts there.
class ProgramCopy {
 public:
  explicit ProgramCopy(const char* name);
  const std::string& Folder() const { return folder_.Path(); }
  std::string Program() const { return folder_ / "uninstall.exe"; }
  std::string operator/(const std::string& name) const { return folder_ / name; }
  // Copies a file from the build folder (one above the tests) beside the program.
  void AddBuildFile(const char* name, const char* as = nullptr) const;

 private:
  ScratchFolder folder_;
};

// The window of a message box of the process, its caption and its text; the
// box is closed with OK afterwards.
struct MessageBoxSeen {
  bool shown = false;
  std::string caption;
  std::string text;
};
MessageBoxSeen CloseMessageBox(DWORD processId, DWORD timeoutMs);

}  // namespace testing_support

namespace testing_support {

// While this object lives, strings come from the English language module of
// the build (loaded as data) as both the resource module and the program's
// own instance, so their texts are the same in every code page.
class EnglishStrings {
 public:
  EnglishStrings();
  ~EnglishStrings();
  EnglishStrings(const EnglishStrings&) = delete;
  EnglishStrings& operator=(const EnglishStrings&) = delete;
  bool Loaded() const { return module_ != nullptr; }

 private:
  HMODULE module_ = nullptr;
  HINSTANCE savedResource_ = nullptr;
  HINSTANCE savedInstance_ = nullptr;
};

}  // namespace testing_support

// Wine's per-user settings with their restorers (NoMenuBuilder and the rest).
#include "common/wine_settings.h"
