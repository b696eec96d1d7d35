// The program's exit codes, all of them: how the job ended under /quiet,
// for an installer or package manager that runs the program unattended
// (without /quiet the program always ends with 0), and the one stop that
// ends any run.
#pragma once

namespace exit_code {

// Done: everything listed is gone, or setup applied its options.
constexpr int kDone = 0;
// Uninstall.lst is missing, cannot be read or does not read as text of its
// encoding: the uninstall changed nothing, and setup registered nothing
// that an uninstall could never remove.
constexpr int kListUnreadable = 1;
// Uninstall done, but files are left that must be deleted by hand, the
// program itself among them when its removal script could not be started,
// or a registration stayed or an association could not be given back.
constexpr int kLeftBehind = 2;
// Setup could not apply all its options: the uninstall entry, an option, a
// registration, a previous owner's record (its extension is then left to
// it), a link or a template could not be written or made.
constexpr int kSetupIncomplete = 3;
// Nothing done: the program lies in a drive root, its path is longer than
// the system's file functions take, its folder's name holds characters the
// code page cannot spell and has no short name, or (uninstall) its folder
// cannot be entered.
constexpr int kUnusablePlace = 4;
// Nothing done: another setup or uninstall of the product is running (the
// value Windows Installer gives, which package managers retry on).
constexpr int kAnotherJobRunning = 1618;
// Uninstall done; files in use are deleted at the next restart (the value
// Windows Installer gives for a restart needed).
constexpr int kRestartNeeded = 3010;
// Any mode: memory ran out while the language file loaded, before anything
// in the system was changed.
constexpr int kOutOfMemory = 8;

}  // namespace exit_code
