// The answer the system gives the program about WOW64, chosen by a test: the
// program looks IsWow64Process up at run time, and the lookup is redirected
// here. Lookups and queries are counted.
#pragma once

#include <windows.h>

#include "common/import_hook.h"
#include "shell/shell_extension.h"
#include "support/system.h"

namespace shell_testing {

struct Wow64System {
  bool exported;  // false: a system before XP SP2, without IsWow64Process
  bool answers;   // false: the query fails
  BOOL wow64;
};
constexpr Wow64System kWow64 = {true, true, TRUE};
constexpr Wow64System kNoWow64 = {true, true, FALSE};

namespace wow64_detail {
inline Wow64System g_system;
inline int g_lookups = 0;
inline int g_queries = 0;
inline FARPROC(WINAPI* g_realGetProcAddress)(HMODULE, LPCSTR) = nullptr;

inline BOOL WINAPI FakeIsWow64Process(HANDLE, PBOOL wow64) {
  ++g_queries;
  if (!g_system.answers) return FALSE;
  *wow64 = g_system.wow64;
  return TRUE;
}

inline FARPROC WINAPI FakeGetProcAddress(HMODULE module, LPCSTR name) {
  // A name below 0x10000 is an ordinal.
  if (reinterpret_cast<ULONG_PTR>(name) >> 16 != 0 && lstrcmpA(name, "IsWow64Process") == 0) {
    ++g_lookups;
    return g_system.exported ? reinterpret_cast<FARPROC>(FakeIsWow64Process) : nullptr;
  }
  return g_realGetProcAddress(module, name);
}
}  // namespace wow64_detail

// While this lives, the program asks the system described; the cached answer
// is forgotten at both ends.
class FakeWow64System {
 public:
  explicit FakeWow64System(const Wow64System& system)
      : hook_("GetProcAddress", reinterpret_cast<void*>(wow64_detail::FakeGetProcAddress)) {
    wow64_detail::g_system = system;
    wow64_detail::g_lookups = wow64_detail::g_queries = 0;
    wow64_detail::g_realGetProcAddress =
        reinterpret_cast<decltype(wow64_detail::g_realGetProcAddress)>(hook_.Original());
    SetWow64State(Wow64State::Undetermined);
  }
  ~FakeWow64System() { SetWow64State(Wow64State::Undetermined); }
  FakeWow64System(const FakeWow64System&) = delete;
  FakeWow64System& operator=(const FakeWow64System&) = delete;
  bool Ready() const { return hook_.Ready(); }
  static int Lookups() { return wow64_detail::g_lookups; }
  static int Queries() { return wow64_detail::g_queries; }

 private:
  testing_support::ImportHook hook_;
};

}  // namespace shell_testing
