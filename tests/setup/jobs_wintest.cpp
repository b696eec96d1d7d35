// The jobs of the real program against each other and against a drive
// root: one setup or uninstall at a time, a refusal that says why before
// anything is written, and the unattended setup (/setup /quiet).
#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/exit_codes.h"
#include "common/quiet_run.h"
#include "setup/setup_program_support.h"
#include "support/format.h"

using namespace setup_program_testing;

namespace {

class SetupJobs : public SetupProgramFixture {};

void WriteRawDword(HKEY root, const std::string& path, const char* name, DWORD value) {
  WriteRaw(root, path, name, REG_DWORD, std::string(reinterpret_cast<const char*>(&value), 4));
}

// The message for a place neither job works in, as the program composes it.
std::string UnusablePlaceText(const std::string& program, const std::string& folder) {
  const std::string format = ModuleString(program, IDS_UNUSABLE_PLACE);
  char text[2048];
  FormatOneString(text, sizeof(text), format.c_str(), format.c_str(), folder.c_str());
  return text;
}

// Everything on C: but the scratch folders, which the test programs of other
// areas, running beside this one, make and remove as they go.
std::vector<std::string> NamesOnDriveC() {
  std::vector<std::string> names = NamesBelow("C:");
  names.erase(std::remove_if(names.begin(), names.end(),
                             [](const std::string& name) {
                               return name.compare(0, 7, "kvxtest") == 0 &&
                                      (name.size() == 7 || name[7] == '\\');
                             }),
              names.end());
  return names;
}

TEST_F(SetupJobs, DriveRootIsRefusedWithAMessageAndNothingChanges) {
  // The program alone in C:\, without a list: were the refusal gone, the job
  // would stop at the missing list and still touch nothing.
  const std::string program = "C:\\uninstall.exe";
  ASSERT_FALSE(Exists(program)) << "left from an earlier run";
  ASSERT_FALSE(Exists("C:\\Uninstall.lst"));
  ASSERT_TRUE(CopyFileA(ProgramUnderTest().c_str(), program.c_str(), TRUE));
  struct Removal {
    ~Removal() { DeleteFileA("C:\\uninstall.exe"); }
  } removal;
  const std::vector<std::string> before = NamesOnDriveC();
  const std::string registry = ExportAll();
  const std::string expected = UnusablePlaceText(program, "C:\\");

  for (const char* arguments : {" /quiet", " /setup /quiet"}) {
    SCOPED_TRACE(arguments);
    const QuietRun run = RunQuietly(Quoted(program) + arguments, "C:\\");
    EXPECT_EQ(exit_code::kUnusablePlace, run.exitCode);
    EXPECT_EQ(kNoWindow, run.windows);
  }
  for (const char* arguments : {"", " /s", " /setup", " /setup /s"}) {
    SCOPED_TRACE(arguments);
    StartedProcess run(Quoted(program) + arguments, "C:\\");
    ASSERT_TRUE(run.Started());
    // No question first: the refusal comes before anything else.
    const MessageBoxSeen box = CloseMessageBox(run.Id(), 60000);
    EXPECT_EQ(ModuleString(program, IDS_CAPTION), box.caption);
    EXPECT_EQ(expected, box.text);
    EXPECT_EQ(0, run.Finish(30000));
  }
  EXPECT_EQ(before, NamesOnDriveC());
  EXPECT_EQ(registry, ExportAll()) << "nothing registered";
}

// Other programs' associations of eleven extensions, each with a content
// type, as the setups started together must all find and give back.
const char* const kOwnedByOthers[] = {".zip", ".7z", ".cab", ".arj", ".lzh", ".ace",
                                      ".jar", ".uue", ".bz2", ".z",  ".kvx"};

TEST_F(SetupJobs, SetupsStartedTogetherKeepEveryPreviousOwner) {
  std::vector<std::string> before;
  for (const char* extension : kOwnedByOthers) {
    WriteRawString(HKEY_CLASSES_ROOT, extension, "", std::string("Other") + extension);
    WriteRawString(HKEY_CLASSES_ROOT, extension, "Content Type",
                   std::string("application/x-other") + (extension + 1));
    before.push_back(Export(HKEY_CLASSES_ROOT, extension));
  }
  const ProductInstallation installation("setup-together", "", false);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    std::vector<std::unique_ptr<StartedProcess>> setups;
    for (int i = 0; i < 3; ++i) {
      setups.push_back(std::make_unique<StartedProcess>(
          Quoted(installation.Program()) + " /setup /s", installation.Folder()));
      ASSERT_TRUE(setups.back()->Started());
    }
    for (auto& setup : setups) {
      if (!setup->Wait(90000))
        ADD_FAILURE() << "held up by a box: " << CloseMessageBox(setup->Id(), 1000).text;
      EXPECT_EQ(0, setup->Finish(5000));
    }
  }
  // Every record of a previous owner names the other program, never ours.
  for (const char* extension : kOwnedByOthers) {
    SCOPED_TRACE(extension);
    const std::string record = std::string(kSettingsKey) + "\\Setup\\" + extension;
    if (RawKeyExists(HKEY_CURRENT_USER, record))
      EXPECT_EQ(std::string("Other") + extension, ReadText(HKEY_CURRENT_USER, record, "Type"));
  }

  const RunResult uninstall = RunProgram(installation, " /s", 60000);
  EXPECT_EQ("", uninstall.boxText);
  ASSERT_TRUE(installation.WaitForScript());
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(before[i], Export(HKEY_CLASSES_ROOT, kOwnedByOthers[i])) << "owner not given back";
  }
}

TEST_F(SetupJobs, UninstallWhileTheSetupDialogIsOpenWaitsThenRefuses) {
  PlantPreviousOwners();
  const std::string registry = ExportAll();
  const ProductInstallation installation("setup-open", "", true);
  const std::vector<std::string> files = NamesBelow(installation.Folder());
  StartedProcess setup(Quoted(installation.Program()) + " /setup", installation.Folder());
  ASSERT_TRUE(setup.Started());
  HWND dialog = WaitForProcessWindow(setup.Id(), "#32770", 30000);
  ASSERT_NE(nullptr, dialog);

  // The uninstall waits for the setup, which a user holds open, then says so
  // and changes nothing.
  const DWORD start = GetTickCount();
  StartedProcess uninstall(Quoted(installation.Program()) + " /s", installation.Folder());
  ASSERT_TRUE(uninstall.Started());
  const MessageBoxSeen box = CloseMessageBox(uninstall.Id(), 90000);
  EXPECT_GE(GetTickCount() - start, 10000u) << "it did not wait for the setup first";
  EXPECT_EQ(ModuleString(installation / "kvxlng.dll", IDS_JOB_RUNNING), box.text);
  EXPECT_EQ(0, uninstall.Finish(30000));
  EXPECT_EQ(files, NamesBelow(installation.Folder()));
  EXPECT_EQ(registry, ExportAll());

  // The setup goes on as the user chooses; what it registers can be undone.
  PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  for (int i = 0; i < 300 && IsWindow(dialog); ++i) Sleep(50);
  HWND done = WaitForProcessWindow(setup.Id(), "#32770", 30000);
  ASSERT_NE(nullptr, done);
  PostMessageA(done, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(0, setup.Finish(30000));
  ASSERT_EQ("Kelvox.ZIP", ReadText(HKEY_CLASSES_ROOT, ".zip", ""));
  // The group folder it opens at its end, closed as a user would: open, it
  // would keep the folder and count as a window of the uninstall below.
  const std::vector<HWND> opened = WaitForNewGroupWindows(30000);
  EXPECT_EQ(1u, opened.size());
  for (HWND window : opened) CloseFolderWindow(window);
  const QuietRun quiet = RunQuietly(Quoted(installation.Program()) + " /quiet",
                                    installation.Folder(), installation.Temp());
  EXPECT_EQ(exit_code::kDone, quiet.exitCode);
  EXPECT_EQ(kNoWindow, quiet.windows);
  EXPECT_EQ(registry, ExportAll());
  EXPECT_FALSE(Exists(installation.Folder()));
}

// The options an installer writes before /setup /quiet, and what they do.
TEST_F(SetupJobs, QuietSetupAppliesTheStoredOptionsWithoutAWindow) {
  PlantPreviousOwners();
  const std::string registry = ExportAll();
  const std::string settings = kSettingsKey;
  WriteRawDword(HKEY_CURRENT_USER, settings + "\\Setup\\Links", "Desktop", 1);
  WriteRawDword(HKEY_CURRENT_USER, settings + "\\Setup\\Links", "Programs", 0);
  WriteRawDword(HKEY_CURRENT_USER, settings + "\\Setup\\.zip", "Set", 0);
  const ProductInstallation installation("setup-quiet", "", true);

  const QuietRun setup =
      RunQuietly(Quoted(installation.Program()) + " /setup /quiet", installation.Folder());
  EXPECT_EQ(exit_code::kDone, setup.exitCode);
  EXPECT_EQ(kNoWindow, setup.windows);
  EXPECT_EQ("OtherZip", ReadText(HKEY_CLASSES_ROOT, ".zip", "")) << ".zip was left alone";
  EXPECT_EQ("Kelvox", ReadText(HKEY_CLASSES_ROOT, ".kvx", ""));
  EXPECT_TRUE(Exists(SpecialFolder(CSIDL_DESKTOPDIRECTORY) + "\\Kelvox.lnk"));
  EXPECT_FALSE(Exists(UserGroup()));
  EXPECT_FALSE(Exists(CommonGroup()));
  // The stored command, run as a package manager runs it, from elsewhere.
  const std::string command = ReadText(HKEY_LOCAL_MACHINE, kUninstallKey, "QuietUninstallString");
  ASSERT_EQ(Quoted(installation.Program()) + " /quiet", command);
  char system[MAX_PATH];
  GetSystemDirectoryA(system, sizeof(system));
  const QuietRun uninstall = RunQuietly(command, system, installation.Temp());
  EXPECT_EQ(exit_code::kDone, uninstall.exitCode);
  EXPECT_EQ(kNoWindow, uninstall.windows);
  EXPECT_FALSE(Exists(SpecialFolder(CSIDL_DESKTOPDIRECTORY) + "\\Kelvox.lnk"));
  EXPECT_FALSE(Exists(installation.Folder()));
  EXPECT_EQ(registry, ExportAll());
}

// Any process may hold an object of another kind under the lock's name: the
// lock cannot be had, and no job runs unprotected.
TEST_F(SetupJobs, AnObjectOfAnotherKindUnderTheLocksNameRefusesEveryJob) {
  const std::string registry = ExportAll();
  const ProductInstallation installation("setup-squatted", "", true);
  const std::vector<std::string> files = NamesBelow(installation.Folder());
  const HANDLE squatter = CreateEventA(nullptr, TRUE, FALSE, KVX_JOB_MUTEX);
  ASSERT_NE(nullptr, squatter);
  struct Close {
    HANDLE handle;
    ~Close() { CloseHandle(handle); }
  } close{squatter};

  for (const char* arguments : {" /setup /quiet", " /quiet"}) {
    SCOPED_TRACE(arguments);
    const QuietRun run =
        RunQuietly(Quoted(installation.Program()) + arguments, installation.Folder());
    EXPECT_EQ(exit_code::kAnotherJobRunning, run.exitCode);
    EXPECT_EQ(kNoWindow, run.windows);
  }
  StartedProcess uninstall(Quoted(installation.Program()) + " /s", installation.Folder());
  ASSERT_TRUE(uninstall.Started());
  const MessageBoxSeen box = CloseMessageBox(uninstall.Id(), 60000);
  EXPECT_EQ(ModuleString(installation / "kvxlng.dll", IDS_JOB_RUNNING), box.text);
  EXPECT_EQ(0, uninstall.Finish(30000));
  EXPECT_EQ(files, NamesBelow(installation.Folder()));
  EXPECT_EQ(registry, ExportAll());
}

// A package manager upgrades by uninstalling and installing again at once:
// the old uninstall's script, still to run, must not remove the new program.
TEST_F(SetupJobs, AReinstallRightAfterAQuietUninstallKeepsTheNewProgram) {
  const std::string registry = ExportAll();
  const ProductInstallation installation("setup-reinstall", "", true);
  std::vector<std::pair<std::string, std::string>> files;
  for (const std::string& name : NamesBelow(installation.Folder()))
    files.emplace_back(name, ReadFileBytes(installation / name));
  const std::string program = Quoted(installation.Program());
  ASSERT_EQ(exit_code::kDone, RunQuietly(program + " /setup /quiet", installation.Folder()).exitCode);

  // The script is left running; the files come back and setup runs again.
  ASSERT_EQ(exit_code::kDone, RunQuietly(program + " /quiet", installation.Folder()).exitCode);
  const std::string oldScript = FindScript(installation.Temp());
  ASSERT_TRUE(Exists(oldScript)) << "the script ended before the reinstall";
  CreateDirectoryA(installation.Folder().c_str(), nullptr);
  for (const auto& file : files) WriteFileBytes(installation / file.first, file.second);
  ASSERT_EQ(exit_code::kDone, RunQuietly(program + " /setup /quiet", installation.Folder()).exitCode);
  ASSERT_TRUE(WaitUntilGone(oldScript, 60000)) << "the old script did not end";

  EXPECT_TRUE(Exists(installation.Program())) << "the old script removed the new program";
  EXPECT_FALSE(Exists(installation.ProgramAside())) << "the old program was left";
  EXPECT_EQ(program + " /quiet",
            ReadText(HKEY_LOCAL_MACHINE, kUninstallKey, "QuietUninstallString"));
  // And the new installation can be removed again.
  EXPECT_EQ(exit_code::kDone,
            RunQuietly(program + " /quiet", installation.Folder(), installation.Temp()).exitCode);
  EXPECT_FALSE(Exists(installation.Folder()));
  EXPECT_EQ(registry, ExportAll());
}

// Setup registers nothing an uninstall could not take away again: without
// a list it can read, it refuses before it writes anything, /quiet with the
// unreadable list's exit code, /s with a message naming the list.
TEST_F(SetupJobs, SetupWithoutAListItCanReadRefusesBeforeItWritesAnything) {
  struct Case {
    const char* name;
    void (*spoil)(const ProductInstallation& installation);
  } const cases[] = {
      {"no list", [](const ProductInstallation& i) { DeleteFileA((i / "Uninstall.lst").c_str()); }},
      {"a folder in its place",
       [](const ProductInstallation& i) {
         DeleteFileA((i / "Uninstall.lst").c_str());
         CreateDirectoryA((i / "Uninstall.lst").c_str(), nullptr);
       }},
      {"UTF-16 without its mark",
       [](const ProductInstallation& i) {
         WriteFileBytes(i / "Uninstall.lst", std::string("K\0e\0l\0v\0o\0x\0.\0e\0x\0e\0\r\0\n\0", 24));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string registry = ExportAll();
    const ProductInstallation installation("setup-no-list", "", true);
    c.spoil(installation);
    const std::vector<std::string> files = NamesBelow(installation.Folder());
    const QuietRun quiet =
        RunQuietly(Quoted(installation.Program()) + " /setup /quiet", installation.Folder());
    EXPECT_EQ(exit_code::kListUnreadable, quiet.exitCode);
    EXPECT_EQ(kNoWindow, quiet.windows);

    StartedProcess silent(Quoted(installation.Program()) + " /setup /s", installation.Folder());
    ASSERT_TRUE(silent.Started());
    const MessageBoxSeen box = CloseMessageBox(silent.Id(), 60000);
    const std::string format = ModuleString(installation / "kvxlng.dll", IDS_SETUP_WITHOUT_LIST);
    char text[2048];
    FormatOneString(text, sizeof(text), format.c_str(), format.c_str(),
                    (installation / "Uninstall.lst").c_str());
    EXPECT_EQ(text, box.text);
    EXPECT_EQ(0, silent.Finish(30000)) << "one box, and the job ended";
    EXPECT_EQ(files, NamesBelow(installation.Folder()));
    EXPECT_EQ(registry, ExportAll());
  }
}

// Runs `command` from `folder`, both named in UTF-16 as an installer with a
// Unicode path would: the exit code, or -1 when it did not end in time.
int RunByWideName(const std::wstring& command, const std::wstring& folder) {
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  std::wstring line = command;
  if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                      &startup, &process))
    return -2;
  DWORD code = static_cast<DWORD>(-1);
  if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0)
    GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}

// An installation folder whose name the code page cannot spell (Thai letters
// under code page 1252) is registered, and removed again, by its short name,
// which the program's ANSI functions can take: nothing shows question marks,
// and the stored command uninstalls. Run by its long name, as an installer
// starts it, and uninstalled both ways.
TEST_F(SetupJobs, AFolderTheCodePageCannotSpellIsWorkedThroughItsShortName) {
  for (const bool storedCommand : {true, false}) {
    SCOPED_TRACE(storedCommand ? "uninstalled by the stored command" : "uninstalled by its long name");
    const std::string registry = ExportAll();
    const ProductInstallation installation("setup-unspelled", "Kelvox", true);
    const std::wstring folder =
        Wide(installation.Folder()) + L" \u0E01\u0E02 \u00E9";
    ASSERT_TRUE(MoveFileW(Wide(installation.Folder()).c_str(), folder.c_str()));
    // What is left goes back under the name the scratch folder's removal,
    // which works by ANSI names, can reach.
    struct MoveBack {
      std::wstring from, to;
      ~MoveBack() { MoveFileW(from.c_str(), to.c_str()); }
    } moveBack{folder, Wide(installation.Folder())};
    wchar_t shortWide[MAX_PATH];
    ASSERT_NE(0u, GetShortPathNameW(folder.c_str(), shortWide, MAX_PATH));
    const std::string shortFolder = Ansi(shortWide);
    ASSERT_EQ(std::string::npos, shortFolder.find('?')) << shortFolder;
    const std::wstring program = folder + L"\\uninstall.exe";

    EXPECT_EQ(exit_code::kDone, RunByWideName(L"\"" + program + L"\" /setup /quiet", folder));
    EXPECT_EQ(shortFolder, ReadText(HKEY_LOCAL_MACHINE, kUninstallKey, "InstallLocation"));
    const std::string command = ReadText(HKEY_LOCAL_MACHINE, kUninstallKey, "QuietUninstallString");
    EXPECT_EQ(Quoted(shortFolder + "\\uninstall.exe") + " /quiet", command);
    EXPECT_EQ(shortFolder + "\\Kelvox.exe", ReadText(HKEY_LOCAL_MACHINE, kAppPathKey, ""));
    EXPECT_EQ(ModuleString(TestFolder() + "..\\kvxlng.dll", IDS_DISPLAY_NAME),
              ReadText(HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayName"))
        << "the language module beside the program was found";
    const RawValue size = ReadRaw(HKEY_LOCAL_MACHINE, kUninstallKey, "EstimatedSize");
    ASSERT_EQ(4u, size.bytes.size());
    EXPECT_NE(std::string(4, '\0'), size.bytes) << "the listed files were found and counted";

    if (storedCommand) {
      char system[MAX_PATH];
      GetSystemDirectoryA(system, sizeof(system));
      EXPECT_EQ(exit_code::kDone, RunQuietly(command, system, installation.Temp()).exitCode);
    } else {
      EXPECT_EQ(exit_code::kDone, RunByWideName(L"\"" + program + L"\" /quiet", folder));
      EXPECT_TRUE(WaitUntilGone(FindScript(installation.Temp()), 60000));
    }
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(folder.c_str()))
        << "the folder went with everything listed";
    EXPECT_EQ(registry, ExportAll());
  }
}

}  // namespace
