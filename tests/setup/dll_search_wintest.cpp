// DLLs planted beside the real program, or in the folder it is started
// from, never run inside it: the program loads what it loads from the
// system folder. Each planted DLL is a marker that writes a file when it is
// loaded (kvxmarkerdll.dll under a system DLL's name).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "support/exit_codes.h"
#include "common/quiet_run.h"
#include "setup/setup_program_support.h"

using namespace setup_program_testing;

namespace {

class DllSearch : public SetupProgramFixture {};

// DLLs loaded after the program has started, by itself (riched32) or by
// the system DLLs it calls (themes, the rich edit control, COM, the shell):
// each is asked for natively first, so that a copy found by a search that
// reaches the program's folder or the current folder would be taken, as
// Windows takes a DLL that is not one of its known DLLs.
const char* const kLoadedLater[] = {"riched32", "riched20", "msftedit", "usp10",
                                    "uxtheme",  "comctl32", "oleaut32", "dwmapi", "propsys"};
// The program's imports, known DLLs on every Windows (the loader takes them
// and what they import from the system folder whatever the order), with
// what Wine's own copies of them import. Wine has no known DLLs: it looks
// for these in the program's folder before the program's first line runs,
// so they are planted in Wine's default order only. (shcore, which Wine's
// shlwapi imports, is left out: Wine takes a copy from the program's folder
// in its default order; Windows 10 and 11 list it among their known DLLs.)
const char* const kTakenAtStart[] = {"kernel32", "user32",  "gdi32",  "advapi32", "shell32",
                                     "ole32",    "msvcrt",  "version", "imm32",   "win32u",
                                     "sechost",  "rpcrt4",  "combase", "shlwapi"};

TEST_F(DllSearch, PlantedDllsInTheProgramsAndTheCurrentFolderNeverLoad) {
  const ProductInstallation installation("dll-search", "", true);
  ScratchFolder current("dll-search-current");
  ScratchFolder marks("dll-search-marks");
  const std::string marker = TestFolder() + "kvxmarkerdll.dll";
  std::string overrides = "mscoree,mshtml=;winemenubuilder.exe=d";
  for (const char* name : kLoadedLater) overrides += std::string(";") + name + "=n,b";
  std::vector<std::string> names(std::begin(kLoadedLater), std::end(kLoadedLater));
  names.insert(names.end(), std::begin(kTakenAtStart), std::end(kTakenAtStart));
  for (const std::string& name : names) {
    for (const std::string& folder : {installation.Folder(), current.Path()}) {
      ASSERT_TRUE(CopyFileA(marker.c_str(), (folder + "\\" + name + ".dll").c_str(), FALSE))
          << name;
    }
  }
  // The marker itself works: loaded by its path under a name of no system
  // DLL, it leaves its mark.
  {
    ScopedEnvironment markDir("KVX_MARKER_DIR", marks.Path().c_str());
    const HMODULE probe = LoadLibraryA(marker.c_str());
    ASSERT_NE(nullptr, probe);
    FreeLibrary(probe);
    ASSERT_TRUE(Exists(marks / "kvxmarkerdll.dll.loaded"));
    DeleteFileA((marks / "kvxmarkerdll.dll.loaded").c_str());
  }

  const std::string registry = ExportAll();
  {
    ScopedEnvironment markDir("KVX_MARKER_DIR", marks.Path().c_str());
    ScopedEnvironment order("WINEDLLOVERRIDES", overrides.c_str());
    const std::string program = Quoted(installation.Program());
    // Setup with its dialogs (the rich edit control, themes), then the
    // quiet jobs, each started from the other folder.
    const QuietRun setup = RunQuietly(program + " /setup /quiet", current.Path());
    EXPECT_EQ(exit_code::kDone, setup.exitCode);
    StartedProcess dialog(program + " /setup", current.Path());
    ASSERT_TRUE(dialog.Started());
    HWND window = WaitForProcessWindow(dialog.Id(), "#32770", 60000);
    ASSERT_NE(nullptr, window) << "the setup dialog did not open";
    PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(0, dialog.Finish(30000));
    const QuietRun uninstall =
        RunQuietly(program + " /quiet", current.Path(), installation.Temp());
    EXPECT_EQ(exit_code::kDone, uninstall.exitCode);
  }
  EXPECT_EQ(std::vector<std::string>{}, NamesBelow(marks.Path())) << "planted DLLs ran";
  // The planted files are no part of the installation: they stay.
  for (const std::string& name : names) EXPECT_TRUE(Exists(installation / (name + ".dll")));
  EXPECT_EQ(registry, ExportAll());
}

}  // namespace
