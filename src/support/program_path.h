// The running program's own file and the files beside it. Every product file
// is looked for in the program's folder, never under the current folder.
// Each call refuses (false, output empty) when its result does not fit `size`
// bytes: a cut path would name another file.
#pragma once

// The full path of the running program file, as the ANSI file functions take
// it. Where the system's code page cannot spell the folder's name, its short
// form (C:\Apps\KELVOX~1\uninstall.exe); false when it has none that the
// code page spells either (ProgramPathUnspellable).
bool GetProgramPath(char* path, int size);

// True when GetProgramPath fails because the program's path holds
// characters the code page cannot spell, with no short form that it can;
// `spelled` then holds the path as the code page shows it (question marks
// for what it lacks), for the user.
bool ProgramPathUnspellable(char* spelled, int size);

// The program's folder without its trailing backslash (C:\Kelvox for
// C:\Kelvox\uninstall.exe, C: for a program in a drive root).
bool GetProgramFolder(char* folder, int size);

// `name` in the program's folder.
bool GetSiblingPath(const char* name, char* path, int size);
