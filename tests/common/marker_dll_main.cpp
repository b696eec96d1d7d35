// A DLL that only says it was loaded: on attach it writes its own full path
// into KVX_MARKER_DIR\<its file name>.loaded. Copied under the names of
// system DLLs, it shows which of them a program took from the wrong folder.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(self, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return TRUE;
  const char* name = path;
  for (const char* p = path; *p; ++p) {
    if (*p == '\\') name = p + 1;
  }
  char mark[2 * MAX_PATH];
  const DWORD folder = GetEnvironmentVariableA("KVX_MARKER_DIR", mark, MAX_PATH);
  if (folder == 0 || folder >= MAX_PATH) return TRUE;
  lstrcatA(mark, "\\");
  lstrcatA(mark, name);
  lstrcatA(mark, ".loaded");
  const HANDLE file = CreateFileA(mark, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    WriteFile(file, path, length, &written, nullptr);
    CloseHandle(file);
  }
  return TRUE;
}
