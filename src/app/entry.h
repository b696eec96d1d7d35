// The whole life of the process: start-up, switches, one job, tear-down.
#pragma once

#include <windows.h>

// Runs the program for the argument text (the command line without the
// program's name); returns the exit code: with /quiet one of exit_codes.h,
// otherwise 0.
int ProgramMain(HINSTANCE instance, const char* arguments);
