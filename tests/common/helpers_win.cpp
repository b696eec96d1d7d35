#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <string>

#include "common/wine_helpers.h"
#include "lang/local_strings.h"
#include "support/product.h"

namespace testing_support {

std::string TestFolder() {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, sizeof(path));
  std::string s(path);
  return s.substr(0, s.rfind('\\') + 1);
}

std::string ProgramUnderTest() {
  std::string folder = TestFolder();
  folder.pop_back();
  return folder.substr(0, folder.rfind('\\') + 1) + "uninstall.exe";
}

InstallationPlace OwnPlace() {
  InstallationPlace place;
  ReadInstallationPlace(place);
  return place;
}

InstallationPlace PlaceAt(const std::string& path) {
  InstallationPlace place;
  PlaceProgramAt(place, path.c_str());
  return place;
}

Platform ThisPlatform() {
  if (sizeof(void*) == 8) return Platform::Win64;
  BOOL wow64 = FALSE;
  return IsWow64Process(GetCurrentProcess(), &wow64) && wow64 ? Platform::Wow64 : Platform::X86;
}

REGSAM OwnView() { return sizeof(void*) == 8 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY; }

std::string SpecialFolder(int id, bool create) {
  char path[MAX_PATH] = "";
  if (!SHGetSpecialFolderPathA(nullptr, path, id, create ? TRUE : FALSE)) return "";
  return path;
}

ScratchFolder::ScratchFolder(const char* name) {
  CreateDirectoryA("C:\\kvxtest", nullptr);
  path_ = std::string("C:\\kvxtest\\") + name + "-" + std::to_string(GetCurrentProcessId());
  RemoveTree(path_);
  CreateDirectoryA(path_.c_str(), nullptr);
}

ScratchFolder::~ScratchFolder() { RemoveTree(path_); }

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(h);
}

std::string Junk(size_t count, uint32_t seed) {
  std::string bytes(count, '\0');
  for (char& byte : bytes) {
    seed = seed * 1664525u + 1013904223u;
    byte = static_cast<char>(seed >> 24);
  }
  return bytes;
}

std::string ReadFileBytes(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::string();
  std::string out;
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(h, buffer, sizeof(buffer), &got, nullptr) && got > 0) out.append(buffer, got);
  CloseHandle(h);
  return out;
}

std::wstring Wide(const std::string& ansi) {
  const int length = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()),
                                         nullptr, 0);
  std::wstring wide(length, L'\0');
  if (length > 0) {
    MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), &wide[0], length);
  }
  return wide;
}

std::string Ansi(const std::wstring& wide) {
  const int length = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string ansi(length, '\0');
  if (length > 0) {
    WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), &ansi[0], length,
                        nullptr, nullptr);
  }
  return ansi;
}

namespace {
void CollectNames(const std::string& folder, const std::string& prefix,
                  std::vector<std::string>* names) {
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const std::string name = data.cFileName;
    if (name == "." || name == "..") continue;
    names->push_back(prefix + name);
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      CollectNames(folder + "\\" + name, prefix + name + "\\", names);
    }
  } while (FindNextFileA(find, &data));
  FindClose(find);
}
}  // namespace

std::vector<std::string> NamesBelow(const std::string& folder) {
  std::vector<std::string> names;
  CollectNames(folder, "", &names);
  std::sort(names.begin(), names.end());
  return names;
}

bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

namespace {

// Removes a file or a folder with everything in it; callers check the path.
void DeleteTreeAt(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  // A link is never followed: what it leads to is not the test's.
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return;
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    DeleteFileA(path.c_str());
    return;
  }
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((path + "\\*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = data.cFileName;
      if (name != "." && name != "..") DeleteTreeAt(path + "\\" + name);
    } while (FindNextFileA(find, &data));
    FindClose(find);
  }
  // A process that has just ended may hold the folder a moment longer.
  for (int attempt = 0; !RemoveDirectoryA(path.c_str()) && attempt < 20; ++attempt) {
    if (GetLastError() != ERROR_SHARING_VIOLATION) break;
    Sleep(50);
  }
}

// Backslashes after "X:\", counted by characters (a trail byte may be 0x5C).
int Depth(const std::string& path) {
  int depth = 0;
  for (const char* p = path.c_str() + 3; *p; p = CharNextA(p)) depth += *p == '\\';
  return depth;
}

}  // namespace

void RemoveTreeBelow(const std::string& root, const std::string& path) {
  // A fault in the caller's path must not reach anything else.
  if (root.empty() || path.size() <= root.size() + 1 || path.compare(0, root.size(), root) != 0 ||
      path[root.size()] != '\\') {
    return;
  }
  DeleteTreeAt(path);
}

void RemoveTree(const std::string& path) { RemoveTreeBelow("C:\\kvxtest", path); }

SavedPath::SavedPath(const std::string& path) : path_(path) {
  const bool full = path.size() > 3 && IsCharAlphaA(path[0]) && path.compare(1, 2, ":\\") == 0 &&
                    path.back() != '\\';
  const DWORD attributes = GetFileAttributesA(path.c_str());
  const bool folder =
      attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
  valid_ = full && (!folder || Depth(path) >= 1);
  if (valid_) Capture("");
}

void SavedPath::Capture(const std::string& relative) {
  const std::string path = relative.empty() ? path_ : path_ + "\\" + relative;
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    entries_.push_back({relative, attributes, ReadFileBytes(path)});
    return;
  }
  entries_.push_back({relative, attributes, std::string()});
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((path + "\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const std::string name = data.cFileName;
    if (name != "." && name != "..") Capture(relative.empty() ? name : relative + "\\" + name);
  } while (FindNextFileA(find, &data));
  FindClose(find);
}

SavedPath::~SavedPath() {
  if (!valid_) return;
  DeleteTreeAt(path_);
  for (const Entry& entry : entries_) {
    const std::string path = entry.relative.empty() ? path_ : path_ + "\\" + entry.relative;
    if (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) CreateDirectoryA(path.c_str(), nullptr);
    else WriteFileBytes(path, entry.bytes);
  }
  // Attributes last: a read-only folder would refuse its children.
  for (const Entry& entry : entries_) {
    const std::string path = entry.relative.empty() ? path_ : path_ + "\\" + entry.relative;
    SetFileAttributesA(path.c_str(), entry.attributes);
  }
}

CurrentFolder::CurrentFolder(const std::string& folder) {
  char old[MAX_PATH];
  const DWORD got = GetCurrentDirectoryA(sizeof(old), old);
  if (got > 0 && got < sizeof(old)) old_ = old;
  SetCurrentDirectoryA(folder.c_str());
}

CurrentFolder::~CurrentFolder() {
  if (old_.empty() || !SetCurrentDirectoryA(old_.c_str())) {
    SetCurrentDirectoryA(TestFolder().c_str());
  }
}

ScopedEnvironment::ScopedEnvironment(const char* name, const char* value) : name_(name) {
  const DWORD needed = GetEnvironmentVariableA(name, nullptr, 0);
  had_ = needed > 0;
  if (had_) {
    std::string old(needed, '\0');
    const DWORD got = GetEnvironmentVariableA(name, &old[0], needed);
    old_ = old.substr(0, got);
  }
  SetEnvironmentVariableA(name, value);
}

ScopedEnvironment::~ScopedEnvironment() {
  SetEnvironmentVariableA(name_.c_str(), had_ ? old_.c_str() : nullptr);
}

std::string ModuleString(const std::string& module, UINT id) {
  char text[1024] = "";
  HMODULE loaded = LoadLibraryExA(module.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (loaded == nullptr) return std::string();
  LoadStringA(loaded, id, text, sizeof(text));
  FreeLibrary(loaded);
  return text;
}

bool StartProcess(const std::string& commandLine, const std::string& folder,
                  PROCESS_INFORMATION* info) {
  STARTUPINFOA startup;
  ZeroMemory(&startup, sizeof(startup));
  startup.cb = sizeof(startup);
  std::string line = commandLine;
  const BOOL ok = CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr,
                                 folder.empty() ? nullptr : folder.c_str(), &startup, info);
  if (ok) CloseHandle(info->hThread);
  return ok != FALSE;
}

int WaitForEnd(HANDLE process, DWORD timeoutMs) {
  DWORD code = static_cast<DWORD>(-1);
  if (WaitForSingleObject(process, timeoutMs) == WAIT_OBJECT_0) {
    GetExitCodeProcess(process, &code);
  } else {
    TerminateProcess(process, 99);
    WaitForSingleObject(process, 5000);
    code = static_cast<DWORD>(-1);
  }
  CloseHandle(process);
  return static_cast<int>(code);
}

int RunAndWait(const std::string& commandLine, const std::string& folder, DWORD timeoutMs) {
  PROCESS_INFORMATION info;
  if (!StartProcess(commandLine, folder, &info)) return -2;
  return WaitForEnd(info.hProcess, timeoutMs);
}

StartedProcess::StartedProcess(const std::string& commandLine, const std::string& folder) {
  PROCESS_INFORMATION info;
  if (!StartProcess(commandLine, folder, &info)) return;
  handle_ = info.hProcess;
  id_ = info.dwProcessId;
}

StartedProcess::~StartedProcess() { Finish(0); }

int StartedProcess::Finish(DWORD timeoutMs) {
  if (handle_ == nullptr) return -2;
  const int code = WaitForEnd(handle_, timeoutMs);
  handle_ = nullptr;
  return code;
}

std::string SystemInterpreter() {
  char system[MAX_PATH];
  GetSystemDirectoryA(system, sizeof(system));
  return std::string(system) + "\\cmd.exe";
}

std::string IdleInterpreter() { return TestFolder() + "kvxmarker.exe"; }

bool WaitUntilGone(const std::string& path, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  while (Exists(path)) {
    if (GetTickCount() - start >= timeoutMs) return false;
    Sleep(100);
  }
  return true;
}

std::vector<std::string> ScriptFolders(const std::string& temp) {
  std::vector<std::string> folders;
  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA((temp + "\\" KVX_SCRIPT_FOLDER_PREFIX "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return folders;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      folders.push_back(temp + "\\" + found.cFileName);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return folders;
}

std::string FindScript(const std::string& temp) {
  for (const std::string& folder : ScriptFolders(temp)) {
    if (Exists(folder + "\\" KVX_SCRIPT_NAME)) return folder + "\\" KVX_SCRIPT_NAME;
  }
  if (Exists(temp + "\\" KVX_SCRIPT_NAME)) return temp + "\\" KVX_SCRIPT_NAME;
  return temp + "\\" KVX_SCRIPT_FOLDER_PREFIX "none\\" KVX_SCRIPT_NAME;
}

namespace {
struct WindowSearch {
  DWORD processId;
  const char* className;
  HWND found;
};

BOOL CALLBACK MatchWindow(HWND window, LPARAM parameter) {
  WindowSearch* search = reinterpret_cast<WindowSearch*>(parameter);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  char className[256];
  GetClassNameA(window, className, sizeof(className));
  if (owner == search->processId && IsWindowVisible(window) &&
      lstrcmpiA(className, search->className) == 0) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}
}  // namespace

HWND WaitForProcessWindow(DWORD processId, const char* className, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  do {
    WindowSearch search = {processId, className, nullptr};
    EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
    if (search.found) return search.found;
    Sleep(50);
  } while (GetTickCount() - start < timeoutMs);
  return nullptr;
}

std::string WindowText(HWND window) {
  char text[2048];
  text[0] = '\0';
  GetWindowTextA(window, text, sizeof(text));
  return text;
}

std::string ChildTexts(HWND window) {
  std::string all;
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (!all.empty()) all += "|";
    all += WindowText(child);
  }
  return all;
}

}  // namespace testing_support

namespace testing_support {

namespace {
std::string BuildFolder() {
  std::string folder = TestFolder();
  folder.pop_back();
  return folder.substr(0, folder.rfind('\\') + 1);
}
}  // namespace

ProgramCopy::ProgramCopy(const char* name) : folder_(name) {
  CopyFileA(ProgramUnderTest().c_str(), Program().c_str(), FALSE);
}

void ProgramCopy::AddBuildFile(const char* name, const char* as) const {
  std::string source = BuildFolder() + name;
  if (!Exists(source)) source = TestFolder() + name;
  CopyFileA(source.c_str(), (folder_ / (as ? as : name)).c_str(), FALSE);
}

MessageBoxSeen CloseMessageBox(DWORD processId, DWORD timeoutMs) {
  MessageBoxSeen seen;
  HWND box = WaitForProcessWindow(processId, "#32770", timeoutMs);
  if (!box) return seen;
  seen.shown = true;
  seen.caption = WindowText(box);
  // The message is the static control that is not the icon.
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    char className[64];
    GetClassNameA(child, className, sizeof(className));
    const std::string text = WindowText(child);
    if (lstrcmpiA(className, "Static") == 0 && !text.empty()) seen.text = text;
  }
  PostMessageA(box, WM_COMMAND, IDOK, 0);
  return seen;
}


EnglishStrings::EnglishStrings()
    : module_(LoadLibraryExA((TestFolder() + "..\\kvxlng.dll").c_str(), nullptr,
                             LOAD_LIBRARY_AS_DATAFILE)),
      savedResource_(g_resourceModule),
      savedInstance_(g_programInstance) {
  if (module_) g_resourceModule = g_programInstance = module_;
}

EnglishStrings::~EnglishStrings() {
  g_resourceModule = savedResource_;
  g_programInstance = savedInstance_;
  if (module_) FreeLibrary(module_);
}

}  // namespace testing_support
