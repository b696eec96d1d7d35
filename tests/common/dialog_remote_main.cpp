// Drives a dialog of another program where no window manager and no mouse
// are at hand (the screenshot script under Xvfb). The dialog is found by its
// controls, since dialogs may share a caption: MARKERS is a comma-separated
// list of control ids it must have, and of negated ids it must lack. Only an
// enabled dialog counts (one under a modal dialog is disabled).
//
//   kvxremote rect MARKERS [TIMEOUT_MS]         prints "LEFT TOP WIDTH HEIGHT XID" and
//                                               moves the pointer to the screen's corner
//   kvxremote click MARKERS BUTTON [TIMEOUT_MS] presses the button BUTTON
//
// XID is the dialog's X11 window as Wine's X11 driver names it (0 when it
// names none): a window that Wine draws off screen is missing from a picture
// of the whole screen, so the picture is taken of that window.
//
// Ends with 0 on success, 1 when the dialog did not come in time, 2 on a
// wrong command line.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct Search {
  const char* markers;
  HWND found;
};

bool HasMarkers(HWND dialog, const char* markers) {
  for (const char* p = markers; *p != '\0';) {
    char* end = nullptr;
    const long id = std::strtol(p, &end, 10);
    if (end == p) return false;
    const bool present = GetDlgItem(dialog, static_cast<int>(id < 0 ? -id : id)) != nullptr;
    if (present != (id > 0)) return false;
    p = *end == ',' ? end + 1 : end;
  }
  return true;
}

BOOL CALLBACK MatchDialog(HWND window, LPARAM parameter) {
  Search* search = reinterpret_cast<Search*>(parameter);
  char className[64] = "";
  GetClassNameA(window, className, sizeof(className));
  if (std::strcmp(className, "#32770") != 0 || !IsWindowVisible(window) ||
      !IsWindowEnabled(window)) {
    return TRUE;
  }
  if (!HasMarkers(window, search->markers)) return TRUE;
  search->found = window;
  return FALSE;
}

HWND FindDialog(const char* markers) {
  Search search = {markers, nullptr};
  EnumWindows(MatchDialog, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND WaitForDialog(const char* markers, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (HWND dialog = FindDialog(markers)) return dialog;
    if (GetTickCount() - start >= timeoutMs) return nullptr;
    Sleep(50);
  }
}

DWORD Timeout(int argc, char** argv, int index) {
  // Beside the other Wine tests, an emulated program can take longer than
  // 30 s to show or enable a dialog.
  return argc > index ? static_cast<DWORD>(std::strtoul(argv[index], nullptr, 10)) : 90000;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const char* command = argv[1];
  const char* markers = argv[2];
  if (std::strcmp(command, "rect") == 0) {
    HWND dialog = WaitForDialog(markers, Timeout(argc, argv, 3));
    if (dialog == nullptr) return 1;
    // The pointer out of the way: a control under it is drawn highlighted.
    SetCursorPos(0, 0);
    RECT rect;
    if (!GetWindowRect(dialog, &rect)) return 1;
    const HANDLE xid = GetPropA(dialog, "__wine_x11_whole_window");
    std::printf("%ld %ld %ld %ld 0x%llx\n", rect.left, rect.top, rect.right - rect.left,
                rect.bottom - rect.top,
                static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(xid)));
    return 0;
  }
  if (std::strcmp(command, "click") == 0 && argc >= 4) {
    const int button = std::atoi(argv[3]);
    HWND dialog = WaitForDialog(markers, Timeout(argc, argv, 4));
    if (dialog == nullptr) return 1;
    // What a click on the button sends its dialog; posted, so that a modal
    // loop the click starts does not hold this program.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, button)));
    return 0;
  }
  return 2;
}
