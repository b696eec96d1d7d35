// What the dialog tests share: the system state that setup may change
// (SystemState: keys of HKEY_CLASSES_ROOT and HKEY_LOCAL_MACHINE, links in the
// profile folders, the new-file templates beside the program), captured,
// cleared for the test and put back afterwards; the stored options; and the
// fixture that runs the program's dialogs from the English language module.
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
#include "common/system_state.h"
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
constexpr int kIsoFlag = kIsoGroup;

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

// The system state of the dialog tests (SystemState); the product settings
// key is the dialogs' to change, so their exports leave it out.
class DialogSystemState : public SystemState {
 public:
  std::string Export() const {
    return SystemState::Export([](const SetupKey& key) { return key.root == HKEY_CURRENT_USER; });
  }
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
  DialogSystemState system_;
  ScratchUserRoot user_{"setup"};
  HelpViewerStandIn help_;
  bool coInitialized_ = false;
};

}  // namespace setup_testing
