/*
 * Passes the instance and the command-line text, empty when absent, to ProgramMain.
 */
#include <windows.h>

#include "app/entry.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR arguments, int) {
  return ProgramMain(instance, arguments ? arguments : "");
}
