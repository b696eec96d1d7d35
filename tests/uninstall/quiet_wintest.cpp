// The unattended uninstall (/quiet) of the real program: every ending has
// its exit code, and no run shows a window, its script included.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "support/exit_codes.h"
#include "common/quiet_run.h"
#include "common/wine_helpers.h"
#include "resources/resource_ids.h"
#include "support/product.h"
#include "uninstall/uninstall_support.h"

using namespace testing_support;
using namespace uninstall_testing;

namespace {

// Every test here runs the real program this way, in the installation folder with its own
// temporary folder, and only changes what surrounds the run.
QuietRun RunQuietUninstall(const Installation& installation) {
  return RunQuietly(Quoted(installation.Program()) + " /quiet", installation.Folder(),
                    installation.Temp());
}

TEST(QuietUninstall, RemovesEverythingWithoutAWindowAndEndsWithZero) {
  Installation installation("quiet-done", true);
  installation.AddFile("docs\\a.txt");
  installation.AddFile("Kelvox.exe");
  // The folder is listed before its file, and the list ends with the uninstaller and the list
  // themselves.
  installation.WriteList("docs\r\ndocs\\a.txt\r\nKelvox.exe\r\nuninstall.exe\r\nUninstall.lst\r\n");
  const QuietRun run = RunQuietUninstall(installation);
  EXPECT_EQ(exit_code::kDone, run.exitCode);
  EXPECT_EQ(kNoWindow, run.windows);
  EXPECT_FALSE(Exists(installation.Folder())) << "the script removed the program and the folder";
}

TEST(QuietUninstall, MissingListChangesNothingAndSaysSoInItsExitCode) {
  Installation installation("quiet-nolist", true);
  installation.AddFile("Kelvox.exe");
  // The names are taken before the run, so comparing them afterwards shows that no file was added
  // or removed when there is no list.
  const std::vector<std::string> before = NamesBelow(installation.Folder());
  const QuietRun run = RunQuietUninstall(installation);
  EXPECT_EQ(exit_code::kListUnreadable, run.exitCode);
  EXPECT_EQ(kNoWindow, run.windows);
  EXPECT_EQ(before, NamesBelow(installation.Folder()));
  EXPECT_FALSE(Exists(installation.Script())) << "no script: the program stays";
}

TEST(QuietUninstall, FileInUseEndsWithRestartNeeded) {
  PendingRenames pending;
  Installation installation("quiet-in-use", true);
  installation.AddFile("locked.bin");
  installation.AddFile("Kelvox.exe");
  installation.WriteList("locked.bin\r\nKelvox.exe\r\nuninstall.exe\r\nUninstall.lst\r\n");
  // The file is held open across the run so that deleting it fails, and it is closed before the
  // checks read the folder.
  HeldFile locked(installation / "locked.bin");
  ASSERT_TRUE(locked.IsOpen());
  const QuietRun run = RunQuietUninstall(installation);
  locked.Close();
  EXPECT_EQ(exit_code::kRestartNeeded, run.exitCode);
  EXPECT_EQ(kNoWindow, run.windows);
  // Exactly one pending rename names locked.bin, and it is the only name left below the folder:
  // even uninstall.exe is gone.
  EXPECT_EQ(1, pending.Count(installation / "locked.bin"));
  EXPECT_EQ(std::vector<std::string>{"locked.bin"}, NamesBelow(installation.Folder()));
}

TEST(QuietUninstall, UnwritableTemporaryFolderLeavesTheProgramAndSaysSo) {
  Installation installation("quiet-notemp", true);
  installation.AddFile("Kelvox.exe");
  installation.WriteList("Kelvox.exe\r\nuninstall.exe\r\nUninstall.lst\r\n");
  // A temporary folder that does not exist: the script cannot be written.
  const std::string missing = installation.Folder() + " no such folder";
  // Both variables point at the missing folder so that neither offers a place to write the script.
  const ScopedEnvironment tmp("TMP", missing.c_str());
  const ScopedEnvironment temp("TEMP", missing.c_str());
  const QuietRun run = RunQuietUninstall(installation);
  EXPECT_EQ(exit_code::kLeftBehind, run.exitCode);
  EXPECT_EQ(kNoWindow, run.windows);
  // The listed files are removed, but uninstall.exe stays because no script could be written to
  // delete it after the program exits.
  EXPECT_EQ(std::vector<std::string>{"uninstall.exe"}, NamesBelow(installation.Folder()));
  // The run must not create the missing folder in order to write its script there.
  EXPECT_FALSE(Exists(missing));
}

TEST(QuietUninstall, AnotherJobRunningChangesNothing) {
  Installation installation("quiet-busy", true);
  installation.AddFile("Kelvox.exe");
  installation.WriteList("Kelvox.exe\r\nuninstall.exe\r\nUninstall.lst\r\n");
  const std::vector<std::string> before = NamesBelow(installation.Folder());
  // While this lock is held, the quiet run finds another job running and ends before it touches
  // any file.
  const HeldJobLock lock;
  ASSERT_TRUE(lock.Held());
  const QuietRun quiet = RunQuietUninstall(installation);
  EXPECT_EQ(exit_code::kAnotherJobRunning, quiet.exitCode);
  EXPECT_EQ(kNoWindow, quiet.windows);
  EXPECT_EQ(before, NamesBelow(installation.Folder()));

  // /s says it in the uninstall's caption and ends with 0, as it always has.
  const auto silent = installation.Start(" /s");
  ASSERT_TRUE(silent->Started());
  // The message box of /s is waited for for up to 60000 ms and closed, so the process can finish.
  const MessageBoxSeen box = CloseMessageBox(silent->Id(), 60000);
  EXPECT_EQ(ModuleString(installation.Program(), IDS_CAPTION), box.caption);
  EXPECT_EQ(ModuleString(installation.Program(), IDS_JOB_RUNNING), box.text);
  EXPECT_EQ(0, silent->Finish(30000));
  EXPECT_EQ(before, NamesBelow(installation.Folder()));
}

// An entry whose full name passes the limit of the file functions, below a
// deep folder made with the wide functions (which take any length).
TEST(QuietUninstall, EntryPastThePathLimitIsNamedForDeletionByHand) {
  for (const bool present : {true, false}) {
    SCOPED_TRACE(present ? "the long entry is there" : "the long entry is gone");
    Installation installation(present ? "quiet-long" : "quiet-long-gone", true);
    installation.AddFile("Kelvox.exe");
    // Below the installation folder the entry takes 120 + 1 + 120 + 9 = 250 characters, so the
    // full name passes 259.
    const std::string deep = std::string(120, 'd') + "\\" + std::string(120, 'e');
    const std::string entry = deep + "\\file.txt";
    const std::wstring longFolder = L"\\\\?\\" + Wide(installation / deep);
    // The outer folder is made first, since CreateDirectoryW makes only the last folder of its
    // name.
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + Wide(installation / std::string(120, 'd'))).c_str(),
                                 nullptr));
    ASSERT_TRUE(CreateDirectoryW(longFolder.c_str(), nullptr));
    const std::wstring longFile = longFolder + L"\\file.txt";
    if (present) {
      HANDLE file = CreateFileW(longFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
      ASSERT_NE(INVALID_HANDLE_VALUE, file);
      CloseHandle(file);
    }
    // A full name of 260 characters or more, with its terminator, cannot fit in MAX_PATH.
    ASSERT_GT((installation / entry).size(), 259u);
    installation.WriteList("Kelvox.exe\r\n" + entry + "\r\nuninstall.exe\r\nUninstall.lst\r\n");

    const QuietRun run = RunQuietUninstall(installation);
    // A long entry that is present cannot be deleted, so the run ends as left behind; one that is
    // already gone needs nothing, and the run is done.
    EXPECT_EQ(present ? exit_code::kLeftBehind : exit_code::kDone, run.exitCode);
    EXPECT_EQ(kNoWindow, run.windows);
    EXPECT_FALSE(Exists(installation / "Kelvox.exe")) << "the rest is uninstalled";
    EXPECT_EQ(present, GetFileAttributesW(longFile.c_str()) != INVALID_FILE_ATTRIBUTES);
    DeleteFileW(longFile.c_str());
    RemoveDirectoryW(longFolder.c_str());
    RemoveDirectoryW((L"\\\\?\\" + Wide(installation / std::string(120, 'd'))).c_str());
  }
}

}  // namespace
