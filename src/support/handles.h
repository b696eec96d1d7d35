// Owners of what the program opens from the system: each gives its handle
// back when it goes, cannot be copied, and keeps the caller's last error
// across the close, so that a failure is still reported as the call that
// failed left it. One template; a kind of handle is a traits struct naming
// the handle type, its "none" value and the function that gives it back.
#pragma once

#include <windows.h>
#include <objbase.h>

template <typename Traits>
class Owned {
 public:
  using Handle = typename Traits::Handle;

  Owned() = default;
  explicit Owned(Handle handle) : handle_(handle) {}
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  // A handle that will not close changes nothing already written or read.
  ~Owned() { (void)Close(); }

  Handle Get() const { return handle_; }
  // COM objects are called through their owner.
  Handle operator->() const { return handle_; }
  bool IsValid() const { return handle_ != Traits::None(); }
  // Closes what was held and takes `handle`.
  void Reset(Handle handle = Traits::None()) {
    (void)Close();
    handle_ = handle;
  }
  // For the platform call that opens or makes one; what was held is closed.
  Handle* Receive() {
    (void)Close();  // a handle that will not close is gone all the same
    return &handle_;
  }
  // True when a handle was held and given back successfully.
  bool Close() {
    if (handle_ == Traits::None()) return false;
    const DWORD savedError = GetLastError();
    const bool closed = Traits::Close(handle_);
    handle_ = Traits::None();
    SetLastError(savedError);
    return closed;
  }

 private:
  Handle handle_ = Traits::None();
};

// A file, as CreateFile gives it: INVALID_HANDLE_VALUE means none.
struct FileTraits {
  using Handle = HANDLE;
  static Handle None() { return INVALID_HANDLE_VALUE; }
  static bool Close(Handle handle) { return CloseHandle(handle) != FALSE; }
};
using FileHandle = Owned<FileTraits>;

// Any other kernel object (mutex, process, thread): null means none.
struct KernelObjectTraits {
  using Handle = HANDLE;
  static Handle None() { return nullptr; }
  static bool Close(Handle handle) { return CloseHandle(handle) != FALSE; }
};
using KernelHandle = Owned<KernelObjectTraits>;

// A directory search of FindFirstFile.
struct FindTraits {
  using Handle = HANDLE;
  static Handle None() { return INVALID_HANDLE_VALUE; }
  static bool Close(Handle handle) { return FindClose(handle) != FALSE; }
};
using FindHandle = Owned<FindTraits>;

// A loaded module.
struct ModuleTraits {
  using Handle = HMODULE;
  static Handle None() { return nullptr; }
  static bool Close(Handle handle) { return FreeLibrary(handle) != FALSE; }
};
using ModuleHandle = Owned<ModuleTraits>;

// An opened or created registry key; never one of the predefined roots.
struct KeyTraits {
  using Handle = HKEY;
  static Handle None() { return nullptr; }
  static bool Close(Handle handle) { return RegCloseKey(handle) == ERROR_SUCCESS; }
};
using KeyHandle = Owned<KeyTraits>;

// A font, brush or other GDI object the program made.
template <typename Object>
struct GdiTraits {
  using Handle = Object;
  static Handle None() { return nullptr; }
  static bool Close(Handle handle) { return DeleteObject(handle) != FALSE; }
};
using FontHandle = Owned<GdiTraits<HFONT>>;

// The screen's device context of GetDC(nullptr).
struct ScreenContextTraits {
  using Handle = HDC;
  static Handle None() { return nullptr; }
  static bool Close(Handle handle) { return ReleaseDC(nullptr, handle) != 0; }
};
using ScreenContext = Owned<ScreenContextTraits>;

// A security identifier of AllocateAndInitializeSid.
struct SidTraits {
  using Handle = PSID;
  static Handle None() { return nullptr; }
  static bool Close(Handle handle) { return FreeSid(handle) == nullptr; }
};
using SidHandle = Owned<SidTraits>;

// A reference to a COM object; the count it returns is no outcome.
template <typename Interface>
struct ComTraits {
  using Handle = Interface*;
  static Handle None() { return nullptr; }
  static bool Close(Handle handle) {
    (void)handle->Release();
    return true;
  }
};
template <typename Interface>
using ComPointer = Owned<ComTraits<Interface>>;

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
    const KernelHandle thread(info_.hThread);
    const KernelHandle process(info_.hProcess);
  }
  PROCESS_INFORMATION* Receive() { return &info_; }

 private:
  PROCESS_INFORMATION info_;
};
