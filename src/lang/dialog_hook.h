// Localisation of the program's dialogs while they are created, and their
// context help. Every dialog procedure hands each message here first.
#pragma once

#include <windows.h>

// Lays the dialog out right to left at WM_SETFONT (before its controls exist)
// when the language asks for it; translates and scales it at WM_INITDIALOG;
// opens topic `helpContext` of the help file on F1 and on the Help button
// (0: no topic). Never consumes a message.
void CommonDialogHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam,
                      const char* dialogName, DWORD helpContext);
