// The real uninstall.exe /setup in a scratch installation: what a silent
// setup registers, that uninstall.exe /s gives all of it back, where links
// named by translations may land, and quoting for a folder with blanks.
#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/process_tree.h"
#include "setup/setup_program_support.h"

using namespace setup_program_testing;

namespace {

// The English language module's texts (kvxlng.dll beside the program).
const char kEnglishHelpLink[] = "Kelvox help";
const char kEnglishManualLink[] = "Console KVX manual";
const char kEnglishDescription[] = "Handles KVX, ZIP and other archive formats";

class SetupProgram : public SetupProgramFixture {};

TEST_F(SetupProgram, SilentSetupEndsByItselfAndRegistersEverything) {
  PlantPreviousOwners();
  const ProductInstallation installation("setup-silent", "", true);
  const std::string& folder = installation.Folder();
  {
    // In silent mode the group folder is not opened (that happens after the
    // completion dialog, which ends by itself). A folder window belongs to a
    // process the setup starts, which runs for as long as the window is open
    // (SetupWithDialogsOpensTheGroupFolderAtTheEnd sees it in the setup's
    // tree): once every process of the tree has ended, none was opened and
    // none can still appear.
    ProcessTree setup(Quoted(installation.Program()) + " /setup /s", folder);
    ASSERT_TRUE(setup.Started());
    const DWORD start = GetTickCount();
    ASSERT_TRUE(setup.WaitForAll(30000)) << "the setup, or a program it started, still runs";
    EXPECT_LT(GetTickCount() - start, 15000u) << "the dialogs did not end by themselves";
    EXPECT_EQ(0, setup.ExitCode());
    EXPECT_EQ(windowsBefore_.size(), GroupWindows().size()) << "a folder window was opened";
  }

  // The options as stored: the defaults, the ISO group never.
  for (int group = 0; group < static_cast<int>(ExtensionGroups().size()); ++group) {
    SCOPED_TRACE(ExtensionGroups()[group][0]);
    const std::string key = "Setup\\" + ExtensionGroups()[group][0];
    if (group == kIsoGroup) {
      EXPECT_FALSE(
          ReadRaw(HKEY_CURRENT_USER, std::string(kSettingsKey) + "\\" + key, "Set").present);
    } else {
      ExpectDword(key, "Set", 1);
    }
  }
  const struct {
    const char* key;
    const char* value;
    DWORD expected;
  } named[] = {{"Setup\\Links", "Desktop", 0},  {"Setup\\Links", "StartMenu", 0},
               {"Setup\\Links", "Programs", 1}, {"Setup", "ShellExt", 1},
               {"Setup", "CascadedMenu", 0},    {"Setup", "MenuIcons", 1}};
  for (const auto& row : named) ExpectDword(row.key, row.value, row.expected);

  // Every extension taken over, the previous owners recorded.
  for (int group = 0; group < static_cast<int>(ExtensionGroups().size()); ++group) {
    for (const std::string& extension : ExtensionGroups()[group]) {
      SCOPED_TRACE(extension);
      ExpectText(HKEY_CLASSES_ROOT, extension, "", group == 1 ? "Kelvox.ZIP" : "Kelvox");
      EXPECT_FALSE(ReadRaw(HKEY_CLASSES_ROOT, extension, "Content Type").present);
    }
  }
  for (int n = 0; n < 100; ++n) {
    SCOPED_TRACE(VolumeExtension(n));
    // The NT family takes thirty volume extensions.
    if (n < 30)
      ExpectText(HKEY_CLASSES_ROOT, VolumeExtension(n), "", "Kelvox");
    else
      EXPECT_FALSE(RawKeyExists(HKEY_CLASSES_ROOT, VolumeExtension(n)));
  }
  const struct {
    const char* extension;
    DWORD exist;
    const char* type;
    const char* content;
    const char* shellNew;
  } owners[] = {{".zip", 1, "OtherZip", "application/x-other-zip", "C:\\other\\empty.zip"},
                {".cab", 1, "CabFolder", "", ""},
                {".arj", 1, "", "application/x-arj", ""},
                {".kvx", 1, "OldKvx", "", "*"},
                {".ace", 0, "", "", ""},
                {".tbz", 0, "", "", ""}};
  for (const auto& owner : owners) {
    SCOPED_TRACE(owner.extension);
    const std::string key = std::string("Setup\\") + owner.extension;
    ExpectDword(key, "Exist", owner.exist);
    ExpectText(HKEY_CURRENT_USER, std::string(kSettingsKey) + "\\" + key, "Type", owner.type);
    ExpectText(HKEY_CURRENT_USER, std::string(kSettingsKey) + "\\" + key, "Content", owner.content);
    ExpectText(HKEY_CURRENT_USER, std::string(kSettingsKey) + "\\" + key, "ShellNew",
               owner.shellNew);
  }
  ExpectText(HKEY_CLASSES_ROOT, ".kvx\\ShellNew", "FileName", installation / "kvxnew.dat");
  ExpectText(HKEY_CLASSES_ROOT, ".zip\\ShellNew", "FileName", installation / "zipnew.dat");
  EXPECT_TRUE(Exists(installation / "kvxnew.dat"));
  EXPECT_TRUE(Exists(installation / "zipnew.dat"));

  // The file types, their commands quoted.
  const std::string command = Quoted(installation / "Kelvox.exe") + " \"%1\"";
  const struct {
    const char* name;
    const char* description;
    const char* iconIndex;
  } types[] = {{"Kelvox", "Kelvox archive", ",0"},
               {"Kelvox.ZIP", "Kelvox ZIP archive", ",0"},
               {"Kelvox.REV", "KVX recovery volume", ",1"}};
  for (const auto& type : types) {
    SCOPED_TRACE(type.name);
    ExpectText(HKEY_CLASSES_ROOT, type.name, "", type.description);
    ExpectText(HKEY_CLASSES_ROOT, std::string(type.name) + "\\shell\\open\\command", "", command);
    ExpectText(HKEY_CLASSES_ROOT, std::string(type.name) + "\\DefaultIcon", "",
               installation / "Kelvox.exe" + type.iconIndex);
  }
  ExpectText(HKEY_CLASSES_ROOT, ".rev", "", "Kelvox.REV");

  // The shell extension: the class of the module beside the program, its
  // handlers. Under WOW64 the 64-bit module comes last, without a class here
  // (no kvxext64.dll beside the program), and the shared keys name it.
  const char* handler = ThisPlatform() == Platform::Wow64 ? kId64 : kId32;
  const std::string classKey = std::string("CLSID\\") + kId32;
  ExpectText(HKEY_CLASSES_ROOT, classKey, "", "Kelvox");
  ExpectText(HKEY_CLASSES_ROOT, classKey + "\\InProcServer32", "", installation / "kvxext.dll");
  ExpectText(HKEY_CLASSES_ROOT, classKey + "\\InProcServer32", "ThreadingModel", "Apartment");
  EXPECT_FALSE(RawKeyExists(HKEY_CLASSES_ROOT, std::string("CLSID\\") + kId64));
  for (const char* prefix : kOwnHandlerPrefixes) {
    ExpectText(HKEY_CLASSES_ROOT, prefix + std::string(kId32), "", "");
  }
  for (const char* key : {"Kelvox\\shellex\\DropHandler", "Kelvox.ZIP\\shellex\\DropHandler"}) {
    ExpectText(HKEY_CLASSES_ROOT, key, "", handler);
  }
  for (const char* key : kSharedHandlerKeys) ExpectText(HKEY_CLASSES_ROOT, key, "", handler);
  ExpectText(HKEY_LOCAL_MACHINE, kApprovedKey, kId32, "Kelvox shell extension");

  // The application path (a path, read unquoted) and the uninstall entry.
  ExpectText(HKEY_LOCAL_MACHINE, kAppPathKey, "", installation / "Kelvox.exe");
  ExpectText(HKEY_LOCAL_MACHINE, kAppPathKey, "Path", folder);
  ExpectText(HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayName", "Kelvox archive manager");
  ExpectText(HKEY_LOCAL_MACHINE, kUninstallKey, "UninstallString", Quoted(installation.Program()));

  // The program groups with their three links; no desktop or Start-menu link.
  for (const std::string& group : {UserGroup(), CommonGroup()}) {
    SCOPED_TRACE(group);
    EXPECT_EQ((std::vector<std::string>{std::string(kEnglishManualLink) + ".lnk",
                                        std::string(kEnglishHelpLink) + ".lnk", "Kelvox.lnk"}),
              NamesBelow(group));
    ExpectLink(group + "\\Kelvox.lnk", installation / "Kelvox.exe", kEnglishDescription);
    ExpectLink(group + "\\" + kEnglishHelpLink + ".lnk", installation / "Kelvox.hlp",
               kEnglishDescription);
    ExpectLink(group + "\\" + kEnglishManualLink + ".lnk", installation / "Kvx.txt",
               kEnglishDescription);
  }
  EXPECT_FALSE(Exists(SpecialFolder(CSIDL_DESKTOPDIRECTORY) + "\\Kelvox.lnk"));
  EXPECT_FALSE(Exists(SpecialFolder(CSIDL_STARTMENU) + "\\Kelvox.lnk"));
}

TEST_F(SetupProgram, SilentUninstallGivesBackEverythingSilentSetupDid) {
  PlantPreviousOwners();
  const std::string before = ExportAll();
  const ProductInstallation installation("setup-undo", "", true);
  ExpectEndedByItself(SilentSetup(installation));
  // The setup really happened.
  ASSERT_EQ("Kelvox.ZIP", ReadText(HKEY_CLASSES_ROOT, ".zip", ""));
  ASSERT_TRUE(Exists(UserGroup() + "\\Kelvox.lnk"));
  ASSERT_NE(before, ExportAll());

  const RunResult uninstall = RunProgram(installation, " /s", 60000);
  EXPECT_EQ(0, uninstall.exitCode);
  EXPECT_EQ("", uninstall.boxText);
  ASSERT_TRUE(installation.WaitForScript());

  EXPECT_EQ(before, ExportAll());
  // Given back differently on purpose: the volume extensions setup took
  // follow .kvx's previous class (the others, never ours, stay absent), a
  // previous key without a default gets an empty one, and the shared handler
  // keys stay without their value.
  for (int n = 0; n < 100; ++n) {
    SCOPED_TRACE(VolumeExtension(n));
    EXPECT_EQ(n < 30 ? "[" + VolumeExtension(n) + "]\n\"\"=1:" + Hex("OldKvx") + "\n" : "-",
              Export(HKEY_CLASSES_ROOT, VolumeExtension(n)));
  }
  const RawValue arjDefault = ReadRaw(HKEY_CLASSES_ROOT, ".arj", "");
  EXPECT_TRUE(arjDefault.present);
  EXPECT_EQ(static_cast<DWORD>(REG_SZ), arjDefault.type);
  EXPECT_EQ(std::string(1, '\0'), arjDefault.bytes);
  ExpectText(HKEY_CLASSES_ROOT, ".arj", "Content Type", "application/x-arj");
  const KeyCounts arj = CountsOf(HKEY_CLASSES_ROOT, ".arj");
  EXPECT_EQ(0u, arj.subkeys);
  EXPECT_EQ(2u, arj.values);
  for (const char* key : kSharedHandlerKeys) {
    EXPECT_EQ("[" + std::string(key) + "]\n", Export(HKEY_CLASSES_ROOT, key));
  }
  for (const std::string& group : {UserGroup(), CommonGroup()}) {
    EXPECT_FALSE(Exists(group)) << group;
  }
  EXPECT_FALSE(Exists(installation.Folder())) << "the listed files and the folder are gone";
}

TEST_F(SetupProgram, TranslatedLinkNamesNeverLeaveTheGroupNorNameADevice) {
  const LinkNameCase cases[] = {
      {"names that climb out or name a stream", "..\\Startup\\Help", "Manual:evil", {"Kelvox.lnk"}},
      {"a device and a forbidden character: no link could be saved", "CON", "Help?",
       {"Kelvox.lnk"}},
      {"harmless names",
       "Kelvox Hilfe",
       "Handbuch",
       {"Handbuch.lnk", "Kelvox Hilfe.lnk", "Kelvox.lnk"}},
  };
  for (const LinkNameCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetupWithLinkNames(c);
    EXPECT_FALSE(Exists(SpecialFolder(CSIDL_PROGRAMS) + "\\Startup\\Help.lnk"));
    EXPECT_FALSE(Exists(SpecialFolder(CSIDL_COMMON_PROGRAMS) + "\\Startup\\Help.lnk"));
  }
}

TEST_F(SetupProgram, FolderWithBlanksIsQuotedInCommands) {
  const ProductInstallation installation("setup-blanks", "Program Files\\Kelvox", false);
  ASSERT_TRUE(Exists(installation.Program()));
  ExpectEndedByItself(SilentSetup(installation));
  const std::string command = Quoted(installation / "Kelvox.exe") + " \"%1\"";
  for (const char* type : {"Kelvox", "Kelvox.ZIP", "Kelvox.REV"}) {
    SCOPED_TRACE(type);
    ExpectText(HKEY_CLASSES_ROOT, std::string(type) + "\\shell\\open\\command", "", command);
  }
  ExpectText(HKEY_LOCAL_MACHINE, kUninstallKey, "UninstallString", Quoted(installation.Program()));
  ExpectText(HKEY_LOCAL_MACHINE, kAppPathKey, "", installation / "Kelvox.exe");
  // Without the language module: the program's own description.
  ExpectLink(UserGroup() + "\\Kelvox.lnk", installation / "Kelvox.exe",
             ModuleString(installation.Program(), IDS_LINK_DESCRIPTION));
}

// A text of a file's version resource (in its first translation), or "".
std::string VersionText(const std::string& file, const char* name) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(file.c_str(), &ignored);
  if (size == 0) return "";
  std::vector<char> data(size);
  if (!GetFileVersionInfoA(file.c_str(), 0, size, data.data())) return "";
  WORD* translation = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(data.data(), "\\VarFileInfo\\Translation",
                      reinterpret_cast<void**>(&translation), &length) ||
      length < 2 * sizeof(WORD)) {
    return "";
  }
  char path[128];
  wsprintfA(path, "\\StringFileInfo\\%04x%04x\\%s", translation[0], translation[1], name);
  char* text = nullptr;
  if (!VerQueryValueA(data.data(), path, reinterpret_cast<void**>(&text), &length)) return "";
  return text;
}

// The product version's numbers of a file's version resource: the high and
// low words of its first half (major, minor); {0, 0} without one.
std::pair<DWORD, DWORD> ProductVersionMajorMinor(const std::string& file) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(file.c_str(), &ignored);
  if (size == 0) return {0, 0};
  std::vector<char> data(size);
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (!GetFileVersionInfoA(file.c_str(), 0, size, data.data()) ||
      !VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&fixed), &length) ||
      length < sizeof(*fixed)) {
    return {0, 0};
  }
  return {HIWORD(fixed->dwProductVersionMS), LOWORD(fixed->dwProductVersionMS)};
}

// Bytes of the files Uninstall.lst names that exist, counted as the list
// of installed programs shows them: kilobytes, rounded up.
DWORD ListedKilobytes(const ProductInstallation& installation) {
  const std::string list = ReadFileBytes(installation / "Uninstall.lst");
  unsigned long long bytes = 0;
  size_t start = 0;
  for (size_t end; (end = list.find("\r\n", start)) != std::string::npos; start = end + 2) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    const std::string name = installation / list.substr(start, end - start);
    if (GetFileAttributesExA(name.c_str(), GetFileExInfoStandard, &data) &&
        !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      bytes += data.nFileSizeLow;
    }
  }
  return static_cast<DWORD>((bytes + 1023) / 1024);
}

TEST_F(SetupProgram, UninstallEntryServesTheProgramListAndPackageManagers) {
  const ProductInstallation installation("setup-entry", "Program Files\\Kelvox", false);
  const std::string dayBefore = LocalDateText();
  ExpectEndedByItself(SilentSetup(installation));
  const std::string dayAfter = LocalDateText();
  const std::string program = installation.Program();
  // What the list shows is what the program file says of itself.
  const std::string version = VersionText(program, "ProductVersion");
  ASSERT_FALSE(version.empty()) << "the program has no version resource";
  ExpectText(HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayVersion", version);
  ExpectText(HKEY_LOCAL_MACHINE, kUninstallKey, "Publisher", VersionText(program, "CompanyName"));
  const std::pair<DWORD, DWORD> numbers = ProductVersionMajorMinor(program);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&numbers.first), 4),
            ReadRaw(HKEY_LOCAL_MACHINE, kUninstallKey, "VersionMajor").bytes);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&numbers.second), 4),
            ReadRaw(HKEY_LOCAL_MACHINE, kUninstallKey, "VersionMinor").bytes);
  EXPECT_EQ("", InstallDateProblem(ReadRaw(HKEY_LOCAL_MACHINE, kUninstallKey, "InstallDate"),
                                   dayBefore, dayAfter));
  ExpectText(HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayIcon", installation / "Kelvox.exe,0");
  ExpectText(HKEY_LOCAL_MACHINE, kUninstallKey, "InstallLocation", installation.Folder());
  const RawValue size = ReadRaw(HKEY_LOCAL_MACHINE, kUninstallKey, "EstimatedSize");
  ASSERT_EQ(static_cast<DWORD>(REG_DWORD), size.type);
  const DWORD kilobytes = ListedKilobytes(installation);
  EXPECT_GT(kilobytes, 10u) << "the program file alone is larger";
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&kilobytes), 4), size.bytes);

  // Started as a package manager starts it: the stored command line as it
  // stands, from another folder. It must not ask anything.
  const std::string quiet = ReadText(HKEY_LOCAL_MACHINE, kUninstallKey, "QuietUninstallString");
  ASSERT_EQ(Quoted(program) + " /quiet", quiet);
  char system[MAX_PATH];
  GetSystemDirectoryA(system, sizeof(system));
  StartedProcess run(quiet, system);
  ASSERT_TRUE(run.Started());
  if (!run.Wait(60000)) {
    ADD_FAILURE() << "held up by a box: " << CloseMessageBox(run.Id(), 1000).text;
  }
  EXPECT_EQ(0, run.Finish(5000));
  ASSERT_TRUE(installation.WaitForScript());
  EXPECT_FALSE(Exists(installation.Folder()));
  EXPECT_FALSE(RawKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
}

// The shipped 32-bit program on 64-bit Windows: each entry where the
// program that needs it looks. A 64-bit Explorer, the Run dialog and
// ShellExecuteEx of 64-bit processes read the 64-bit view; the shared keys
// (Software\Classes but CLSID, the application path) are the same in both.
// The class keys and approvals are redirected: each module's in its
// shell's view, and only there. The uninstall entry is redirected too, and
// the installed-programs list reads both views: one entry, in the 32-bit view.
TEST_F(SetupProgram, UnderWow64EveryEntryIsWhereItsReaderLooks) {
  if (ThisPlatform() != Platform::Wow64) GTEST_SKIP() << "not under WOW64";
  const ProductInstallation installation("setup-wow64", "Program Files (x86)\\Kelvox", false);
  CopyFileA((TestFolder() + "kvxmarker.exe").c_str(), (installation / "kvxext64.dll").c_str(),
            FALSE);
  ExpectEndedByItself(SilentSetup(installation));

  const REGSAM k32 = KEY_WOW64_32KEY;
  const REGSAM k64 = KEY_WOW64_64KEY;
  const std::string id32 = std::string("CLSID\\") + kId32;
  const std::string id64 = std::string("CLSID\\") + kId64;
  const std::string command = Quoted(installation / "Kelvox.exe") + " \"%1\"";
  struct Entry {
    const char* what;
    HKEY root;
    std::string key;
    const char* name;
    std::string in32;  // as read in the 32-bit view
    std::string in64;  // as read in the 64-bit view
  };
  const Entry entries[] = {
      {"association", HKEY_CLASSES_ROOT, ".zip", "", "Kelvox.ZIP", "Kelvox.ZIP"},
      {"new-file template", HKEY_CLASSES_ROOT, ".kvx\\ShellNew", "FileName",
       installation / "kvxnew.dat", installation / "kvxnew.dat"},
      {"file type", HKEY_CLASSES_ROOT, "Kelvox\\shell\\open\\command", "", command, command},
      {"recovery volume", HKEY_CLASSES_ROOT, ".rev", "", "Kelvox.REV", "Kelvox.REV"},
      {"32-bit class", HKEY_CLASSES_ROOT, id32 + "\\InProcServer32", "",
       installation / "kvxext.dll", "<missing>"},
      {"64-bit class", HKEY_CLASSES_ROOT, id64 + "\\InProcServer32", "", "<missing>",
       installation / "kvxext64.dll"},
      {"32-bit approval", HKEY_LOCAL_MACHINE, kApprovedKey, kId32, "Kelvox shell extension",
       "<missing>"},
      {"64-bit approval", HKEY_LOCAL_MACHINE, kApprovedKey, kId64, "<missing>",
       "Kelvox shell extension"},
      {"context menu handler", HKEY_CLASSES_ROOT, kSharedHandlerKeys[0], "", kId64, kId64},
      {"drop handler", HKEY_CLASSES_ROOT, "Kelvox\\shellex\\DropHandler", "", kId64, kId64},
      {"32-bit property sheet on programs", HKEY_CLASSES_ROOT,
       std::string("exefile\\shellex\\PropertySheetHandlers\\") + kId32, "", "", ""},
      {"64-bit property sheet on programs", HKEY_CLASSES_ROOT,
       std::string("exefile\\shellex\\PropertySheetHandlers\\") + kId64, "", "", ""},
      {"application path", HKEY_LOCAL_MACHINE, kAppPathKey, "", installation / "Kelvox.exe",
       installation / "Kelvox.exe"},
      {"application folder", HKEY_LOCAL_MACHINE, kAppPathKey, "Path", installation.Folder(),
       installation.Folder()},
      {"uninstall entry", HKEY_LOCAL_MACHINE, kUninstallKey, "UninstallString",
       Quoted(installation.Program()), "<missing>"},
  };
  for (const Entry& entry : entries) {
    SCOPED_TRACE(entry.what);
    EXPECT_EQ(entry.in32, ReadText(entry.root, entry.key, entry.name, k32));
    EXPECT_EQ(entry.in64, ReadText(entry.root, entry.key, entry.name, k64));
  }

  // The uninstall gives all of it back, in both views.
  const RunResult uninstall = RunProgram(installation, " /s", 60000);
  EXPECT_EQ(0, uninstall.exitCode);
  ASSERT_TRUE(installation.WaitForScript());
  for (const Entry& entry : entries) {
    SCOPED_TRACE(entry.what);
    for (const REGSAM view : {k32, k64}) {
      const std::string left = ReadText(entry.root, entry.key, entry.name, view);
      EXPECT_EQ("<missing>", left) << (view == k32 ? "32-bit view" : "64-bit view");
    }
  }
}

TEST_F(SetupProgram, SetupWithDialogsOpensTheGroupFolderAtTheEnd) {
  // What the silent run must not do, seen happen: without /s the user's
  // group folder opens once the completion dialog is closed.
  const ProductInstallation installation("setup-dialogs", "", true);
  // A failed check below ends the program with the object: none is left running.
  ProcessTree run(Quoted(installation.Program()) + " /setup", installation.Folder());
  ASSERT_TRUE(run.Started());
  HWND setup = WaitForProcessWindow(run.Id(), "#32770", 30000);
  ASSERT_NE(nullptr, setup);
  PostMessageA(setup, WM_COMMAND, IDOK, 0);
  for (int i = 0; i < 300 && IsWindow(setup); ++i) Sleep(50);
  HWND done = WaitForProcessWindow(run.Id(), "#32770", 30000);
  ASSERT_NE(nullptr, done);
  // Both dialogs share a caption; the completion dialog lacks the options' button.
  EXPECT_EQ(nullptr, GetDlgItem(done, IDC_CONTEXT_ITEMS));
  PostMessageA(done, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(run.WaitForProgram(30000));
  EXPECT_EQ(0, run.ExitCode());

  const std::vector<HWND> opened = WaitForNewGroupWindows(30000);
  ASSERT_EQ(1u, opened.size());
  // The window's process is in the setup's tree and runs while the window is
  // open: so a tree that empties, as the silent setup's does, opened none.
  DWORD windowProcess = 0;
  GetWindowThreadProcessId(opened[0], &windowProcess);
  EXPECT_TRUE(run.Holds(windowProcess)) << "the folder window was opened outside the setup's tree";
  EXPECT_FALSE(run.WaitForAll(0));
  // Closed as a user would, not killed with the tree at the end: then the
  // tree empties by itself.
  CloseFolderWindow(opened[0]);
  EXPECT_TRUE(run.WaitForAll(30000));
}

}  // namespace
