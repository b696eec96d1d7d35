// The running program's own file and the files beside it. Every product file
// is looked for in the program's folder, never under the current folder.
// Each call refuses (false, output empty) when its result does not fit `size`
// bytes: a cut path would name another file.
#pragma once

// The full path of the running program file.
bool GetProgramPath(char* path, int size);

// The program's folder without its trailing backslash (C:\Kelvox for
// C:\Kelvox\uninstall.exe, C: for a program in a drive root).
bool GetProgramFolder(char* folder, int size);

// `name` in the program's folder.
bool GetSiblingPath(const char* name, char* path, int size);
