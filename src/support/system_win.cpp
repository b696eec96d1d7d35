#include "support/system.h"

#include <windows.h>

#include "support/config.h"
#include "support/handles.h"

void BuildLeadByteTable(LeadByteTable& table) {
  ClearLeadByteTable(table);
  CPINFO info;
  // A failed query leaves a single-byte table: every byte is its own character.
  if (!GetCPInfo(CP_ACP, &info)) return;
  table.flags[256] = info.MaxCharSize > 1 ? 1 : 0;
  for (int b = 0; b < 256; ++b) {
    table.flags[b] = IsDBCSLeadByte(static_cast<BYTE>(b)) ? 1 : 0;
  }
}

int CompareNoCase(const char* a, const char* b) {
  const int result = CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE | SORT_STRINGSORT,
                                    a, -1, b, -1);
  if (result == 0) return -2;
  return result - 2;
}

namespace {
bool g_versionKnown = false;
WindowsVersion g_version;
Wow64State g_wow64 = Wow64State::Undetermined;
}  // namespace

const WindowsVersion& GetWindowsVersion() {
  if (!g_versionKnown) {
    OSVERSIONINFOA info;
    ZeroMemory(&info, sizeof(info));
    info.dwOSVersionInfoSize = sizeof(info);
    if (GetVersionExA(&info)) {
      g_version.major = info.dwMajorVersion;
      g_version.minor = info.dwMinorVersion;
      g_version.ntFamily = info.dwPlatformId == VER_PLATFORM_WIN32_NT;
    } else {
      g_version.major = 4;
      g_version.minor = 0;
      g_version.ntFamily = true;
    }
    g_versionKnown = true;
  }
  return g_version;
}

unsigned NtMajorVersion() {
  const WindowsVersion& version = GetWindowsVersion();
  return version.ntFamily ? version.major : 0;
}

void ResetWindowsVersionCache() { g_versionKnown = false; }

void* FindSystemFunction(const char* module, const char* name) {
  const HMODULE library = GetModuleHandleA(module);
  return library ? reinterpret_cast<void*>(GetProcAddress(library, name)) : nullptr;
}

void RestrictDllSearch() {
  typedef BOOL(WINAPI * SetDefaultDllDirectoriesFunction)(DWORD);
  typedef BOOL(WINAPI * SetDllDirectoryFunction)(LPCSTR);
  const DWORD kSearchSystem32 = 0x00000800;  // LOAD_LIBRARY_SEARCH_SYSTEM32
  const SetDefaultDllDirectoriesFunction restrict =
      SystemFunction<SetDefaultDllDirectoriesFunction>("kernel32", "SetDefaultDllDirectories");
  // Deliberately unchecked: a system that refuses keeps its own order, and
  // every DLL the program loads itself is named by its full path anyway.
  if (restrict != nullptr) (void)restrict(kSearchSystem32);
  const SetDllDirectoryFunction dropCurrent =
      SystemFunction<SetDllDirectoryFunction>("kernel32", "SetDllDirectoryA");
  if (dropCurrent != nullptr) (void)dropCurrent("");
}

HMODULE LoadSystemLibrary(const char* name) {
  char path[config::kPathSize];
  const UINT length = GetSystemDirectoryA(path, sizeof(path));
  if (length == 0 || length >= sizeof(path)) return nullptr;
  if (!AppendBackslash(path, sizeof(path)) || !AppendWhole(path, sizeof(path), name))
    return nullptr;
  return LoadLibraryA(path);
}

bool IsWow64() {
  if (g_wow64 == Wow64State::Undetermined) {
    typedef BOOL(WINAPI * IsWow64ProcessFunction)(HANDLE, PBOOL);
    // Systems before XP SP2 lack it.
    const IsWow64ProcessFunction query =
        SystemFunction<IsWow64ProcessFunction>("kernel32", "IsWow64Process");
    BOOL answer = FALSE;
    if (query != nullptr && query(GetCurrentProcess(), &answer)) {
      g_wow64 = answer ? Wow64State::Yes : Wow64State::No;
    }
  }
  return g_wow64 == Wow64State::Yes;
}

void SetWow64State(Wow64State state) { g_wow64 = state; }
