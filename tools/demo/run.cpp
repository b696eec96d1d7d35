#include "tools/demo/run.h"

#include <windows.h>

#include <vector>

#include "tools/demo/files.h"
#include "tools/demo/output.h"
#include "tools/demo/registry.h"

namespace kvxdemo {

namespace {

struct WindowSearch {
  DWORD processId;
  std::vector<wstring> texts;
};

BOOL CALLBACK CollectChildText(HWND window, LPARAM parameter) {
  wchar_t text[512] = L"";
  GetWindowTextW(window, text, 512);
  if (text[0] != L'\0') reinterpret_cast<WindowSearch*>(parameter)->texts.push_back(text);
  return TRUE;
}

BOOL CALLBACK CollectWindow(HWND window, LPARAM parameter) {
  WindowSearch* search = reinterpret_cast<WindowSearch*>(parameter);
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  if (processId != search->processId || !IsWindowVisible(window)) return TRUE;
  wchar_t text[512] = L"";
  GetWindowTextW(window, text, 512);
  search->texts.push_back(wstring(L"window \"") + text + L"\"");
  EnumChildWindows(window, CollectChildText, parameter);
  return TRUE;
}

// What a started program and the programs it starts write to their standard
// output and error (the self-removal script's interpreter echoes every line),
// read through a pipe until the last of them has ended.
class ChildOutput {
 public:
  ChildOutput() {
    InitializeCriticalSection(&lock_);
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    if (CreatePipe(&read_, &write_, &inherit, 0)) {
      SetHandleInformation(read_, HANDLE_FLAG_INHERIT, 0);
    } else {
      read_ = write_ = nullptr;
    }
  }
  ~ChildOutput() {
    CloseWrite();
    // A reader still waiting for a writer would use the handle and the lock
    // later: those two are left to the end of the process then.
    if (thread_ != nullptr && WaitForSingleObject(thread_, 0) != WAIT_OBJECT_0) {
      CloseHandle(thread_);
      return;
    }
    if (thread_ != nullptr) CloseHandle(thread_);
    if (read_ != nullptr) CloseHandle(read_);
    DeleteCriticalSection(&lock_);
  }
  HANDLE Write() const { return write_; }
  // After the program started: only the programs hold the writing end now.
  void Started() {
    CloseWrite();
    if (read_ != nullptr) thread_ = CreateThread(nullptr, 0, ReadAll, this, 0, nullptr);
  }
  // Waits until every writer has ended, at most `timeoutMs`.
  bool Finish(DWORD timeoutMs) {
    return thread_ == nullptr || WaitForSingleObject(thread_, timeoutMs) == WAIT_OBJECT_0;
  }
  // The bytes so far, in the ANSI code page, as lines.
  std::vector<wstring> Lines() {
    EnterCriticalSection(&lock_);
    const std::string bytes = bytes_;
    LeaveCriticalSection(&lock_);
    wstring text(bytes.size(), L'\0');
    text.resize(MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()),
                                    &text[0], static_cast<int>(text.size())));
    std::vector<wstring> lines;
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find(L'\n', start);
      if (end == wstring::npos) end = text.size();
      wstring line = text.substr(start, end - start);
      while (!line.empty() && (line.back() == L'\r' || line.back() == L' ')) line.pop_back();
      if (!line.empty()) lines.push_back(line);
      start = end + 1;
    }
    return lines;
  }

 private:
  void CloseWrite() {
    if (write_ != nullptr) CloseHandle(write_);
    write_ = nullptr;
  }
  static DWORD WINAPI ReadAll(void* parameter) {
    ChildOutput* self = static_cast<ChildOutput*>(parameter);
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(self->read_, buffer, sizeof(buffer), &got, nullptr) && got > 0) {
      EnterCriticalSection(&self->lock_);
      self->bytes_.append(buffer, got);
      LeaveCriticalSection(&self->lock_);
    }
    return 0;
  }

  CRITICAL_SECTION lock_;
  HANDLE read_ = nullptr;
  HANDLE write_ = nullptr;
  HANDLE thread_ = nullptr;
  std::string bytes_;
};

HANDLE NulDevice() {
  SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
  return CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                     OPEN_EXISTING, 0, nullptr);
}

// Starts `command` exactly as given, in `folder` (null: this one), with its
// output into `output`, and waits; a program that is still running after the
// time is described and ended.
bool Run(const wstring& command, const wchar_t* folder, DWORD timeoutMs, ChildOutput* output,
         DWORD* exitCode, DWORD* milliseconds) {
  std::vector<wchar_t> line(command.begin(), command.end());
  line.push_back(L'\0');
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  HANDLE input = NulDevice();
  if (output->Write() != nullptr && input != INVALID_HANDLE_VALUE) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = startup.hStdError = output->Write();
  }
  PROCESS_INFORMATION info = {};
  const BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      folder, &startup, &info);
  const DWORD error = GetLastError();
  if (input != INVALID_HANDLE_VALUE) CloseHandle(input);
  output->Started();
  if (!started) {
    Print(L"  could not start it (error " + Number(error) + L")");
    return false;
  }
  const DWORD start = GetTickCount();
  const bool ended = WaitForSingleObject(info.hProcess, timeoutMs) == WAIT_OBJECT_0;
  *milliseconds = GetTickCount() - start;
  if (!ended) {
    WindowSearch search = {info.dwProcessId, {}};
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&search));
    Print(L"  it had not ended after " + Number(timeoutMs / 1000) + L" s; its windows:");
    for (const wstring& text : search.texts) Print(L"    " + text);
    if (search.texts.empty()) Print(L"    (none)");
    TerminateProcess(info.hProcess, 1);
    WaitForSingleObject(info.hProcess, 5000);
  }
  GetExitCodeProcess(info.hProcess, exitCode);
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return ended;
}

void PrintOutput(const wstring& title, ChildOutput* output) {
  const std::vector<wstring> lines = output->Lines();
  if (lines.empty()) return;
  Print(title);
  for (const wstring& line : lines) Print(L"  | " + line);
}

wstring Seconds(DWORD milliseconds) {
  wchar_t text[32];
  wsprintfW(text, L"%lu.%02lu s", milliseconds / 1000, (milliseconds % 1000) / 10);
  return text;
}

// The program path inside a command line: the quoted first word, or all of it.
wstring ProgramOf(const wstring& command) {
  if (!command.empty() && command[0] == L'"') {
    const size_t close = command.find(L'"', 1);
    return command.substr(1, close == wstring::npos ? wstring::npos : close - 1);
  }
  return command;
}

}  // namespace

int RunSetup(const wstring& folder) {
  const wstring command = L"\"" + folder + L"\\uninstall.exe\" /setup /s";
  Print(L"Command line: " + command);
  Print(L"Current folder: " + folder);
  DWORD exitCode = 0, milliseconds = 0;
  ChildOutput output;
  const bool ended = Run(command, folder.c_str(), 60000, &output, &exitCode, &milliseconds);
  output.Finish(5000);
  PrintOutput(L"Its output:", &output);
  if (!ended) return 1;
  Print(L"Ended after " + Seconds(milliseconds) + L" with exit code " + Number(exitCode));
  return exitCode == 0 ? 0 : 1;
}

int RunUninstall() {
  // The installed-programs list reads both registry views: a 32-bit
  // program's entry is in the 32-bit one.
  Value stored = Read(HKEY_LOCAL_MACHINE, kUninstallKey, L"UninstallString", KEY_WOW64_64KEY);
  if (!stored.present) {
    stored = Read(HKEY_LOCAL_MACHINE, kUninstallKey, L"UninstallString", KEY_WOW64_32KEY);
  }
  if (!stored.present) {
    Print(L"kvxdemo: there is no UninstallString under HKLM\\" + wstring(kUninstallKey));
    return 1;
  }
  const wstring command = Text(stored) + L" /s";
  Print(L"UninstallString: " + Text(stored));
  Print(L"Command line:    " + command);
  DWORD exitCode = 0, milliseconds = 0;
  ChildOutput output;
  if (!Run(command, nullptr, 60000, &output, &exitCode, &milliseconds)) return 1;
  Print(L"uninstall.exe ended after " + Seconds(milliseconds) + L" with exit code " +
        Number(exitCode));
  // The self-removal script pauses two seconds (a run of the program with
  // /wait), deletes the program and the folder, then itself.
  // At its exit the program has renamed itself to uninstall.exe.0.tmp, the
  // file the script deletes.
  const wstring program = ProgramOf(Text(stored));
  const wstring aside = program + L".0.tmp";
  const wstring script = ScriptPath();
  const DWORD start = GetTickCount();
  bool finished = false;
  for (int i = 0; i < 600 && !finished; ++i) {
    finished = ScriptPath().empty() && !Exists(program) && !Exists(aside);
    if (!finished) Sleep(100);
  }
  // The interpreter ends right after the script's last line.
  output.Finish(10000);
  PrintOutput(L"What the interpreter printed (it echoes each line of the script; code page " +
                  Number(GetACP()) + L"):",
              &output);
  if (!finished) {
    Print(L"The self-removal script had not finished after 60 s: " +
          wstring(!ScriptPath().empty() ? L"it is still there" : L"it is gone") +
          L", and the program " +
          (Exists(program) || Exists(aside) ? L"is still there" : L"is gone"));
    return 1;
  }
  Print(L"The self-removal script " + script + L" finished " + Seconds(GetTickCount() - start) +
        L" later");
  return exitCode == 0 ? 0 : 1;
}

}  // namespace kvxdemo
