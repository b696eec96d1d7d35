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
#include "support/installation_place.h"
#include "support/system.h"
#include "support/text.h"
#include "uninstall/uninstall.h"

namespace {

// What the entry made for the job it runs.
struct JobSetting {
  const InstallationPlace& place;
  bool silent;
  bool quiet;
  HICON icon;
  HFONT boldFont;
};

class ProgramSwitchActions final : public SwitchActions {
 public:
  explicit ProgramSwitchActions(const InstallationPlace& place) : place_(place) {}
  void Wait() override { Sleep(config::kWaitMilliseconds); }
  void Warning() override { ShowHandDeletionMessage(place_.program); }

 private:
  const InstallationPlace& place_;
};

// Why a job does nothing, in the uninstall's caption; /quiet says it only
// in the exit code.
void ShowRefusal(const JobSetting& job, const char* text) {
  if (job.quiet) return;
  MessageBoxA(nullptr, text, GetLocalString(IDS_CAPTION), MB_ICONERROR | MB_SETFOREGROUND);
}

// A refusal naming the program's folder: `id` is a format with one %s.
void ShowPlaceRefusal(const JobSetting& job, UINT id) {
  char folder[config::kPathSize];
  CopyText(folder, sizeof(folder), job.place.shown);
  CutToFolder(folder);
  char ownFormat[config::kStringSize];
  GetOwnString(id, ownFormat, sizeof(ownFormat));
  char text[config::kStringSize + config::kPathSize];
  FormatOneString(text, sizeof(text), GetLocalString(id), ownFormat, folder);
  ShowRefusal(job, text);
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
    if (!mutex_.IsValid()) return;
    // An abandoned lock (a job that crashed) is ours now.
    const DWORD wait = WaitForSingleObject(mutex_.Get(), config::kJobWaitMilliseconds);
    owned_ = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
  }
  ~JobLock() {
    // Either failing, the lock goes with the process, which ends next.
    if (owned_) (void)ReleaseMutex(mutex_.Get());
  }
  JobLock(const JobLock&) = delete;
  JobLock& operator=(const JobLock&) = delete;

  bool Held() const { return owned_; }

 private:
  KernelHandle mutex_;
  bool owned_ = false;
};

// The setup job: the options, and after OK the completion screen and the
// program group folder.
int RunSetup(const JobSetting& job) {
  // Without a list the uninstall could remove nothing: nothing is
  // registered that a package manager could never take away again.
  char list[config::kPathSize];
  if (!InstallationListIsReadable(job.place, list, sizeof(list))) {
    if (!job.quiet) {
      char ownFormat[config::kStringSize];
      GetOwnString(IDS_SETUP_WITHOUT_LIST, ownFormat, sizeof(ownFormat));
      char text[config::kStringSize + config::kPathSize];
      FormatOneString(text, sizeof(text), GetLocalString(IDS_SETUP_WITHOUT_LIST), ownFormat,
                      list);
      ShowRefusal(job, text);
    }
    return exit_code::kListUnreadable;
  }
  char groupFolder[config::kPathSize] = "";
  if (job.quiet) {
    return ApplyStoredOptions(job.place, groupFolder) ? exit_code::kDone
                                                      : exit_code::kSetupIncomplete;
  }
  // What the dialogs open by a bare name (the manual) is looked for in the
  // program's folder, as the program itself spells it.
  (void)SetCurrentDirectoryA(job.place.folder);
  SetupEnvironment environment = {job.silent, job.icon, job.boldFont, &job.place, groupFolder};
  // Only OK counts: -1 (the dialog could not be made) is no confirmation.
  if (RunSetupDialog(environment) != 1) return exit_code::kSetupIncomplete;
  RunDoneDialog(environment);
  if (groupFolder[0] != '\0' && !job.silent) {
    // A courtesy: setup is done whether or not the folder window opens.
    ShellExecuteA(nullptr, "open", groupFolder, nullptr, "", SW_SHOWNORMAL);
  }
  return exit_code::kDone;
}

int RunUninstallJob(const JobSetting& job) {
  const UninstallMode mode = job.quiet    ? UninstallMode::kQuiet
                             : job.silent ? UninstallMode::kSilent
                                          : UninstallMode::kAsk;
  switch (RunUninstall(mode, job.place)) {
    case UninstallEnd::kDone:
    case UninstallEnd::kDeclined:
      return exit_code::kDone;
    case UninstallEnd::kUnusablePlace:
      ShowPlaceRefusal(job, IDS_UNUSABLE_PLACE);
      return exit_code::kUnusablePlace;
    case UninstallEnd::kFolderNotEntered:
      // Not a drive root, nor too long: the folder itself is out of reach
      // (no rights, a volume gone).
      ShowPlaceRefusal(job, IDS_FOLDER_NOT_ENTERED);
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
int RunJob(SwitchJob which, const JobSetting& job) {
  if (job.place.standing == PlaceStanding::kUnspellable) {
    ShowPlaceRefusal(job, IDS_UNSPELLABLE_PLACE);
    return exit_code::kUnusablePlace;
  }
  if (!job.place.IsUsable()) {
    ShowPlaceRefusal(job, IDS_UNUSABLE_PLACE);
    return exit_code::kUnusablePlace;
  }
  const JobLock lock;
  if (!lock.Held()) {
    ShowRefusal(job, GetLocalString(IDS_JOB_RUNNING));
    return exit_code::kAnotherJobRunning;
  }
  return which == SwitchJob::kSetup ? RunSetup(job) : RunUninstallJob(job);
}

}  // namespace

int ProgramMain(HINSTANCE instance, const char* arguments) {
  RestrictDllSearch();
  InstallationPlace place;
  ReadInstallationPlace(place);
  // Both only beside the program; without a path the program's own
  // resources serve.
  char path[config::kPathSize];
  g_languageModule.Load(instance,
                        place.Sibling(KVX_LANGUAGE_MODULE, path, sizeof(path)) ? path : "");
  g_languageResources.Init(place.Sibling(KVX_LANGUAGE_FILE, path, sizeof(path)) ? path : "");
  // S_FALSE (already initialised on this thread) counts too: it must be paired.
  const bool ole = SUCCEEDED(OleInitialize(nullptr));
  ModuleHandle richEdit(LoadSystemLibrary("riched32.dll"));
  const FontHandle boldFont(CreateThanksFont());

  ProgramSwitchActions actions(place);
  const SwitchScan scan = ScanSwitches(arguments, actions);
  const JobSetting job = {place, scan.silent, scan.quiet, LoadIconA(g_resourceModule, "KVXICON"),
                          boldFont.Get()};
  const int exitCode = scan.job == SwitchJob::kNone ? exit_code::kDone : RunJob(scan.job, job);

  (void)richEdit.Close();
  if (ole) OleUninitialize();
  // Only /quiet tells how the job ended; otherwise the program ends with 0
  // as it always has.
  return scan.quiet ? exitCode : exit_code::kDone;
}
