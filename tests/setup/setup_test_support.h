// What the setup tests share: the system state that setup may change (keys of
// HKEY_CLASSES_ROOT and HKEY_LOCAL_MACHINE, links in the profile folders, the
// new-file templates beside the program), captured, cleared for the test and
// put back afterwards; the stored options; and the fixture that runs the
// program's dialogs from the English language module.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/dialog_driver_win.h"
#include "common/registry_helpers.h"
#include "common/setup_registry.h"
#include "common/wine_settings.h"
#include "common/wine_helpers.h"
#include "resources/resource_ids.h"
#include "setup/setup_dialogs.h"
#include "shell/setup_options.h"
#include "support/config.h"
#include "support/product.h"

namespace setup_testing {

using namespace testing_support;

const char kSettingsKey[] = KVX_SETTINGS_KEY;
const char kAppPathKey[] = KVX_APP_PATH_KEY;
const char kUninstallKey[] = KVX_UNINSTALL_KEY;
const char kApprovedKey[] = KVX_APPROVED_KEY;
const char kShellHandlerKey[] = "*\\shellex\\ContextMenuHandlers\\Kelvox";
const char kClassId[] = KVX_CLASS_ID_32;

// Every extension of the fourteen groups, with its group.
struct GroupExtension {
  int group;
  const char* extension;
};
const GroupExtension kGroupExtensions[] = {
    {0, ".kvx"},  {1, ".zip"},  {2, ".cab"},   {3, ".arj"},  {4, ".lzh"},  {4, ".lha"},
    {5, ".ace"},  {6, ".7z"},   {7, ".tar"},   {8, ".gz"},   {8, ".tgz"},  {9, ".uue"},
    {9, ".xxe"},  {9, ".uu"},   {10, ".bz2"},  {10, ".tbz2"}, {10, ".bz"}, {10, ".tbz"},
    {11, ".jar"}, {12, ".iso"}, {13, ".z"},    {13, ".taz"}};

// One stored option: its flag, its check box in SETUPDLG, and where it lives
// below the product settings key.
struct OptionValue {
  int flag;
  int box;
  const char* key;
  const char* value;
};
const OptionValue kOptionValues[] = {
    {0, IDC_ASSOC_KVX, "Setup\\.kvx", "Set"},
    {1, IDC_ASSOC_ZIP, "Setup\\.zip", "Set"},
    {2, IDC_ASSOC_CAB, "Setup\\.cab", "Set"},
    {3, IDC_ASSOC_ARJ, "Setup\\.arj", "Set"},
    {4, IDC_ASSOC_LZH, "Setup\\.lzh", "Set"},
    {5, IDC_ASSOC_ACE, "Setup\\.ace", "Set"},
    {6, IDC_ASSOC_7Z, "Setup\\.7z", "Set"},
    {7, IDC_ASSOC_TAR, "Setup\\.tar", "Set"},
    {8, IDC_ASSOC_GZ, "Setup\\.gz", "Set"},
    {9, IDC_ASSOC_UUE, "Setup\\.uue", "Set"},
    {10, IDC_ASSOC_BZ2, "Setup\\.bz2", "Set"},
    {11, IDC_ASSOC_JAR, "Setup\\.jar", "Set"},
    {12, IDC_ASSOC_ISO, "Setup\\.iso", "Set"},
    {13, IDC_ASSOC_Z, "Setup\\.z", "Set"},
    {setup_option::kDesktopLink, IDC_SHORTCUT_DESKTOP, "Setup\\Links", "Desktop"},
    {setup_option::kStartMenuLink, IDC_SHORTCUT_START_MENU, "Setup\\Links", "StartMenu"},
    {setup_option::kProgramGroup, IDC_PROGRAM_GROUP, "Setup\\Links", "Programs"},
    {setup_option::kShellIntegration, IDC_SHELL_INTEGRATION, "Setup", "ShellExt"},
    {setup_option::kCascadedMenu, IDC_CASCADED_MENU, "Setup", "CascadedMenu"},
    {setup_option::kMenuIcons, IDC_MENU_ICONS, "Setup", "MenuIcons"},
};
constexpr int kIsoFlag = 12;

// The eleven context menu items: box in CONTEXTITEMS, value under
// Setup\MenuItems, default.
struct MenuItemValue {
  int box;
  const char* value;
  DWORD defaultValue;
};
const MenuItemValue kMenuItemValues[] = {
    {IDC_ITEM_EXTRACT, "ExtrTo", 1},
    {IDC_ITEM_EXTRACT_HERE, "ExtrHere", 1},
    {IDC_ITEM_EXTRACT_TO_FOLDER, "Extr", 1},
    {IDC_ITEM_EXTRACT_EACH, "ExtrSep", 1},
    {IDC_ITEM_OPEN_SFX, "OpenSFX", 1},
    {IDC_ITEM_ADD, "AddTo", 1},
    {IDC_ITEM_ADD_TO_NAME, "AddArc", 1},
    {IDC_ITEM_COMPRESS_TO_NAME_EMAIL, "EmailArc", 1},
    {IDC_ITEM_COMPRESS_EMAIL, "EmailOpt", 1},
    {IDC_ITEM_TEST, "Test", 0},
    {IDC_ITEM_CONVERT, "Convert", 0},
};

inline std::string SettingsPath(const std::string& key) {
  return key.empty() ? std::string(kSettingsKey) : std::string(kSettingsKey) + "\\" + key;
}

// A value below the product settings key as "dword N", "missing", or its
// type and size when it is no 4-byte REG_DWORD.
inline std::string Stored(const std::string& key, const char* value) {
  const RawValue raw = ReadRaw(HKEY_CURRENT_USER, SettingsPath(key), value);
  if (!raw.present) return "missing";
  if (raw.type != REG_DWORD || raw.bytes.size() != 4) {
    return "type " + std::to_string(raw.type) + ", " + std::to_string(raw.bytes.size()) +
           " bytes";
  }
  DWORD number = 0;
  std::memcpy(&number, raw.bytes.data(), 4);
  return "dword " + std::to_string(number);
}

inline void StoreDword(const std::string& key, const char* value, DWORD number) {
  WriteRaw(HKEY_CURRENT_USER, SettingsPath(key), value, REG_DWORD,
           std::string(reinterpret_cast<const char*>(&number), sizeof(number)));
}

// The ticks of the twenty option boxes of SETUPDLG, "1" or "0" each: the
// fourteen extension groups, a blank, the six named options.
inline std::string Ticks(HWND dialog) {
  std::string ticks;
  for (const OptionValue& option : kOptionValues) {
    if (option.flag == setup_option::kDesktopLink) ticks += ' ';
    ticks += IsDlgButtonChecked(dialog, option.box) == BST_CHECKED ? '1' : '0';
  }
  return ticks;
}

// The same for the eleven boxes of CONTEXTITEMS.
inline std::string MenuTicks(HWND dialog) {
  std::string ticks;
  for (const MenuItemValue& item : kMenuItemValues) {
    ticks += IsDlgButtonChecked(dialog, item.box) == BST_CHECKED ? '1' : '0';
  }
  return ticks;
}

inline bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }

// Where setup puts links: the desktop link, the Start-menu link, and the
// program groups of the user and of all users.
struct LinkPlaces {
  std::string desktopLink = SpecialFolder(CSIDL_DESKTOPDIRECTORY) + "\\Kelvox.lnk";
  std::string startMenuLink = SpecialFolder(CSIDL_STARTMENU) + "\\Kelvox.lnk";
  std::string userGroup = SpecialFolder(CSIDL_PROGRAMS) + "\\Kelvox";
  std::string commonGroup = SpecialFolder(CSIDL_COMMON_PROGRAMS) + "\\Kelvox";
  std::vector<std::string> All() const { return {desktopLink, startMenuLink, userGroup, commonGroup}; }
};

inline std::vector<std::string> TemplateFiles() {
  return {TestFolder() + "kvxnew.dat", TestFolder() + "zipnew.dat"};
}

// A file or folder as the export shows it: missing, or its names and bytes.
inline std::string DescribePath(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return path + ": missing\n";
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return path + ": " + std::to_string(ReadFileBytes(path).size()) + " bytes\n";
  }
  std::string out = path + ": folder\n";
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((path + "\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return out;
  do {
    const std::string name = data.cFileName;
    if (name != "." && name != "..") out += DescribePath(path + "\\" + name);
  } while (FindNextFileA(find, &data));
  FindClose(find);
  return out;
}

// Everything setup may change, captured at construction and cleared, so that
// the test starts from a system that setup never touched; all of it is put
// back at the end.
class SetupSystemState {
 public:
  SetupSystemState() {
    for (const std::string& path : FilePaths()) {
      files_.push_back(std::make_unique<SavedPath>(path));
      Clear(path);
    }
  }
  ~SetupSystemState() { files_.clear(); }
  SetupSystemState(const SetupSystemState&) = delete;
  SetupSystemState& operator=(const SetupSystemState&) = delete;

  bool Valid() const {
    for (const auto& file : files_) {
      if (!file->Valid()) return false;
    }
    return true;
  }
  const LinkPlaces& Links() const { return links_; }

  // Every key and file of the state, to compare before and after.
  std::string Export() const {
    // The settings key is the dialogs' to change.
    std::string out = SavedSetupRegistry::Export(
        [](const SetupKey& key) { return key.root == HKEY_CURRENT_USER; });
    for (const std::string& path : FilePaths()) out += DescribePath(path);
    return out;
  }

 private:
  std::vector<std::string> FilePaths() const {
    std::vector<std::string> paths = links_.All();
    for (const std::string& file : TemplateFiles()) paths.push_back(file);
    return paths;
  }
  // Only the product's own names in the folders they belong to.
  static void Clear(const std::string& path) {
    const size_t cut = path.rfind('\\');
    if (cut == std::string::npos) return;
    const std::string name = path.substr(cut + 1);
    if (name == "Kelvox" || name == "Kelvox.lnk" || name == "kvxnew.dat" || name == "zipnew.dat") {
      RemoveTreeBelow(path.substr(0, cut), path);
    }
  }

  SavedSetupRegistry registry_;
  LinkPlaces links_;
  std::vector<std::unique_ptr<SavedPath>> files_;
};

// What a run of one of the setup dialogs left.
struct DialogRun {
  INT_PTR result = -1;
  bool driven = false;  // the driver was in place
  bool timedOut = false;
  int steps = 0;
  std::vector<std::string> titles;
  std::vector<std::string> helpReceivers;
  std::string groupFolder;
};

enum class SetupDialogKind { Setup, Done };

// Runs SETUPDLG or DONEDLG with `scripts` driving the dialogs that open, for
// the installation in `place` (the test program's own unless given).
inline DialogRun RunDialog(SetupDialogKind kind, std::vector<DialogScript> scripts,
                           bool silent = false, HICON icon = nullptr, HFONT boldFont = nullptr,
                           DWORD watchdogMs = 20000,
                           const InstallationPlace& place = OwnPlace()) {
  char groupFolder[config::kPathSize] = "";
  const SetupEnvironment environment = {silent, icon, boldFont, &place, groupFolder};
  DialogRun run;
  DialogDriver driver(std::move(scripts), watchdogMs);
  run.driven = driver.Ready();
  if (!run.driven) return run;
  run.result = kind == SetupDialogKind::Setup ? RunSetupDialog(environment)
                                              : RunDoneDialog(environment);
  run.timedOut = driver.TimedOut();
  run.steps = driver.StepsRun();
  run.titles = driver.Titles();
  run.helpReceivers = driver.HelpReceivers();
  run.groupFolder = groupFolder;
  return run;
}

inline DialogRun RunSetup(std::vector<DialogScript> scripts) {
  return RunDialog(SetupDialogKind::Setup, std::move(scripts));
}
inline DialogRun RunDone(std::vector<DialogScript> scripts) {
  return RunDialog(SetupDialogKind::Done, std::move(scripts));
}

// Loaded once, as the program does at start-up: the explanation in SETUPDLG
// is a RICHEDIT control.
inline bool RichEditLoaded() {
  static const HMODULE module = LoadLibraryA("riched32.dll");
  return module != nullptr;
}

// The fixture of the dialog tests: the English dialogs, a private
// HKEY_CURRENT_USER, the system state captured and cleared, a stand-in help
// viewer (so that no viewer is ever started) and no Wine menu builder (links
// saved in the profile folders would otherwise be copied to the host).
class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    coInitialized_ = true;
    ASSERT_TRUE(RichEditLoaded());
    ASSERT_TRUE(strings_.Loaded());
    ASSERT_TRUE(system_.Valid());
    ASSERT_TRUE(help_.Ready());
    ASSERT_TRUE(noMenuBuilder_.Ready());
  }
  void TearDown() override {
    if (coInitialized_) CoUninitialize();
  }

  // The product settings key as an export ("-" while it does not exist).
  static std::string Settings() { return testing_support::Export(HKEY_CURRENT_USER, kSettingsKey); }
  // Values and subkeys of the private HKEY_CURRENT_USER.
  static KeyCounts UserRootCounts() { return CountsOf(HKEY_CURRENT_USER, ""); }

  NoMenuBuilder noMenuBuilder_;
  EnglishStrings strings_;
  // Before the private HKEY_CURRENT_USER: the shell files its folder names
  // under HKEY_CURRENT_USER when asked for them the first time.
  SetupSystemState system_;
  ScratchUserRoot user_{"setup"};
  HelpViewerStandIn help_;
  bool coInitialized_ = false;
};

}  // namespace setup_testing
