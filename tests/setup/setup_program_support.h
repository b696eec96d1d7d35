// What the tests of the real uninstall.exe /setup share: a scratch
// installation with the product files, running the program as an installer
// does, and a fixture that captures the system state setup and uninstall may
// touch (SystemState), clears it for the test and puts all back.
#pragma once

#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/installation.h"
#include "common/registry_helpers.h"
#include "common/setup_registry.h"
#include "common/system_state.h"
#include "common/wine_helpers.h"
#include "common/wine_settings.h"
#include "lang/message_section.h"
#include "resources/resource_ids.h"
#include "shell/shell_links.h"
#include "support/product.h"

namespace setup_program_testing {

using namespace testing_support;

const char kId32[] = KVX_CLASS_ID_32;
const char kId64[] = KVX_CLASS_ID_64;
const char kSettingsKey[] = KVX_SETTINGS_KEY;
const char kAppPathKey[] = KVX_APP_PATH_KEY;
const char kUninstallKey[] = KVX_UNINSTALL_KEY;
const char kApprovedKey[] = KVX_APPROVED_KEY;

const char* const kOwnHandlerPrefixes[] = {
    "Kelvox\\shellex\\ContextMenuHandlers\\", "Kelvox\\shellex\\PropertySheetHandlers\\",
    "Kelvox.ZIP\\shellex\\ContextMenuHandlers\\", "Kelvox.ZIP\\shellex\\PropertySheetHandlers\\",
    "exefile\\shellex\\PropertySheetHandlers\\"};

inline std::string UserGroup() { return LinkPlaces().userGroup; }
inline std::string CommonGroup() { return LinkPlaces().commonGroup; }

// The names below `folder` that were not in `before`.
inline std::vector<std::string> NewNames(const std::vector<std::string>& before,
                                         const std::string& folder) {
  std::vector<std::string> added;
  for (const std::string& name : NamesBelow(folder)) {
    if (std::find(before.begin(), before.end(), name) == before.end()) added.push_back(name);
  }
  return added;
}

// A REG_SZ text as Export shows its bytes: UTF-16, terminated.
inline std::string Hex(const std::string& ascii) {
  std::string out;
  char byte[8];
  for (char c : ascii + '\0') {
    std::snprintf(byte, sizeof(byte), "%02x00", static_cast<unsigned char>(c));
    out += byte;
  }
  return out;
}

// A language file entry: the program's own string as this code page shows
// it names the entry; backslashes and quotes are escaped.
inline std::string LanguageEntry(const std::string& program, UINT id,
                                 const std::string& translation) {
  const std::string own = ModuleString(program, id);
  char key[16];
  MakeKey(key, own.c_str(), nullptr, TextKind::String);
  std::string escaped;
  for (char c : translation) {
    if (c == '\\' || c == '"') escaped += '\\';
    escaped += c;
  }
  return std::string(key) + "=\"" + escaped + "\"\r\n";
}

// A scratch installation as an installer leaves it (the shared Installation
// with the real interpreter), with stand-ins for the product's files, the
// English language module when asked for, and Uninstall.lst naming them all.
class ProductInstallation : public Installation {
 public:
  ProductInstallation(const char* name, const std::string& below, bool englishModule)
      : Installation(name, true, "uninstall.exe", " temp", below) {
    CopyFileA((TestFolder() + "kvxmarker.exe").c_str(), (*this / KVX_MAIN_PROGRAM).c_str(), FALSE);
    CopyFileA((TestFolder() + "kvxmarker.exe").c_str(), (*this / KVX_SHELL_MODULE_32).c_str(),
              FALSE);
    WriteFileBytes(*this / KVX_HELP_LINK_TARGET, "help");
    WriteFileBytes(*this / KVX_MANUAL_FILE, "manual");
    WriteFileBytes(*this / KVX_LICENCE_FILE, "licence");
    WriteFileBytes(*this / KVX_PRICE_LIST_FILE, "<p>prices</p>");
    std::string list =
        KVX_MAIN_PROGRAM "\r\n" KVX_SHELL_MODULE_32 "\r\n" KVX_HELP_LINK_TARGET "\r\n" KVX_MANUAL_FILE
        "\r\n" KVX_LICENCE_FILE "\r\n" KVX_PRICE_LIST_FILE "\r\n" KVX_OWN_TEMPLATE_FILE
        "\r\n" KVX_ZIP_TEMPLATE_FILE "\r\n" KVX_LANGUAGE_FILE "\r\n";
    if (englishModule) {
      CopyFileA((TestFolder() + "..\\" KVX_LANGUAGE_MODULE).c_str(),
                (*this / KVX_LANGUAGE_MODULE).c_str(), FALSE);
      list += "kvxlng.dll\r\n";
    }
    WriteList(list + "uninstall.exe\r\nUninstall.lst\r\n");
  }
};

struct RunResult {
  int exitCode = -1;
  DWORD milliseconds = 0;
  std::string boxText;  // a message box that held the program up
};

// Runs the program from its folder, as an installer does; one that does not
// end in time is shown to have waited for a box, and is ended.
inline RunResult RunProgram(const Installation& installation, const std::string& arguments,
                            DWORD timeoutMs) {
  RunResult result;
  StartedProcess run(Quoted(installation.Program()) + arguments, installation.Folder());
  if (!run.Started()) {
    result.exitCode = -2;
    return result;
  }
  const DWORD start = GetTickCount();
  if (!run.Wait(timeoutMs)) {
    const MessageBoxSeen box = CloseMessageBox(run.Id(), 1000);
    result.boxText = box.shown ? box.caption + ": " + box.text : "(no box)";
  }
  result.milliseconds = GetTickCount() - start;
  result.exitCode = run.Finish(5000);
  return result;
}

// Visible folder windows with the given title, of any process.
struct FolderWindows {
  const char* title;
  std::vector<HWND> found;
};
inline BOOL CALLBACK MatchFolderWindow(HWND window, LPARAM parameter) {
  FolderWindows* search = reinterpret_cast<FolderWindows*>(parameter);
  char className[64] = "";
  GetClassNameA(window, className, sizeof(className));
  const bool folderClass = lstrcmpiA(className, "ExplorerWClass") == 0 ||
                           lstrcmpiA(className, "CabinetWClass") == 0 ||
                           lstrcmpiA(className, "ExploreWClass") == 0;
  if (folderClass && IsWindowVisible(window) && WindowText(window) == search->title) {
    search->found.push_back(window);
  }
  return TRUE;
}
inline std::vector<HWND> GroupWindows() {
  FolderWindows search = {KVX_GROUP_NAME, {}};
  EnumWindows(MatchFolderWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}
// Closes a folder window and waits for its process to end.
inline void CloseFolderWindow(HWND window) {
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, processId);
  PostMessageA(window, WM_CLOSE, 0, 0);
  if (process != nullptr) {
    WaitForSingleObject(process, 10000);
    CloseHandle(process);
  }
}

// Translations of the two link names (in this code page), and what the
// program groups hold after a silent setup with them.
struct LinkNameCase {
  const char* name;
  std::string help;
  std::string manual;
  std::vector<std::string> links;
};

class SetupProgramFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The links are read through the shell-link object.
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    // Start from nothing of ours: no record of earlier setups, no owners,
    // no links.
    system_ = std::make_unique<SystemState>();
    ASSERT_TRUE(system_->Valid());
    for (HWND window : GroupWindows()) windowsBefore_.push_back(window);
    ASSERT_TRUE(noMenuBuilder_.Ready());
  }
  void TearDown() override {
    for (HWND window : NewGroupWindows()) CloseFolderWindow(window);
    system_.reset();
    CoUninitialize();
  }

  // The group folder windows opened since the test began.
  std::vector<HWND> NewGroupWindows() const {
    std::vector<HWND> opened;
    for (HWND window : GroupWindows()) {
      if (std::find(windowsBefore_.begin(), windowsBefore_.end(), window) == windowsBefore_.end())
        opened.push_back(window);
    }
    return opened;
  }
  // The same, waited for: the folder window of a setup that just ended shows
  // up late (first under another title), later than the test's next step or
  // its TearDown would look, where it would stay open for good.
  std::vector<HWND> WaitForNewGroupWindows(DWORD milliseconds) const {
    std::vector<HWND> opened = NewGroupWindows();
    for (const DWORD start = GetTickCount(); opened.empty() && GetTickCount() - start < milliseconds;
         opened = NewGroupWindows())
      Sleep(50);
    return opened;
  }

  // Every key the two runs touch but those given back differently on
  // purpose: .arj (a key without default gets an empty one), the volume
  // extensions (they follow .kvx's previous class) and the shared handler
  // keys (kept, without value).
  static std::string ExportAll() {
    return SavedSetupRegistry::Export([](const SetupKey& key) {
      return key.path == ".arj" || (key.path.compare(0, 2, ".k") == 0 && key.path != ".kvx") ||
             IsSharedHandlerKey(key);
    });
  }

  static RunResult SilentSetup(const Installation& installation) {
    return RunProgram(installation, " /setup /s", 30000);
  }
  static void ExpectEndedByItself(const RunResult& run) {
    EXPECT_EQ(0, run.exitCode);
    EXPECT_EQ("", run.boxText) << "the program waited for a box";
    EXPECT_LT(run.milliseconds, 15000u) << "the dialogs did not end by themselves";
  }

  static void ExpectText(HKEY root, const std::string& key, const char* name,
                         const std::string& expected) {
    EXPECT_EQ(expected, ReadText(root, key, name)) << key << " [" << name << "]";
  }
  static void ExpectDword(const std::string& key, const char* name, DWORD expected) {
    const RawValue value = ReadRaw(HKEY_CURRENT_USER, std::string(kSettingsKey) + "\\" + key, name);
    SCOPED_TRACE(key + " [" + name + "]");
    ASSERT_TRUE(value.present);
    EXPECT_EQ(static_cast<DWORD>(REG_DWORD), value.type);
    ASSERT_EQ(4u, value.bytes.size());
    EXPECT_EQ(expected, *reinterpret_cast<const DWORD*>(value.bytes.data()));
  }
  static void ExpectLink(const std::string& link, const std::string& target,
                         const std::string& description) {
    SCOPED_TRACE(link);
    const shell_testing::LinkSeen seen = shell_testing::ReadLink(Wide(link));
    ASSERT_TRUE(seen.loaded);
    EXPECT_EQ(target, Ansi(seen.target));
    EXPECT_EQ(description, Ansi(seen.description));
  }

  // A silent setup with an uninstall.lng that translates the two link names;
  // everything it writes and makes is put back afterwards.
  static void SetupWithLinkNames(const LinkNameCase& c) {
    const SystemState system;
    ASSERT_TRUE(system.Valid());
    const std::string programs = system.Links().programs;
    const std::string commonPrograms = system.Links().commonPrograms;
    const std::vector<std::string> programsBefore = NamesBelow(programs);
    const std::vector<std::string> commonBefore = NamesBelow(commonPrograms);

    const ProductInstallation installation("setup-names", "", false);
    const std::string program = installation.Program();
    WriteFileBytes(installation / "uninstall.lng",
                   "***messages***\r\n" + LanguageEntry(program, IDS_HELP_LINK, c.help) +
                       LanguageEntry(program, IDS_MANUAL_LINK, c.manual));
    ExpectEndedByItself(SilentSetup(installation));

    std::vector<std::string> links = c.links;
    std::sort(links.begin(), links.end());
    for (const std::string& group : {UserGroup(), CommonGroup()}) {
      SCOPED_TRACE(group);
      EXPECT_EQ(links, NamesBelow(group));
    }
    // Nothing anywhere else in the program folders: no link beside the
    // group, no file holding a stream.
    std::vector<std::string> expectedNew = {KVX_GROUP_NAME};
    for (const std::string& link : links) expectedNew.push_back(KVX_GROUP_NAME "\\" + link);
    std::sort(expectedNew.begin(), expectedNew.end());
    EXPECT_EQ(expectedNew, NewNames(programsBefore, programs));
    EXPECT_EQ(expectedNew, NewNames(commonBefore, commonPrograms));
  }

  std::unique_ptr<SystemState> system_;
  std::vector<HWND> windowsBefore_;
  // Saved links would otherwise be copied into the host's menus.
  NoMenuBuilder noMenuBuilder_;
};

}  // namespace setup_program_testing
