// kvxdemo's processes: setup started as an installer starts it, and the
// uninstall entry's command as the list of installed programs starts it, each
// with what it and the programs it starts print.
#pragma once

#include <string>

namespace kvxdemo {

// kvxdemo setup FOLDER: "FOLDER\uninstall.exe" /setup /s in FOLDER; 0 when it
// ended with exit code 0.
int RunSetup(const std::wstring& folder);

// kvxdemo uninstall: the uninstall entry's UninstallString with " /s", then
// the wait for the self-removal script; 0 when the program ended with exit
// code 0 and the script removed it.
int RunUninstall();

}  // namespace kvxdemo
