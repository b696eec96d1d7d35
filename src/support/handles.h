// Owners of the kernel handles the program opens: each closes its handle when
// it goes, cannot be copied, and keeps the caller's last error across the close.
#pragma once

#include <windows.h>

// A file handle; INVALID_HANDLE_VALUE means none.
class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() { Close(); }

  HANDLE Get() const { return handle_; }
  bool IsValid() const { return handle_ != INVALID_HANDLE_VALUE; }
  // Closes what was held and takes `handle`.
  void Reset(HANDLE handle = INVALID_HANDLE_VALUE) {
    Close();
    handle_ = handle;
  }
  // True when a handle was held and closed successfully.
  bool Close() {
    if (handle_ == INVALID_HANDLE_VALUE) return false;
    const DWORD savedError = GetLastError();
    const bool closed = CloseHandle(handle_) != FALSE;
    handle_ = INVALID_HANDLE_VALUE;
    SetLastError(savedError);
    return closed;
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// Writes all `count` bytes; false when the write failed or came up short.
bool WriteWhole(HANDLE file, const void* bytes, DWORD count);

// A loaded module; null means none.
class ModuleHandle {
 public:
  ModuleHandle() = default;
  explicit ModuleHandle(HMODULE module) : module_(module) {}
  ModuleHandle(const ModuleHandle&) = delete;
  ModuleHandle& operator=(const ModuleHandle&) = delete;
  ~ModuleHandle() { Free(); }

  HMODULE Get() const { return module_; }
  bool IsLoaded() const { return module_ != nullptr; }
  void Reset(HMODULE module = nullptr) {
    Free();
    module_ = module;
  }
  void Free() {
    if (module_ == nullptr) return;
    const DWORD savedError = GetLastError();
    FreeLibrary(module_);
    module_ = nullptr;
    SetLastError(savedError);
  }

 private:
  HMODULE module_ = nullptr;
};

// Loads `name` from the system folder by its full path, never by search;
// null when it cannot.
HMODULE LoadSystemLibrary(const char* name);

// The process and thread handles CreateProcessA returns, closed together.
class ProcessHandles {
 public:
  ProcessHandles() { ZeroMemory(&info_, sizeof(info_)); }
  ProcessHandles(const ProcessHandles&) = delete;
  ProcessHandles& operator=(const ProcessHandles&) = delete;
  ~ProcessHandles() {
    FileHandle thread(info_.hThread ? info_.hThread : INVALID_HANDLE_VALUE);
    FileHandle process(info_.hProcess ? info_.hProcess : INVALID_HANDLE_VALUE);
  }
  PROCESS_INFORMATION* Receive() { return &info_; }

 private:
  PROCESS_INFORMATION info_;
};
