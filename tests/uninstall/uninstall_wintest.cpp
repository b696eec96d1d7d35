// The uninstall job of the real uninstall.exe, copied into scratch
// installation folders under C:\kvxtest and run as a separate process.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "support/exit_codes.h"
#include "common/import_hook.h"
#include "common/versions.h"
#include "common/wine_helpers.h"
#include "lang/local_strings.h"
#include "resources/resource_ids.h"
#include "uninstall/golden_script.h"
#include "uninstall/uninstall.h"
#include "uninstall/uninstall_support.h"

using namespace testing_support;
using namespace uninstall_testing;

namespace {

// The scripts' paths as the interpreter must find them: quoted (by
// GoldenScript), in the OEM code page (0xE9, e acute in 1252, is 0x82 in code
// page 437), every % doubled; the program renamed aside for the script.
std::string NtFamilyScript(const Installation& installation, bool warningLine = true) {
  return WithPid(GoldenScript(true, "C:\\kvxtest\\s 1%%x \x82-<pid>\\uninstall.exe.0.tmp",
                              "C:\\kvxtest\\s 1%%x \x82-<pid>",
                              "C:\\kvxtest\\s 1%%x \x82 temp %%x-<pid>\\<script folder>\\Uninstall_Kvx.Bat",
                              warningLine),
                 installation.ScriptFolder());
}
// On the 9x family the script lies in the temporary folder itself.
std::string NineXFamilyScript() {
  return WithPid(GoldenScript(false, "C:\\kvxtest\\uninstall-9x-<pid>\\kvx9x-<pid>.exe.0.tmp",
                              "C:\\kvxtest\\uninstall-9x-<pid>",
                              "C:\\kvxtest\\uninstall-9x temp %%x-<pid>\\Uninstall_Kvx.Bat"));
}

// Waits for the program's end; a program that shows a box it should not is
// ended, so that no test leaves it behind.
bool Ends(StartedProcess& program) {
  if (!program.Wait(60000)) {
    const MessageBoxSeen box = CloseMessageBox(program.Id(), 1000);
    ADD_FAILURE() << "the program did not end; box: " << box.text;
  }
  return program.Finish(0) != -1;
}

// Runs the program silently; no message box may appear.
void RunSilentlyWithoutBox(const Installation& installation) {
  const auto program = installation.Start(" /s");
  ASSERT_TRUE(program->Started());
  Ends(*program);
}

const std::string kLongLine(5000, 'x');

TEST(Uninstall, RemovesARealInstallationAndSchedulesAHeldFileOnce) {
  PendingRenames pending;
  Installation installation("uninstall-real", true);
  installation.AddFile("docs\\manual\\a.txt");
  installation.AddFile("docs\\readme.txt");
  installation.AddFile("Kelvox.exe");
  installation.AddFile("readonly.dat");
  SetFileAttributesA((installation / "readonly.dat").c_str(), FILE_ATTRIBUTE_READONLY);
  installation.AddFile("name with spaces.txt");
  installation.AddFile("last.txt");
  installation.AddFile("kelvox.gid");
  installation.AddFile("kelvox.fts");
  installation.AddFile("locked.bin");
  // Folders before their contents, blanks, blank lines, a 5000-byte line and
  // a last line without line end.
  installation.WriteList(
      "docs\r\n"
      "docs\\manual\r\n"
      "docs\\manual\\a.txt\r\n"
      "docs\\readme.txt \t \r\n"
      "\r\n"
      "  \t \r\n"
      "Kelvox.exe\n"
      "readonly.dat\r\n"
      "name with spaces.txt\t\r\n" +
      kLongLine +
      "\r\n"
      "locked.bin\r\n"
      "uninstall.exe\r\n"
      "Uninstall.lst\r\n"
      "last.txt");
  HeldFile locked(installation / "locked.bin");
  ASSERT_TRUE(locked.IsOpen());
  // Read before the run: once its box is closed, the job renames the
  // program aside for its script.
  const std::string caption = ModuleString(installation.Program(), IDS_CAPTION);
  const std::string restart = ModuleString(installation.Program(), IDS_RESTART_NEEDED);
  ASSERT_FALSE(restart.empty());

  const auto program = installation.Start(" /s");
  ASSERT_TRUE(program->Started());
  // locked.bin can be neither deleted nor renamed: the restart notice, in
  // silent mode too, after all passes and after the list is gone.
  const MessageBoxSeen box = CloseMessageBox(program->Id(), 60000);
  ASSERT_TRUE(box.shown);
  EXPECT_EQ(caption, box.caption);
  EXPECT_EQ(restart, box.text);
  EXPECT_TRUE(Ends(*program)) << "a second box?";
  locked.Close();

  // locked.bin is scheduled under its own name, once, however many passes
  // the folders before their contents take; the folder it leaves after it.
  EXPECT_EQ((std::vector<std::string>{installation / "locked.bin", installation.Folder()}),
            pending.Deletions());

  ASSERT_TRUE(installation.WaitForScript());
  // The folder stays for locked.bin; nothing else does.
  EXPECT_EQ(std::vector<std::string>{"locked.bin"}, NamesBelow(installation.Folder()));
}

TEST(Uninstall, RemovesProgramFolderAndScriptWhenEverythingIsGone) {
  // An accented folder name: the script must name it in the OEM code page.
  Installation installation("uninstall-caf\xE9 100% done", true);
  installation.AddFile("sub\\file.txt");
  installation.WriteList("sub\r\nsub\\file.txt\r\nuninstall.exe\r\nUninstall.lst\r\n");
  const std::string confirm = ModuleString(installation.Program(), IDS_CONFIRM);
  const auto program = installation.Start("");
  ASSERT_TRUE(program->Started());
  std::string question;
  ASSERT_TRUE(Answer(program->Id(), IDYES, &question));
  EXPECT_EQ(confirm, question);
  EXPECT_TRUE(Ends(*program));

  ASSERT_TRUE(installation.WaitForScript());
  EXPECT_FALSE(Exists(installation.Program()));
  EXPECT_FALSE(Exists(installation.Folder()));
}

TEST(Uninstall, ReadOnlyFoldersGoAndAFolderThatStaysKeepsItsAttributes) {
  Installation installation("uninstall-folder-attributes", false);
  const std::string empty = installation / "empty";
  const std::string full = installation / "full";
  const std::string kept = installation / "kept";
  ASSERT_TRUE(CreateDirectoryA(empty.c_str(), nullptr));
  installation.AddFile("full\\a.txt");
  installation.AddFile("kept\\mine.txt", "mine");
  struct Writable {
    std::string folder;
    ~Writable() { SetFileAttributesA(folder.c_str(), FILE_ATTRIBUTE_NORMAL); }
  } writable{kept};
  // Wine keeps no read-only bit on a folder, Windows does: each folder
  // has what the system keeps of read-only and hidden, hidden at least.
  for (const std::string& folder : {empty, full, kept}) {
    ASSERT_TRUE(SetFileAttributesA(folder.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(GetFileAttributesA(folder.c_str()) & FILE_ATTRIBUTE_HIDDEN);
  }
  const DWORD made = GetFileAttributesA(kept.c_str());
  // kept holds a file of the user's: it stays, as the user made it.
  installation.WriteList("empty\r\nfull\r\nkept\r\nfull\\a.txt\r\nuninstall.exe\r\nUninstall.lst\r\n");

  EXPECT_EQ(0, installation.Run(" /s"));
  EXPECT_FALSE(Exists(empty));
  EXPECT_FALSE(Exists(full));
  EXPECT_EQ(made, GetFileAttributesA(kept.c_str()));
  EXPECT_EQ("mine", ReadFileBytes(kept + "\\mine.txt"));
}

TEST(Uninstall, ScriptBytesAreExactlyTheSelfRemovalLines) {
  Installation installation("s 1%x \xE9", false);
  installation.WriteList("");
  RunSilentlyWithoutBox(installation);
  EXPECT_EQ(NtFamilyScript(installation), ReadFileBytes(installation.Script()));
  // The interpreter ran nothing: the program stays (renamed aside for the
  // script), the list is gone.
  EXPECT_TRUE(Exists(installation.ProgramAside()));
  EXPECT_FALSE(Exists(installation / "Uninstall.lst"));
}

TEST(Uninstall, QuietScriptIsTheSilentOneWithoutItsWarningLine) {
  Installation installation("s 1%x \xE9", false);
  installation.WriteList("");
  EXPECT_EQ(0, installation.Run(" /quiet"));
  EXPECT_EQ(NtFamilyScript(installation, false), ReadFileBytes(installation.Script()));
}

TEST(Uninstall, FileInUseIsRenamedAndScheduled) {
  PendingRenames pending;
  Installation installation("uninstall-in-use", false);
  const std::string dll = installation / "data.dll";
  ASSERT_TRUE(CopyFileA((TestFolder() + "..\\kvxlng.dll").c_str(), dll.c_str(), FALSE));
  installation.AddFile("data.dll.0.tmp", "older");
  installation.AddFile("deeper\\uninstall.exe", "another program");
  installation.WriteList("data.dll\r\ndeeper\\uninstall.exe\r\ndeeper\r\n");
  HMODULE loaded = LoadLibraryA(dll.c_str());
  ASSERT_NE(nullptr, loaded);
  HeldFile deeper(installation / "deeper\\uninstall.exe");
  ASSERT_TRUE(deeper.IsOpen());

  // Renamed files need no restart notice.
  RunSilentlyWithoutBox(installation);
  FreeLibrary(loaded);
  deeper.Close();

  EXPECT_FALSE(Exists(dll));
  EXPECT_EQ("older", ReadFileBytes(installation / "data.dll.0.tmp"));
  EXPECT_TRUE(Exists(installation / "data.dll.1.tmp"));
  // The listed folder and the installation folder after it: deeper keeps
  // its program at the restart and stays then, which the system allows.
  EXPECT_EQ((std::vector<std::string>{installation / "data.dll.1.tmp", installation / "deeper",
                                      installation.Folder()}),
            pending.Deletions());
  // A second uninstall.exe deeper in the tree is left for later, like the program.
  EXPECT_EQ("another program", ReadFileBytes(installation / "deeper\\uninstall.exe"));
}

// The job in a copy of this test program (UninstallDriver), where the
// system refuses every delayed deletion, a condition Wine cannot make: the
// import of MoveFileExA is switched, and the boxes the job shows are
// recorded instead of shown.
std::string g_boxes;

int WINAPI RecordBox(HWND, LPCSTR text, LPCSTR, UINT) {
  g_boxes += std::string(text) + "|";
  return IDOK;
}

BOOL WINAPI RefuseDelayedMove(LPCSTR, LPCSTR, DWORD) {
  SetLastError(ERROR_ACCESS_DENIED);
  return FALSE;
}

// The rename back to the file's own name refused too.
BOOL(WINAPI* g_move)(LPCSTR, LPCSTR) = nullptr;
BOOL WINAPI RefuseMoveBack(LPCSTR from, LPCSTR to) {
  const size_t length = std::strlen(from);
  if (length > 4 && lstrcmpiA(from + length - 4, ".tmp") == 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return g_move(from, to);
}

void RunWithoutDelayedDeletion(bool refuseMoveBack) {
  const ImportHook move("MoveFileExA", reinterpret_cast<void*>(RefuseDelayedMove));
  const ImportHook box("MessageBoxA", reinterpret_cast<void*>(RecordBox));
  ASSERT_TRUE(move.Ready());
  ASSERT_TRUE(box.Ready());
  std::unique_ptr<ImportHook> moveBack;
  if (refuseMoveBack) {
    moveBack = std::make_unique<ImportHook>("MoveFileA", reinterpret_cast<void*>(RefuseMoveBack));
    ASSERT_TRUE(moveBack->Ready());
    g_move = reinterpret_cast<BOOL(WINAPI*)(LPCSTR, LPCSTR)>(moveBack->Original());
  }
  // The texts from the English language module the parent names.
  const HMODULE strings = LoadLibraryExA(DriverTask().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(nullptr, strings);
  g_resourceModule = g_programInstance = strings;
  RunUninstall(UninstallMode::kSilent, OwnPlace());
  DriverReport(g_boxes);
}

TEST(UninstallDriver, DISABLED_WithoutDelayedDeletion) { RunWithoutDelayedDeletion(false); }
TEST(UninstallDriver, DISABLED_WithoutDelayedDeletionOrMoveBack) {
  RunWithoutDelayedDeletion(true);
}

TEST(Uninstall, AFileThatCannotBeScheduledIsLeftWithItsBitsAndNamedWhereItIs) {
  struct Case {
    const char* driver;
    const char* leftAs;  // where the file stays, named for the user
  };
  for (const Case& c : {Case{"UninstallDriver.DISABLED_WithoutDelayedDeletion", "data.dll"},
                        Case{"UninstallDriver.DISABLED_WithoutDelayedDeletionOrMoveBack",
                             "data.dll.0.tmp"}}) {
    SCOPED_TRACE(c.driver);
    PendingRenames pending;
    Installation installation("uninstall-left", false);
    const std::string dll = installation / "data.dll";
    ASSERT_TRUE(CopyFileA((TestFolder() + "..\\kvxlng.dll").c_str(), dll.c_str(), FALSE));
    const DWORD bits = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN;
    ASSERT_TRUE(SetFileAttributesA(dll.c_str(), bits));
    installation.AddFile("gone.txt");
    installation.WriteList("data.dll\r\ngone.txt\r\n");
    HMODULE loaded = LoadLibraryA(dll.c_str());
    ASSERT_NE(nullptr, loaded);
    const DriverRun run =
        RunAsVersion("win7", installation.Folder(), c.driver, TestFolder() + "..\\kvxlng.dll");
    FreeLibrary(loaded);

    EXPECT_EQ(0, run.exitCode);
    EXPECT_FALSE(Exists(installation / "gone.txt")) << "the job ran";
    // Not hidden under a temporary name that nothing will ever delete,
    // unless it cannot be moved back; either way with its bits.
    const std::string aside = dll + ".0.tmp";
    const std::string left = installation / c.leftAs;
    EXPECT_EQ(left == dll, Exists(dll));
    EXPECT_EQ(left == aside, Exists(aside));
    EXPECT_EQ(bits, GetFileAttributesA(left.c_str()) &
                        (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    EXPECT_TRUE(pending.Deletions().empty());
    // One box, naming the file for deletion by hand where it is; no restart
    // notice, since a restart would not delete it.
    EXPECT_EQ(1, std::count(run.report.begin(), run.report.end(), '|')) << run.report;
    EXPECT_NE(std::string::npos, run.report.find(left)) << run.report;
    EXPECT_EQ(left == aside, run.report.find(aside) != std::string::npos) << run.report;
    SetFileAttributesA(left.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

// Wine keeps no read-only bit on a folder: in this driver every folder the
// job reads is shown read-only, and the attributes it writes are recorded
// ("leaf=attributes|") before they are passed on.
std::string g_attributeWrites;
DWORD(WINAPI* g_readAttributes)(LPCSTR) = nullptr;
BOOL(WINAPI* g_writeAttributes)(LPCSTR, DWORD) = nullptr;

DWORD WINAPI ShowFoldersReadOnly(LPCSTR name) {
  const DWORD attributes = g_readAttributes(name);
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
    return attributes;
  return attributes | FILE_ATTRIBUTE_READONLY;
}

BOOL WINAPI RecordAttributeWrite(LPCSTR name, DWORD attributes) {
  const char* leaf = std::strrchr(name, '\\');
  g_attributeWrites += std::string(leaf ? leaf + 1 : name) + "=" + std::to_string(attributes) + "|";
  return g_writeAttributes(name, attributes);
}

TEST(UninstallDriver, DISABLED_WithReadOnlyFolders) {
  const ImportHook read("GetFileAttributesA", reinterpret_cast<void*>(ShowFoldersReadOnly));
  const ImportHook write("SetFileAttributesA", reinterpret_cast<void*>(RecordAttributeWrite));
  const ImportHook box("MessageBoxA", reinterpret_cast<void*>(RecordBox));
  ASSERT_TRUE(read.Ready());
  ASSERT_TRUE(write.Ready());
  ASSERT_TRUE(box.Ready());
  g_readAttributes = reinterpret_cast<DWORD(WINAPI*)(LPCSTR)>(read.Original());
  g_writeAttributes = reinterpret_cast<BOOL(WINAPI*)(LPCSTR, DWORD)>(write.Original());
  RunUninstall(UninstallMode::kSilent, OwnPlace());
  DriverReport(g_attributeWrites);
}

TEST(Uninstall, AReadOnlyFolderThatStaysGetsItsReadOnlyBitBack) {
  Installation installation("uninstall-read-only-folders", false);
  ASSERT_TRUE(CreateDirectoryA((installation / "gone").c_str(), nullptr));
  installation.AddFile("kept\\mine.txt", "mine");
  ASSERT_TRUE(SetFileAttributesA((installation / "kept").c_str(), FILE_ATTRIBUTE_HIDDEN));
  installation.WriteList("gone\r\nkept\r\n");
  const DriverRun run = RunAsVersion("win7", installation.Folder(),
                                     "UninstallDriver.DISABLED_WithReadOnlyFolders");
  ASSERT_EQ(0, run.exitCode) << run.report;

  EXPECT_FALSE(Exists(installation / "gone"));
  EXPECT_EQ("mine", ReadFileBytes(installation / "kept\\mine.txt"));
  // gone: its bit cleared once, for the removal. kept: cleared for each
  // removal tried and given back each time, its hidden bit kept throughout.
  const std::string cleared = std::to_string(FILE_ATTRIBUTE_HIDDEN);
  const std::string restored = std::to_string(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY);
  std::string gone;
  std::string kept;
  for (size_t at = 0, end; (end = run.report.find('|', at)) != std::string::npos; at = end + 1) {
    const std::string write = run.report.substr(at, end - at);
    if (write.rfind("gone=", 0) == 0) gone += write.substr(5) + " ";
    if (write.rfind("kept=", 0) == 0) kept += write.substr(5) + " ";
  }
  EXPECT_EQ("0 ", gone) << run.report;
  ASSERT_FALSE(kept.empty()) << run.report;
  std::string expected;
  while (expected.size() < kept.size()) expected += cleared + " " + restored + " ";
  EXPECT_EQ(expected, kept) << run.report;
}

TEST(Uninstall, AnswerNoChangesNothing) {
  Installation installation("uninstall-no", false);
  installation.AddFile("Kelvox.exe");
  installation.WriteList("Kelvox.exe\r\n");
  const std::vector<std::string> before = NamesBelow(installation.Folder());
  const auto program = installation.Start("");
  ASSERT_TRUE(program->Started());
  std::string question;
  ASSERT_TRUE(Answer(program->Id(), IDNO, &question));
  EXPECT_TRUE(Ends(*program)) << "another box?";
  EXPECT_EQ(before, NamesBelow(installation.Folder()));
  EXPECT_FALSE(Exists(installation.Script()));
}

TEST(Uninstall, HostileListTouchesNothingOutside) {
  PendingRenames pending;
  ScratchFolder victims("uninstall-victims");
  const char* victimNames[] = {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt", "f.txt", "held.txt"};
  for (const char* name : victimNames) WriteFileBytes(victims / name, "mine");
  HeldFile held(victims / "held.txt");
  const std::string victimsName = victims.Path().substr(std::string("C:\\kvxtest\\").size());

  Installation installation("uninstall-hostile", false);
  installation.AddFile("sub\\inside.txt");
  installation.AddFile("keep.txt");
  installation.WriteList(
      "..\\" + victimsName + "\\a.txt\r\n" +
      "sub\\..\\..\\" + victimsName + "\\b.txt\r\n" +
      victims.Path() + "\\c.txt\r\n" +
      "\\kvxtest\\" + victimsName + "\\d.txt\r\n" +
      "\\\\?\\" + victims.Path() + "\\e.txt\r\n" +
      "\\\\localhost\\C$\\kvxtest\\" + victimsName + "\\f.txt\r\n" +
      "C:..\\" + victimsName + "\\a.txt\r\n" +
      "...\\" + victimsName + "\\b.txt\r\n" +
      "..\\" + victimsName + "\\held.txt\r\n" +
      "..\\" + victimsName + "\r\n" +
      // Cut into 2047-byte pieces, this line's tail would name keep.txt.
      std::string(4094, 'y') + "keep.txt\r\n" +
      "sub\\inside.txt\r\n");
  // The files the lines name stay, never touched; the first is named for
  // the user, as an entry left.
  const auto program = installation.Start(" /s");
  ASSERT_TRUE(program->Started());
  const MessageBoxSeen box = CloseMessageBox(program->Id(), 60000);
  EXPECT_NE(std::string::npos, box.text.find(victims / "a.txt")) << box.text;
  EXPECT_TRUE(Ends(*program)) << "a second box?";
  held.Close();

  for (const char* name : victimNames) {
    SCOPED_TRACE(name);
    EXPECT_EQ("mine", ReadFileBytes(victims / name));
  }
  EXPECT_TRUE(pending.Deletions().empty());
  EXPECT_TRUE(Exists(installation / "keep.txt"));
  EXPECT_FALSE(Exists(installation / "sub\\inside.txt"));
}

TEST(Uninstall, DeviceNamesAreSkippedLikeMissingEntries) {
  PendingRenames pending;
  Installation installation("uninstall-devices", false);
  installation.AddFile("console.txt");
  installation.AddFile("COM10.txt");
  installation.AddFile("sub\\real.txt");
  installation.WriteList(
      "CON\r\nnul.txt\r\nAUX.txt\r\nCOM1\r\nLPT1.log\r\ncon .txt\r\nCon.\r\nprn..\r\n"
      "sub\\NUL\r\nCLOCK$\r\nconin$\r\nconsole.txt\r\nCOM10.txt\r\nsub\\real.txt\r\nsub\r\n");
  // A device would count as a file in use: a restart notice, even silent.
  RunSilentlyWithoutBox(installation);
  EXPECT_TRUE(pending.Deletions().empty());
  // The program, renamed aside for its script (which runs nothing here).
  EXPECT_EQ(std::vector<std::string>{"uninstall.exe.0.tmp"}, NamesBelow(installation.Folder()))
      << "the look-alikes are files and go";
}

// Temporary folders whose names cmd.exe reads as syntax once it has stripped
// the quotes around the script path.
TEST(Uninstall, ScriptRunsWhateverTheTemporaryFolderHolds) {
  for (const char* suffix : {" Tom & Jerry", " Ann (Work)", " x) ^y", " 50% & 100%"}) {
    SCOPED_TRACE(suffix);
    Installation installation("uninstall-cmd", true, "uninstall.exe", suffix);
    installation.WriteList("uninstall.exe\r\nUninstall.lst\r\n");
    RunSilentlyWithoutBox(installation);
    ASSERT_TRUE(installation.WaitForScript()) << "the script never ran";
    EXPECT_FALSE(Exists(installation.Program()));
    EXPECT_FALSE(Exists(installation.Folder()));
  }
}

// Links made from the host side (scripts/make-link-fixture, a CTest fixture):
// T:\tests\links\install holds file links (one named as the help index) and
// a folder link to the tree beside it, and a real folder with a folder link
// inside.
TEST(Uninstall, NothingIsReachedThroughALink) {
  const std::string root = TestFolder() + "links";
  const std::string outside = root + "\\outside";
  const std::string install = root + "\\install";
  ASSERT_TRUE(Exists(outside + "\\file.txt"))
      << "run scripts/make-link-fixture build/win64/tests/links first";
  for (const char* link : {"filelink.txt", "kelvox.gid", "dirlink", "real\\nested"}) {
    const DWORD attributes = GetFileAttributesA((install + "\\" + link).c_str());
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, attributes) << link;
  }
  // Wine flags only folder links as reparse points; file links show their
  // target's attributes, which is what makes them treacherous.
  ASSERT_TRUE(GetFileAttributesA((install + "\\dirlink").c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);
  ASSERT_TRUE(GetFileAttributesA((outside + "\\file.txt").c_str()) & FILE_ATTRIBUTE_READONLY);
  const std::string before = TreeSnapshot(outside);

  PendingRenames pending;
  ScratchFolder temp("uninstall-links-temp");
  ScopedEnvironment tmp("TMP", temp.Path().c_str());
  ScopedEnvironment tempVariable("TEMP", temp.Path().c_str());
  ScopedInterpreter interpreter(IdleInterpreter().c_str());
  const std::string program = install + "\\uninstall.exe";
  ASSERT_TRUE(CopyFileA(ProgramUnderTest().c_str(), program.c_str(), FALSE));
  WriteFileBytes(install + "\\real\\mine.txt", "x");
  WriteFileBytes(install + "\\Uninstall.lst",
                 "filelink.txt\r\n"
                 "dirlink\\inner.txt\r\n"
                 "dirlink\\deeper\\x.txt\r\n"
                 "dirlink\\deeper\r\n"
                 "dirlink\r\n"
                 "real\\nested\\inner.txt\r\n"
                 "real\\nested\\deeper\r\n"
                 "real\\nested\r\n"
                 "real\\mine.txt\r\n"
                 "real\r\n");
  EXPECT_EQ(0, RunAndWait(Quoted(program) + " /s", install, 60000));
  EXPECT_FALSE(Exists(install + "\\Uninstall.lst")) << "the job did not run";
  // The program stepped aside for its script, which runs nothing here.
  EXPECT_TRUE(DeleteFileA((program + ".0.tmp").c_str()));

  EXPECT_EQ(before, TreeSnapshot(outside));
  for (const char* link : {"filelink.txt", "kelvox.gid", "dirlink", "real\\nested"}) {
    EXPECT_TRUE(Exists(install + "\\" + link)) << link << " left in place";
  }
  EXPECT_FALSE(Exists(install + "\\real\\mine.txt")) << "what is really inside still goes";
  EXPECT_TRUE(pending.Deletions().empty());
  EXPECT_TRUE(Exists(FindScript(temp.Path())));
}

TEST(Uninstall, RefusesInADriveRoot) {
  // The drive root of the private prefix: a faulty run could only reach the
  // files this test puts there, and each is put back as it was.
  const std::string id = std::to_string(GetCurrentProcessId());
  const std::string program = "C:\\kvx-root-" + id + ".exe";
  const std::string marker = "C:\\kvx-root-marker-" + id + ".txt";
  const SavedPath savedProgram(program);
  const SavedPath savedMarker(marker);
  const SavedPath savedList("C:\\Uninstall.lst");
  ScratchFolder temp("uninstall-root-temp");
  ScopedEnvironment tmp("TMP", temp.Path().c_str());
  ScopedInterpreter interpreter("C:\\kvxtest\\none\\cmd.exe");
  ASSERT_TRUE(CopyFileA(ProgramUnderTest().c_str(), program.c_str(), FALSE));
  WriteFileBytes(marker, "mine");
  WriteFileBytes("C:\\Uninstall.lst", "kvx-root-marker-" + id + ".txt\r\n");

  // A list there names a file of the drive: refused before it is read.
  EXPECT_EQ(exit_code::kUnusablePlace, RunAndWait(Quoted(program) + " /quiet", "C:\\", 30000));
  EXPECT_EQ("mine", ReadFileBytes(marker));
  EXPECT_TRUE(Exists("C:\\Uninstall.lst"));
  EXPECT_TRUE(Exists(program));
  EXPECT_FALSE(Exists(FindScript(temp.Path())));
}

TEST(Uninstall, NineXFamilyKeepsEveryWininitEntry) {
  // Wine reports the 9x family to this uniquely named copy only.
  const std::string programName = "kvx9x-" + std::to_string(GetCurrentProcessId()) + ".exe";
  const WineVersionOverride nineX(programName, "win98");
  ASSERT_TRUE(nineX.Ready());

  char windows[MAX_PATH];
  GetWindowsDirectoryA(windows, sizeof(windows));
  const std::string wininit = std::string(windows) + "\\wininit.ini";
  const SavedPath savedWininit(wininit);
  const std::string other = "[Rename]\r\nNUL=C:\\OTHER\\PROGRAM.TMP\r\n";
  WriteFileBytes(wininit, other);

  PendingRenames pending;
  Installation installation("uninstall-9x", false, programName.c_str());
  const std::string languageModule = TestFolder() + "..\\kvxlng.dll";
  std::vector<HMODULE> loaded;
  for (const char* name : {"data1.dll", "data2.dll"}) {
    ASSERT_TRUE(CopyFileA(languageModule.c_str(), (installation / name).c_str(), FALSE));
    loaded.push_back(LoadLibraryA((installation / name).c_str()));
    ASSERT_NE(nullptr, loaded.back());
  }
  installation.WriteList("data1.dll\r\ndata2.dll\r\n");
  RunSilentlyWithoutBox(installation);
  for (HMODULE module : loaded) FreeLibrary(module);

  // wininit.ini names the renamed files in their short form.
  std::string expected = other;
  for (const char* name : {"data1.dll.0.tmp", "data2.dll.0.tmp"}) {
    SCOPED_TRACE(name);
    char shortName[MAX_PATH] = "";
    ASSERT_GT(GetShortPathNameA((installation / name).c_str(), shortName, sizeof(shortName)), 0u);
    expected += "NUL=" + std::string(shortName) + "\r\n";
  }
  EXPECT_EQ(expected, ReadFileBytes(wininit));
  EXPECT_TRUE(pending.Deletions().empty());
  EXPECT_EQ(NineXFamilyScript(), ReadFileBytes(installation.Script()));
}

}  // namespace
