// What the uninstall tests share: a scratch installation with a private
// temporary folder, the interpreter switched on or off, and the delayed
// deletions the system recorded. Header only: every test program of the area
// includes it.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "common/registry_helpers.h"
#include "common/wine_helpers.h"

namespace uninstall_testing {

using testing_support::ScopedEnvironment;
using testing_support::ScratchFolder;

inline std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// A golden text in which "<pid>" stands for this process's id, which the
// names of the scratch folders carry.
inline std::string WithPid(std::string text) {
  const std::string id = std::to_string(GetCurrentProcessId());
  for (size_t at = text.find("<pid>"); at != std::string::npos; at = text.find("<pid>", at)) {
    text.replace(at, 5, id);
  }
  return text;
}

// PendingFileRenameOperations, where MoveFileExA records delayed deletions:
// empty for the test, put back as it was at the end.
class PendingRenames {
 public:
  PendingRenames() : saved_(HKEY_LOCAL_MACHINE, kKey, kValue) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
    RegDeleteValueW(key, kValue);
    RegCloseKey(key);
  }

  // The names to be deleted at the next start (pairs with an empty new
  // name), as "C:\..." paths, in order.
  std::vector<std::string> Deletions() const {
    std::vector<std::string> names;
    const testing_support::RawValue value =
        testing_support::ReadRaw(HKEY_LOCAL_MACHINE, kKey, "PendingFileRenameOperations");
    // Pairs of names, each ending in a zero byte; the list ends in one more.
    const std::string& bytes = value.bytes;
    for (size_t at = 0; at < bytes.size() && bytes[at] != '\0';) {
      std::string from = bytes.c_str() + at;
      at += from.size() + 1;
      const std::string to = at < bytes.size() ? bytes.c_str() + at : "";
      at += to.size() + 1;
      if (from.compare(0, 4, "\\??\\") == 0) from.erase(0, 4);
      if (to.empty()) names.push_back(from);
    }
    return names;
  }
  int Count(const std::string& path) const {
    int n = 0;
    for (const std::string& name : Deletions()) n += lstrcmpiA(name.c_str(), path.c_str()) == 0;
    return n;
  }

 private:
  static constexpr const char* kKey = "System\\CurrentControlSet\\Control\\Session Manager";
  static constexpr const wchar_t* kValue = L"PendingFileRenameOperations";
  testing_support::SavedValue saved_;
};

// A scratch installation: a copy of the program under test (named
// `programName`), a private temporary folder (the installation's name and
// `tempSuffix`, by default with blanks and a %), and COMSPEC naming the real
// interpreter or, without `interpreter`, one that runs nothing, so that the
// script is written and started but never runs.
class Installation {
 public:
  Installation(const char* name, bool interpreter, const char* programName = "uninstall.exe",
               const char* tempSuffix = " temp %x")
      : folder_(name),
        temp_((std::string(name) + tempSuffix).c_str()),
        program_(folder_ / programName),
        tmp_("TMP", temp_.Path().c_str()),
        tempVariable_("TEMP", temp_.Path().c_str()),
        comspec_("COMSPEC", interpreter ? testing_support::SystemInterpreter().c_str()
                                        : testing_support::IdleInterpreter().c_str()) {
    CopyFileA(testing_support::ProgramUnderTest().c_str(), program_.c_str(), FALSE);
  }
  const std::string& Folder() const { return folder_.Path(); }
  std::string operator/(const std::string& name) const { return folder_ / name; }
  const std::string& Program() const { return program_; }
  std::string Script() const { return temp_ / "Uninstall_Kvx.Bat"; }

  // Writes a file, creating the folders on its way.
  void AddFile(const std::string& relative, const std::string& bytes = "x") const {
    // By characters: a double-byte trail byte may have the value of a backslash.
    const char* start = relative.c_str();
    for (const char* p = start; *p; p = CharNextA(p)) {
      if (*p == '\\') {
        CreateDirectoryA((folder_ / std::string(start, p - start)).c_str(), nullptr);
      }
    }
    testing_support::WriteFileBytes(folder_ / relative, bytes);
  }
  void WriteList(const std::string& bytes) const { AddFile("Uninstall.lst", bytes); }

  // Starts the program with the arguments, from the installation folder.
  std::unique_ptr<testing_support::StartedProcess> Start(const std::string& arguments) const {
    return std::make_unique<testing_support::StartedProcess>(Quoted(program_) + arguments,
                                                             Folder());
  }
  // Runs it to its end; the exit code, or -1 when it did not end in time.
  int Run(const std::string& arguments) const {
    return testing_support::RunAndWait(Quoted(program_) + arguments, Folder(), 60000);
  }
  // Waits until the self-removal script has deleted itself (a deadline, not
  // a measure: the script's first line alone pauses two seconds).
  bool WaitForScript() const { return testing_support::WaitUntilGone(Script(), 60000); }

 private:
  ScratchFolder folder_;
  ScratchFolder temp_;
  std::string program_;
  ScopedEnvironment tmp_;
  ScopedEnvironment tempVariable_;
  ScopedEnvironment comspec_;
};

// Every file and folder below `folder` with its attributes and, for a file,
// its bytes: two snapshots differ when anything there was changed.
inline std::string TreeSnapshot(const std::string& folder) {
  std::string out;
  for (const std::string& name : testing_support::NamesBelow(folder)) {
    const std::string path = folder + "\\" + name;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    out += name + " " + std::to_string(attributes);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) out += " " + testing_support::ReadFileBytes(path);
    out += "\n";
  }
  return out;
}

// A file held open with share mode 0: it can be neither deleted nor renamed.
class HeldFile {
 public:
  explicit HeldFile(const std::string& path)
      : handle_(CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)) {}
  ~HeldFile() { Close(); }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  void Close() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }
  bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

}  // namespace uninstall_testing
