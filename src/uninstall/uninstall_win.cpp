#include "uninstall/uninstall.h"

#include <windows.h>

#include <cstring>

#include "lang/local_strings.h"
#include "resources/resource_ids.h"
#include "support/file.h"
#include "support/format.h"
#include "support/program_path.h"
#include "support/system.h"
#include "support/list_source.h"
#include "support/uninstall_list.h"
#include "support/product.h"
#include "uninstall/messages.h"
#include "uninstall/uninstall_run.h"

namespace {

using namespace uninstall_run;

const char kListName[] = KVX_LIST_FILE;

void ShowUninstallBox(const char* text, UINT flags) {
  MessageBoxA(nullptr, text, GetLocalString(IDS_CAPTION), flags | MB_SETFOREGROUND);
}

// Renames the running program to the first free "name.N.tmp" beside it;
// false, with nothing renamed, when none is free or the rename fails.
bool MoveProgramAside(const char* program, char* aside, int size) {
  for (int i = 0; i < config::kTempNameTries; ++i) {
    if (!FormTempName(aside, size, program, i)) return false;
    // Never onto anything there: a planted link stays as it is.
    if (GetFileAttributesA(aside) != INVALID_FILE_ATTRIBUTES) continue;
    return MoveFileA(program, aside) != FALSE;
  }
  return false;
}

}  // namespace

void ShowHandDeletionMessage(const char* path) {
  char ownFormat[config::kStringSize];
  GetOwnString(IDS_DELETE_BY_HAND, ownFormat, sizeof(ownFormat));
  char text[config::kStringSize];
  ComposeHandDeletionText(text, sizeof(text), GetLocalString(IDS_UNINSTALL_DONE),
                          GetLocalString(IDS_DELETE_BY_HAND), ownFormat, path);
  ShowUninstallBox(text, MB_ICONINFORMATION);
}

UninstallEnd RunUninstall(UninstallMode mode) {
  const bool quiet = mode == UninstallMode::kQuiet;
  char program[config::kPathSize];
  char folder[config::kPathSize];
  if (!GetProgramPath(program, sizeof(program)) || !GetProgramFolder(folder, sizeof(folder)))
    return UninstallEnd::kUnusablePlace;
  // In a drive root the list could name anything on the drive.
  if (IsRootFolder(folder)) return UninstallEnd::kUnusablePlace;
  // Uninstall.lst and the help index are named relative to the folder.
  if (!SetCurrentDirectoryA(folder)) return UninstallEnd::kUnusablePlace;

  char prefix[config::kPathSize];
  CopyText(prefix, sizeof(prefix), folder);
  if (!AppendBackslash(prefix, sizeof(prefix))) return UninstallEnd::kUnusablePlace;
  UninstallRun run(program, prefix);

  if (mode == UninstallMode::kAsk &&
      MessageBoxA(nullptr, GetLocalString(IDS_CONFIRM), GetLocalString(IDS_CAPTION),
                  MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND) != IDYES)
    return UninstallEnd::kDeclined;

  File list;
  if (!list.OpenExisting(kListName)) {
    if (!quiet) {
      char ownFormat[config::kStringSize];
      GetOwnString(IDS_CANNOT_OPEN_LIST, ownFormat, sizeof(ownFormat));
      char text[config::kStringSize];
      FormatOneString(text, sizeof(text), GetLocalString(IDS_CANNOT_OPEN_LIST), ownFormat,
                      kListName);
      ShowUninstallBox(text, MB_ICONERROR);
    }
    return UninstallEnd::kListUnreadable;
  }

  RemoveSystemIntegration();
  // Strings from here on come from the program itself, still translated.
  g_extResource.Unload();
  // One that stays is run.leftBehind.
  (void)DeleteOwnFile(KVX_HELP_INDEX, run);
  (void)DeleteOwnFile(KVX_HELP_SEARCH_INDEX, run);

  FileSource source(list);
  ListLines lines(source);
  DeleteListedEntries(lines, run, kListName);
  list.CloseFile();
  (void)DeleteOwnFile(kListName, run);

  if (!quiet) {
    if (run.restartNeeded)
      ShowUninstallBox(GetLocalString(IDS_RESTART_NEEDED), MB_ICONINFORMATION);
    if (run.leftBehind[0] != '\0') ShowHandDeletionMessage(run.leftBehind);
  }
  // An installer may copy a new program into the folder as soon as this job
  // has ended, before the script has run: the script must remove this
  // program only. A running program can be renamed, so it steps aside.
  char aside[config::kPathSize];
  const bool movedAside = MoveProgramAside(program, aside, sizeof(aside));
  const char* scripted = movedAside ? aside : program;
  // The script's plain deletion leaves a read-only file.
  const bool deletable = ClearReadOnly(scripted, run);
  const bool scriptStarted = WriteSelfRemovalScript(
      scripted, folder, quiet ? ScriptWarning::kNone : ScriptWarning::kWhenLeft);
  // Left for the user to delete, it keeps the name the user knows; should
  // that fail, it is left all the same, and said so.
  if (!scriptStarted && movedAside) (void)MoveFileA(aside, program);
  // Files left for the user outweigh a restart: a restart alone would not
  // remove them.
  if (run.leftBehind[0] != '\0' || !scriptStarted || !deletable) return UninstallEnd::kLeftBehind;
  if (run.scheduled) return UninstallEnd::kRestartNeeded;
  return UninstallEnd::kDone;
}
