#include "app/entry.h"

#include <ole2.h>

#include "support/exit_codes.h"
#include "app/switches.h"
#include "lang/language_file.h"
#include "lang/local_strings.h"
#include "resources/resource_ids.h"
#include "setup/setup_dialogs.h"
#include "support/config.h"
#include "support/format.h"
#include "support/handles.h"
#include "support/list_source.h"
#include "support/product.h"
#include "support/program_path.h"
#include "support/system.h"
#include "support/text.h"
#include "support/uninstall_list.h"
#include "uninstall/uninstall.h"

namespace {

// Program-wide state the entry function creates, handed to the jobs.
bool SilentMode = false;
bool QuietMode = false;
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

// Why a job does nothing, in the uninstall's caption; /quiet says it only
// in the exit code.
void ShowRefusal(const char* text) {
  if (QuietMode) return;
  MessageBoxA(nullptr, text, GetLocalString(IDS_CAPTION), MB_ICONERROR | MB_SETFOREGROUND);
}

// A refusal naming the program's folder: `id` is a format with one %s.
void ShowPlaceRefusal(UINT id, const char* programPath) {
  char folder[config::kPathSize];
  CopyText(folder, sizeof(folder), programPath);
  CutToFolder(folder);
  char ownFormat[config::kStringSize];
  GetOwnString(id, ownFormat, sizeof(ownFormat));
  char text[config::kStringSize + config::kPathSize];
  FormatOneString(text, sizeof(text), GetLocalString(id), ownFormat, folder);
  ShowRefusal(text);
}

void ShowUnusablePlace(const char* programPath) {
  ShowPlaceRefusal(IDS_UNUSABLE_PLACE, programPath);
}

// Held for a whole setup or uninstall, so that two never work at once: one
// could read an association another had just taken over and keep it as the
// previous owner, or register again what an uninstall had just removed.
// The script's /wait and /warning runs do no job and take no part.
class JobLock {
 public:
  JobLock() : mutex_(CreateMutexA(nullptr, FALSE, KVX_JOB_MUTEX)) {
    // Without the lock (its name held by an object of another kind, or no
    // object at all) the job would run unprotected: it refuses, as when
    // another job runs.
    if (mutex_ == nullptr) return;
    // An abandoned lock (a job that crashed) is ours now.
    const DWORD wait = WaitForSingleObject(mutex_, config::kJobWaitMilliseconds);
    owned_ = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
  }
  ~JobLock() {
    // Either failing, the lock goes with the process, which ends next.
    if (owned_) (void)ReleaseMutex(mutex_);
    if (mutex_ != nullptr) CloseHandle(mutex_);
  }
  JobLock(const JobLock&) = delete;
  JobLock& operator=(const JobLock&) = delete;

  bool Held() const { return owned_; }

 private:
  HANDLE mutex_;
  bool owned_ = false;
};

// The setup job: the options, and after OK the completion screen and the
// program group folder.
int RunSetup() {
  // Without a list the uninstall could remove nothing: nothing is
  // registered that a package manager could never take away again.
  char list[config::kPathSize];
  if (!InstallationListIsReadable(list, sizeof(list))) {
    if (!QuietMode) {
      char ownFormat[config::kStringSize];
      GetOwnString(IDS_SETUP_WITHOUT_LIST, ownFormat, sizeof(ownFormat));
      char text[config::kStringSize + config::kPathSize];
      FormatOneString(text, sizeof(text), GetLocalString(IDS_SETUP_WITHOUT_LIST), ownFormat,
                      list);
      ShowRefusal(text);
    }
    return exit_code::kListUnreadable;
  }
  if (QuietMode) {
    return ApplyStoredOptions(ProgramGroupFolder) ? exit_code::kDone
                                                  : exit_code::kSetupIncomplete;
  }
  // The completion screen names and opens files of the current folder, which
  // the installer set to this one, perhaps spelled with question marks where
  // the program's own path is spelled short.
  char folder[config::kPathSize];
  if (GetProgramFolder(folder, sizeof(folder))) (void)SetCurrentDirectoryA(folder);
  SetupEnvironment environment = {SilentMode, ProgramIcon, DialogBoldFont, ProgramGroupFolder};
  // Only OK counts: -1 (the dialog could not be made) is no confirmation.
  if (RunSetupDialog(environment) != 1) return exit_code::kSetupIncomplete;
  RunDoneDialog(environment);
  if (ProgramGroupFolder[0] != '\0' && !SilentMode) {
    // A courtesy: setup is done whether or not the folder window opens.
    ShellExecuteA(nullptr, "open", ProgramGroupFolder, nullptr, "", SW_SHOWNORMAL);
  }
  return exit_code::kDone;
}

int RunUninstallJob(const char* program) {
  const UninstallMode mode =
      QuietMode ? UninstallMode::kQuiet : SilentMode ? UninstallMode::kSilent : UninstallMode::kAsk;
  switch (RunUninstall(mode)) {
    case UninstallEnd::kDone:
    case UninstallEnd::kDeclined:
      return exit_code::kDone;
    case UninstallEnd::kUnusablePlace:
      ShowUnusablePlace(program);
      return exit_code::kUnusablePlace;
    case UninstallEnd::kFolderNotEntered:
      // Not a drive root, nor too long: the folder itself is out of reach
      // (no rights, a volume gone).
      ShowPlaceRefusal(IDS_FOLDER_NOT_ENTERED, program);
      return exit_code::kUnusablePlace;
    case UninstallEnd::kListUnreadable:
      return exit_code::kListUnreadable;
    case UninstallEnd::kRestartNeeded:
      return exit_code::kRestartNeeded;
    case UninstallEnd::kLeftBehind:
      return exit_code::kLeftBehind;
  }
  return exit_code::kDone;
}

// Setup or uninstall, each only where both can work, and one at a time.
int RunJob(bool setup) {
  char program[config::kPathSize] = "";
  // Setup refuses what uninstall would: nothing is registered that could not
  // be removed again.
  if (!GetProgramPath(program, sizeof(program)) || !IsUsableProgramPlace(program)) {
    char spelled[config::kPathSize];
    if (ProgramPathUnspellable(spelled, sizeof(spelled))) {
      ShowPlaceRefusal(IDS_UNSPELLABLE_PLACE, spelled);
      return exit_code::kUnusablePlace;
    }
    ShowUnusablePlace(program);
    return exit_code::kUnusablePlace;
  }
  const JobLock lock;
  if (!lock.Held()) {
    ShowRefusal(GetLocalString(IDS_JOB_RUNNING));
    return exit_code::kAnotherJobRunning;
  }
  return setup ? RunSetup() : RunUninstallJob(program);
}

}  // namespace

int ProgramMain(HINSTANCE instance, const char* arguments) {
  RestrictDllSearch();
  g_extResource.LoadModule(instance);
  g_languageResources.Init(KVX_LANGUAGE_FILE);
  // S_FALSE (already initialised on this thread) counts too: it must be paired.
  const bool ole = SUCCEEDED(OleInitialize(nullptr));
  ModuleHandle richEdit(LoadSystemLibrary("riched32.dll"));
  ProgramIcon = LoadIconA(ResourceModule, "KVXICON");
  DialogBoldFont = CreateThanksFont();

  ProgramSwitchActions actions;
  const SwitchScan scan = ScanSwitches(arguments, actions);
  SilentMode = scan.silent;
  QuietMode = scan.quiet;
  int exitCode = exit_code::kDone;
  if (scan.setupRequested) {
    exitCode = RunJob(true);
  } else if (scan.switchCount == 0) {
    exitCode = RunJob(false);
  }

  richEdit.Free();
  if (ole) OleUninitialize();
  if (DialogBoldFont) DeleteObject(DialogBoldFont);
  // Only /quiet tells how the job ended; otherwise the program ends with 0
  // as it always has.
  return QuietMode ? exitCode : exit_code::kDone;
}
