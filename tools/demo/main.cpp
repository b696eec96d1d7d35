// kvxdemo.exe, the Windows side of scripts/demo. It plants previous owners of
// a few extensions, starts setup and uninstall as an installer and the list of
// installed programs start them, and prints what the registry and the folders
// hold. It reads through the wide API and prints UTF-8, so the program's texts
// show as they are whatever the ANSI code page.
//
//   kvxdemo plant                            previous owners, installer's choices
//   kvxdemo setup FOLDER                     "FOLDER\uninstall.exe" /setup /s in FOLDER
//   kvxdemo report before|setup|after FOLDER the tables; "after" also checks
//   kvxdemo uninstall                        the uninstall entry's command + " /s"
//
// Exit code 0, or 1 when a run failed or a check after the uninstall did not
// hold; 2 for a wrong command line.
#include <windows.h>

#include <string>

#include "tools/demo/output.h"
#include "tools/demo/registry.h"
#include "tools/demo/report.h"
#include "tools/demo/run.h"

using kvxdemo::Print;
using kvxdemo::Stage;
using std::wstring;

namespace {

int Usage() {
  Print(L"usage: kvxdemo plant | setup FOLDER | report before|setup|after FOLDER | uninstall");
  return 2;
}

}  // namespace

int main() {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr || count < 2) return Usage();
  const wstring command = arguments[1];
  if (FAILED(CoInitialize(nullptr))) return 1;
  int result = 2;
  if (command == L"plant" && count == 2) {
    result = kvxdemo::Plant();
  } else if (command == L"setup" && count == 3) {
    result = kvxdemo::RunSetup(arguments[2]);
  } else if (command == L"uninstall" && count == 2) {
    result = kvxdemo::RunUninstall();
  } else if (command == L"report" && count == 4) {
    const wstring stage = arguments[2];
    if (stage == L"before") result = kvxdemo::Report(Stage::Before, arguments[3]);
    if (stage == L"setup") result = kvxdemo::Report(Stage::Setup, arguments[3]);
    if (stage == L"after") result = kvxdemo::Report(Stage::After, arguments[3]);
  }
  if (result == 2) Usage();
  CoUninitialize();
  LocalFree(arguments);
  return result;
}
