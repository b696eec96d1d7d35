// Queries of the running system: code page, locale comparison, platform
// family, WOW64, and entry points that older systems lack.
#pragma once

#include "support/text.h"

// Fills the table from the system ANSI code page.
void BuildLeadByteTable(LeadByteTable& table);

// Locale-aware, case-insensitive comparison for the user's default locale:
// -1, 0 or +1; -2 when the system cannot compare (callers take it as unequal).
int CompareNoCase(const char* a, const char* b);

struct WindowsVersion {
  unsigned major;
  unsigned minor;
  bool ntFamily;
};

// The running system's version, asked once. A failed query counts as NT 4,
// the oldest supported version, whose paths every later system accepts.
const WindowsVersion& GetWindowsVersion();

// The major version on the NT family, 0 on the 9x family.
unsigned NtMajorVersion();

// Forgets the cached answer, so a test can ask again under another version.
void ResetWindowsVersionCache();

// An entry point of a loaded system library (kernel32, advapi32, ...) that
// older systems lack, looked up at run time; null when it is missing there.
void* FindSystemFunction(const char* module, const char* name);
template <typename Function>
Function SystemFunction(const char* module, const char* name) {
  return reinterpret_cast<Function>(FindSystemFunction(module, name));
}

// Keeps every later DLL search away from the program's folder and the current
// folder, which a user without administrator rights may be able to write:
// only the system folder is searched where the system can restrict it (Windows
// 8, or 7 and Vista with its update), and the current folder is dropped from
// the search where it can be (XP SP1 on). Called first thing, before any
// window exists (window themes load DLLs by name).
void RestrictDllSearch();

// True when the program runs as a 32-bit process on 64-bit Windows. The
// answer is asked once; while the system cannot tell (no IsWow64Process, or
// the query fails), it is asked again.
bool IsWow64();

enum class Wow64State : unsigned char { Undetermined, No, Yes };
// For tests: sets the cached answer (Undetermined asks again).
void SetWow64State(Wow64State state);
