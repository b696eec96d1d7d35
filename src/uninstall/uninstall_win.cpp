#include "uninstall/uninstall.h"

#include <windows.h>

#include <cstring>

#include "lang/local_strings.h"
#include "resources/resource_ids.h"
#include "support/file.h"
#include "support/format.h"
#include "support/installation_place.h"
#include "support/paths.h"
#include "support/list_source.h"
#include "support/uninstall_list.h"
#include "support/product.h"
#include "uninstall/messages.h"
#include "uninstall/uninstall_run.h"

namespace {

using namespace uninstall_run;

const char kListName[] = KVX_LIST_FILE;

// The texts the job may still show once the language module is unloaded
// (its file goes with the installation), taken while it is loaded so that
// they stay in its language. The script's /warning run, a process of its
// own started when the module's file is gone, finds them in the
// environment it inherits.
struct EndText {
  const char* variable;
  UINT id;
};
const EndText kEndTexts[] = {
    {KVX_END_TEXT_PREFIX "Caption", IDS_CAPTION},
    {KVX_END_TEXT_PREFIX "Done", IDS_UNINSTALL_DONE},
    {KVX_END_TEXT_PREFIX "DeleteByHand", IDS_DELETE_BY_HAND},
    {KVX_END_TEXT_PREFIX "Restart", IDS_RESTART_NEEDED},
    {KVX_END_TEXT_PREFIX "RegistrationLeft", IDS_REGISTRATION_LEFT},
};
constexpr int kEndTextCount = sizeof(kEndTexts) / sizeof(kEndTexts[0]);
// Apart from the table, so that they take no room in the program file.
char g_endTextsTaken[kEndTextCount][config::kStringSize];
bool g_endTextsKept = false;

void KeepEndTexts() {
  for (int i = 0; i < kEndTextCount; ++i)
    CopyText(g_endTextsTaken[i], config::kStringSize, GetLocalString(kEndTexts[i].id));
  g_endTextsKept = true;
}

// The kept text of `id`; else the one the /warning run inherited; else the
// string as the program finds it now.
const char* EndText(UINT id) {
  for (int i = 0; i < kEndTextCount; ++i) {
    if (kEndTexts[i].id != id) continue;
    char* text = g_endTextsTaken[i];
    if (g_endTextsKept) return text;
    const DWORD length = GetEnvironmentVariableA(kEndTexts[i].variable, text, config::kStringSize);
    if (length > 0 && length < static_cast<DWORD>(config::kStringSize)) return text;
    break;
  }
  return GetLocalString(id);
}

// For the script's /warning run. Nothing depends on it: without a variable
// that run falls back to the program's own strings.
void HandEndTextsOn() {
  for (int i = 0; i < kEndTextCount; ++i)
    (void)SetEnvironmentVariableA(kEndTexts[i].variable, g_endTextsTaken[i]);
}

void ShowUninstallBox(const char* text, UINT flags) {
  MessageBoxA(nullptr, text, EndText(IDS_CAPTION), flags | MB_SETFOREGROUND);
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
  ComposeHandDeletionText(text, sizeof(text), EndText(IDS_UNINSTALL_DONE),
                          EndText(IDS_DELETE_BY_HAND), ownFormat, path);
  ShowUninstallBox(text, MB_ICONINFORMATION);
}

UninstallEnd RunUninstall(UninstallMode mode, const InstallationPlace& place) {
  const bool quiet = mode == UninstallMode::kQuiet;
  // In a drive root the list could name anything on the drive.
  if (!place.IsUsable()) return UninstallEnd::kUnusablePlace;
  const char* program = place.program;
  const char* folder = place.folder;
  // Uninstall.lst and the help index are named relative to the folder.
  if (!SetCurrentDirectoryA(folder)) return UninstallEnd::kFolderNotEntered;

  char prefix[config::kPathSize];
  CopyText(prefix, sizeof(prefix), folder);
  if (!AppendBackslash(prefix, sizeof(prefix))) return UninstallEnd::kUnusablePlace;
  UninstallRun run(program, prefix);

  if (mode == UninstallMode::kAsk &&
      MessageBoxA(nullptr, GetLocalString(IDS_CONFIRM), GetLocalString(IDS_CAPTION),
                  MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND) != IDYES)
    return UninstallEnd::kDeclined;

  File list;
  FileSource source(list);
  ListText text(source);
  // A list that does not read as text of its encoding (a UTF-16 list without
  // its mark, a broken character) would have its files taken for other names
  // or none: nothing is done, as when there is no list.
  if (!list.OpenExisting(kListName) || !ListTextIsWhole(text)) {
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

  const bool integrationRemoved = RemoveSystemIntegration(place);
  KeepEndTexts();
  g_languageModule.Unload();
  // One that stays is run.leftBehind.
  (void)DeleteOwnFile(KVX_HELP_INDEX, run);
  (void)DeleteOwnFile(KVX_HELP_SEARCH_INDEX, run);

  ListLines lines(text);
  run.encoding = text.Encoding();
  DeleteListedEntries(lines, run, kListName);
  list.CloseFile();
  // The list is the record of what is left: it stays with the files.
  if (!run.listedLeft) (void)DeleteOwnFile(kListName, run);

  if (!quiet) {
    if (run.restartNeeded)
      ShowUninstallBox(EndText(IDS_RESTART_NEEDED), MB_ICONINFORMATION);
    if (run.leftBehind[0] != '\0') ShowHandDeletionMessage(run.leftBehind);
    if (!integrationRemoved) ShowUninstallBox(EndText(IDS_REGISTRATION_LEFT), MB_ICONWARNING);
  }
  // An installer may copy a new program into the folder as soon as this job
  // has ended, before the script has run: the script must remove this
  // program only. A running program can be renamed, so it steps aside.
  char aside[config::kPathSize];
  const bool movedAside = MoveProgramAside(program, aside, sizeof(aside));
  const char* scripted = movedAside ? aside : program;
  // The script's plain deletion leaves a read-only file.
  const bool deletable = ClearReadOnly(scripted, run);
  if (!quiet) HandEndTextsOn();
  const bool scriptStarted = WriteSelfRemovalScript(
      scripted, folder, quiet ? ScriptWarning::kNone : ScriptWarning::kWhenLeft);
  if (!scriptStarted) {
    // Left for the user to delete, it keeps the name the user knows, and
    // the user is told where it is.
    const bool movedBack = movedAside && MoveFileA(aside, program);
    if (!quiet) ShowHandDeletionMessage(movedAside && !movedBack ? aside : program);
  }
  // Files left for the user outweigh a restart: a restart alone would not
  // remove them.
  if (run.leftBehind[0] != '\0' || !scriptStarted || !deletable || !integrationRemoved)
    return UninstallEnd::kLeftBehind;
  if (run.scheduled) return UninstallEnd::kRestartNeeded;
  return UninstallEnd::kDone;
}
