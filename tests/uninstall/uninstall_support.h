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
#include "common/installation.h"
#include "common/wine_helpers.h"

namespace uninstall_testing {

using testing_support::Installation;
using testing_support::Quoted;
using testing_support::ScopedEnvironment;
using testing_support::ScratchFolder;


// A golden text in which "<pid>" stands for this process's id, which the
// names of the scratch folders carry.
// `text` with every <pid> made this process's id and every <script folder>
// the name of the folder `scriptFolder` (the script's own, which the program
// names anew each run).
inline std::string WithPid(std::string text, const std::string& scriptFolder = "") {
  const std::string id = std::to_string(GetCurrentProcessId());
  for (size_t at = text.find("<pid>"); at != std::string::npos; at = text.find("<pid>", at)) {
    text.replace(at, 5, id);
  }
  const std::string name = scriptFolder.substr(scriptFolder.rfind('\\') + 1);
  const std::string mark = "<script folder>";
  for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at)) {
    text.replace(at, mark.size(), name);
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

// Answers the program's confirmation with `answer`, and waits until the box
// is gone so that the next search cannot find it again.
inline bool Answer(DWORD processId, WPARAM answer, std::string* text) {
  HWND box = testing_support::WaitForProcessWindow(processId, "#32770", 30000);
  if (!box) return false;
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    char className[64];
    GetClassNameA(child, className, sizeof(className));
    if (lstrcmpiA(className, "Static") == 0 && !testing_support::WindowText(child).empty()) *text = testing_support::WindowText(child);
  }
  PostMessageA(box, WM_COMMAND, answer, 0);
  for (int i = 0; i < 300 && IsWindow(box); ++i) Sleep(100);
  return !IsWindow(box);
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
