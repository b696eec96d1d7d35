// The demo's stand-in for the main program Kelvox.exe: what setup needs of it
// is its place and its two icons (0 archive, 1 recovery volume). Started from
// an association or a link, it only says what it would open.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // The command line without the program's own (possibly quoted) name.
  const wchar_t* arguments = GetCommandLineW();
  bool quoted = false;
  while (*arguments != L'\0' && (quoted || (*arguments != L' ' && *arguments != L'\t'))) {
    if (*arguments == L'"') quoted = !quoted;
    ++arguments;
  }
  while (*arguments == L' ' || *arguments == L'\t') ++arguments;
  wchar_t text[1200];
  wsprintfW(text, L"Kelvox demo stand-in.\n\nWould open: %.1024s",
            *arguments != L'\0' ? arguments : L"(nothing)");
  MessageBoxW(nullptr, text, L"Kelvox", MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
  return 0;
}
