// The least start-up and tear-down uninstall.exe can do, as a yardstick for
// `uninstall.exe /sx` (an unrecognised switch, so no job runs): the same
// platform calls in the same order and none of the program's own work.
// Loads kvxlng.dll from its own folder (resources then come from there,
// else from this program); reads uninstall.lng from its folder when there is
// one, the first 64 KB in one read (a message section is at most that long),
// without parsing it; asks the resources for the right-to-left marker;
// OleInitialize; riched32.dll; the icon KVXICON; the bold font. Then frees
// the rich-edit library, OLE, the font and the language module, in the
// program's order. Benchmark use only.
#include <windows.h>
#include <ole2.h>

#include <cstring>

namespace {

char g_section[65536];

// `name` beside this program, in `path` (MAX_PATH bytes); false if too long.
bool SiblingPath(const char* name, char* path) {
  const DWORD got = GetModuleFileNameA(nullptr, path, MAX_PATH);
  if (got == 0 || got >= MAX_PATH) return false;
  char* slash = std::strrchr(path, '\\');
  if (!slash || (slash + 1 - path) + std::strlen(name) >= MAX_PATH) return false;
  std::strcpy(slash + 1, name);
  return true;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  char path[MAX_PATH];
  HMODULE language = SiblingPath("kvxlng.dll", path) ? LoadLibraryA(path) : nullptr;
  HINSTANCE resources = language ? language : instance;

  if (SiblingPath("uninstall.lng", path)) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      DWORD read = 0;
      ReadFile(file, g_section, sizeof(g_section), &read, nullptr);
      CloseHandle(file);
    }
  }
  FindResourceA(resources, "RTL", MAKEINTRESOURCEA(5));

  OleInitialize(nullptr);
  HMODULE richEdit = LoadLibraryA("riched32.dll");
  LoadIconA(resources, "KVXICON");
  HFONT font = CreateFontA(-12, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, 0, 0, 0, 0, 0,
                           "MS Sans Serif");

  if (richEdit) FreeLibrary(richEdit);
  OleUninitialize();
  if (font) DeleteObject(font);
  if (language) FreeLibrary(language);
  return 0;
}
