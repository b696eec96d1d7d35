#include "app/entry.h"

#include <ole2.h>

#include "app/switches.h"
#include "lang/language_file.h"
#include "lang/local_strings.h"
#include "resources/resource_ids.h"
#include "setup/setup_dialogs.h"
#include "support/config.h"
#include "support/handles.h"
#include "uninstall/uninstall.h"
#include "support/program_path.h"
#include "support/product.h"

namespace {

// Program-wide state the entry function creates, handed to the jobs.
bool SilentMode = false;
HICON ProgramIcon = nullptr;
HFONT DialogBoldFont = nullptr;
char ProgramGroupFolder[config::kPathSize] = "";

class ProgramSwitchActions final : public SwitchActions {
 public:
  void Wait() override { Sleep(config::kWaitMilliseconds); }
  void Warning() override {
    char path[config::kPathSize];
    GetProgramPath(path, sizeof(path));
    ShowHandDeletionMessage(path);
  }
};

// The setup job: the options, and after OK the completion screen and the
// program group folder.
void RunSetup() {
  SetupEnvironment environment = {SilentMode, ProgramIcon, DialogBoldFont, ProgramGroupFolder};
  // Only OK counts: -1 (the dialog could not be made) is no confirmation.
  if (RunSetupDialog(environment) != 1) return;
  RunDoneDialog(environment);
  if (ProgramGroupFolder[0] != '\0' && !SilentMode) {
    // A courtesy: setup is done whether or not the folder window opens.
    ShellExecuteA(nullptr, "open", ProgramGroupFolder, nullptr, "", SW_SHOWNORMAL);
  }
}

}  // namespace

int ProgramMain(HINSTANCE instance, const char* arguments) {
  g_extResource.LoadModule(instance);
  g_languageResources.Init(KVX_LANGUAGE_FILE);
  // S_FALSE (already initialised on this thread) counts too: it must be paired.
  const bool ole = SUCCEEDED(OleInitialize(nullptr));
  ModuleHandle richEdit(LoadLibraryA("riched32.dll"));
  ProgramIcon = LoadIconA(ResourceModule, "KVXICON");
  DialogBoldFont = CreateThanksFont();

  ProgramSwitchActions actions;
  const SwitchScan scan = ScanSwitches(arguments, actions);
  if (scan.silent) SilentMode = true;
  if (scan.setupRequested) RunSetup();
  if (scan.switchCount == 0) RunUninstall(SilentMode);

  richEdit.Free();
  if (ole) OleUninitialize();
  if (DialogBoldFont) DeleteObject(DialogBoldFont);
  return 0;
}
