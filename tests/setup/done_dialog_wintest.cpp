// DONEDLG, the completion screen: how it ends, what it shows of the
// installation's folder and the environment, and that its Run button starts exactly the
// installed program, quoted, even with a planted C:\...\Program.exe.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "common/import_hook.h"
#include "setup/setup_test_support.h"

using namespace setup_testing;

namespace {

// A bold font for the thanks line, deleted at the end.
class BoldFont {
 public:
  BoldFont()
      : font_(CreateFontA(-12, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, ANSI_CHARSET, 0, 0, 0, 0,
                          "MS Sans Serif")) {}
  ~BoldFont() { DeleteObject(font_); }
  BoldFont(const BoldFont&) = delete;
  BoldFont& operator=(const BoldFont&) = delete;
  HFONT Get() const { return font_; }

 private:
  HFONT font_;
};

std::string ItemText(HWND dialog, int id) {
  char text[1024] = "";
  GetDlgItemTextA(dialog, id, text, sizeof(text));
  return text;
}

// The file's bytes once it exists and can be read, or "" after `timeoutMs`.
std::string WaitForFile(const std::string& path, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  do {
    // The program writing it keeps others out until it is done.
    const std::string bytes = ReadFileBytes(path);
    if (!bytes.empty()) return bytes;
    Sleep(50);
  } while (GetTickCount() - start < timeoutMs);
  return std::string();
}

// Every process this program's code starts through CreateProcessA while a
// ProcessRecorder lives, held so that a test can wait for each one's end.
std::vector<HANDLE>* g_startedProcesses = nullptr;
decltype(&CreateProcessA) g_realCreateProcess = nullptr;

BOOL WINAPI RecordingCreateProcess(LPCSTR application, LPSTR commandLine,
                                   LPSECURITY_ATTRIBUTES processAttributes,
                                   LPSECURITY_ATTRIBUTES threadAttributes, BOOL inherit,
                                   DWORD flags, LPVOID environment, LPCSTR folder,
                                   LPSTARTUPINFOA startup, LPPROCESS_INFORMATION info) {
  const BOOL started = g_realCreateProcess(application, commandLine, processAttributes,
                                           threadAttributes, inherit, flags, environment, folder,
                                           startup, info);
  HANDLE copy = nullptr;
  if (started && DuplicateHandle(GetCurrentProcess(), info->hProcess, GetCurrentProcess(), &copy,
                                 SYNCHRONIZE, FALSE, 0)) {
    g_startedProcesses->push_back(copy);
  }
  return started;
}

class ProcessRecorder {
 public:
  ProcessRecorder() : hook_("CreateProcessA", reinterpret_cast<void*>(RecordingCreateProcess)) {
    g_realCreateProcess = reinterpret_cast<decltype(&CreateProcessA)>(hook_.Original());
    g_startedProcesses = &started_;
  }
  ~ProcessRecorder() {
    g_startedProcesses = nullptr;
    for (HANDLE process : started_) CloseHandle(process);
  }
  ProcessRecorder(const ProcessRecorder&) = delete;
  ProcessRecorder& operator=(const ProcessRecorder&) = delete;
  bool Ready() const { return hook_.Ready(); }
  size_t Count() const { return started_.size(); }
  // True when every recorded process has ended within `timeoutMs`.
  bool WaitForAll(DWORD timeoutMs) const {
    const DWORD start = GetTickCount();
    for (HANDLE process : started_) {
      const DWORD spent = GetTickCount() - start;
      if (WaitForSingleObject(process, spent < timeoutMs ? timeoutMs - spent : 0) != WAIT_OBJECT_0)
        return false;
    }
    return true;
  }

 private:
  testing_support::ImportHook hook_;
  std::vector<HANDLE> started_;
};

class DoneDialog : public DialogTest {};

TEST_F(DoneDialog, EveryWayOutEndsWithOne) {
  struct Case {
    const char* name;
    bool silent;
    DialogScript script;
  };
  const Case cases[] = {
      {"silent", true, {}},
      {"Finish", false, {Click(IDOK)}},
      {"Esc", false, {PressKey(VK_ESCAPE)}},
      {"close box", false, {CloseBox()}},
  };
  const std::string system = system_.Export();
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const DialogRun run = RunDialog(SetupDialogKind::Done, {row.script}, row.silent, nullptr,
                                    nullptr, 10000);
    ASSERT_TRUE(run.driven);
    EXPECT_FALSE(run.timedOut) << "ended by the dialog, not by the watchdog";
    EXPECT_EQ(1, run.result);
    EXPECT_EQ(row.silent ? 0 : 1, run.steps) << "the silent dialog needs no input";
  }
  EXPECT_EQ(0u, UserRootCounts().subkeys);
  EXPECT_EQ(system, system_.Export());
  EXPECT_TRUE(help_.Calls().empty());
}

TEST_F(DoneDialog, ShowsTheInstallationFolderAsItIsWithTheEnvironmentsIconAndFont) {
  ScratchFolder scratch("done-folder");
  const std::string blanks = scratch / "Caf\xE9 Fa\xE7" "ade  two blanks";
  ASSERT_TRUE(CreateDirectoryA(blanks.c_str(), nullptr));
  const std::string deep = blanks + "\\" + std::string(150, 'd');
  ASSERT_TRUE(CreateDirectoryA(deep.c_str(), nullptr));
  // A drive root is no place the jobs take: it never gets here.
  const std::string cases[] = {scratch.Path(), blanks, deep};
  const HICON icon = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_INFORMATION));
  const BoldFont bold;
  char current[MAX_PATH] = "";
  ASSERT_NE(0u, GetCurrentDirectoryA(sizeof(current), current));
  for (const std::string& folder : cases) {
    SCOPED_TRACE(folder);
    std::string shown;
    HICON windowIcon = nullptr;
    HFONT thanksFont = nullptr;
    const DialogRun run = RunDialog(
        SetupDialogKind::Done,
        {{Inspect([&](HWND dialog) {
            shown = ItemText(dialog, IDC_DONE_FOLDER);
            windowIcon = reinterpret_cast<HICON>(SendMessageA(dialog, WM_GETICON, ICON_BIG, 0));
            thanksFont =
                reinterpret_cast<HFONT>(SendDlgItemMessageA(dialog, IDC_DONE_THANKS, WM_GETFONT, 0, 0));
          }),
          Click(IDOK)}},
        false, icon, bold.Get(), 20000, PlaceAt(folder + "\\uninstall.exe"));
    ASSERT_TRUE(run.driven);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(1, run.result);
    EXPECT_EQ(folder, shown);
    EXPECT_EQ(icon, windowIcon);
    EXPECT_EQ(bold.Get(), thanksFont);
  }
  char after[MAX_PATH] = "";
  ASSERT_NE(0u, GetCurrentDirectoryA(sizeof(after), after));
  EXPECT_STREQ(current, after) << "the dialog leaves the current folder as it found it";
}

TEST_F(DoneDialog, RunStartsTheInstalledProgramQuotedNeverAPlantedOne) {
  ScratchFolder scratch("done-run");
  const std::string installed = scratch / "Program Files\\Kelvox";
  ASSERT_TRUE(CreateDirectoryA((scratch / "Program Files").c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryA(installed.c_str(), nullptr));
  const std::string marker = TestFolder() + "kvxmarker.exe";
  const std::string program = installed + "\\Kelvox.exe";
  const std::string planted = scratch / "Program.exe";
  ASSERT_TRUE(CopyFileA(marker.c_str(), program.c_str(), FALSE));
  ASSERT_TRUE(CopyFileA(marker.c_str(), planted.c_str(), FALSE));

  std::string commandLines[2];
  const ProcessRecorder started;
  ASSERT_TRUE(started.Ready());
  const auto awaitRun = [&](std::string* line) {
    return Inspect([line, program](HWND) {
      *line = WaitForFile(program + ".ran", 10000);
      DeleteFileA((program + ".ran").c_str());
    });
  };
  const DialogRun run = RunDialog(
      SetupDialogKind::Done,
      {{Click(IDC_DONE_RUN), awaitRun(&commandLines[0]), Click(IDC_DONE_RUN),
        awaitRun(&commandLines[1]), Click(IDOK)}},
      false, nullptr, nullptr, 40000, PlaceAt(installed + "\\uninstall.exe"));
  ASSERT_TRUE(run.driven);
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(1, run.result);
  for (const std::string& line : commandLines) {
    EXPECT_EQ("\"" + program + "\"", line) << "each press starts the program, quoted";
  }
  // Every process the presses started has ended: a planted program among
  // them would have left its file by now.
  EXPECT_EQ(2u, started.Count()) << "each press starts one program";
  ASSERT_TRUE(started.WaitForAll(30000)) << "a program the presses started still runs";
  EXPECT_FALSE(Exists(planted + ".ran"));
  // The copies are not in use any more when the scratch folder goes.
  for (int tries = 0; tries < 100 && !DeleteFileA(program.c_str()); ++tries) Sleep(50);
}

}  // namespace
