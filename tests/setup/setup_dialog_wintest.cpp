// SETUPDLG driven in this process as a user would drive it: what it shows of
// the stored choices, how its boxes depend on each other, that every way out
// but OK leaves the system as it was, and what OK (or /s) stores and
// registers. Everything the dialog may change is captured and cleared first
// and put back afterwards (see DialogTest).
#include <gtest/gtest.h>
#include <windows.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "setup/setup_test_support.h"

using namespace setup_testing;

namespace {

// This is the only window title an interactive run may show; a second entry would mean another box
// opened.
const char kTitle[] = "Kelvox setup";
// These are the ticks offered with nothing stored and .iso unclaimed: every extension group, then
// the third, fourth and sixth of the flags after the blank.
const char kAsOffered[] = "11111111111111 001101";

// The box's tick in a Ticks() pattern.
char Tick(const std::string& pattern, int flag) {
  // Worked example: kDesktopLink reads pattern[kExtensionGroupCount + 1], just past the blank, and
  // each later flag reads one further on. Flags numbered between the two have no character of
  // their own.
  return flag < setup_option::kExtensionGroupCount
             ? pattern[flag]
             : pattern[setup_option::kExtensionGroupCount + 1 + flag - setup_option::kDesktopLink];
}

// Stores the choices of `pattern` (as Ticks() shows them), ISO too: a load
// reads its choice, only a save never writes it.
void StorePattern(const std::string& pattern) {
  for (const OptionValue& option : kOptionValues) {
    // StoreDword bypasses SaveSetupOptions, which leaves ISO out, so a stored ISO choice can be
    // put in place here.
    StoreDword(option.key, option.value, Tick(pattern, option.flag) == '1' ? 1 : 0);
  }
}

// Inspect steps that record what the dialog shows.
DialogStep RecordTicks(std::string* ticks) {
  // The lambda keeps only the pointer, so the caller's string must outlive the run. It is filled
  // when the step runs against the live dialog.
  return Inspect([ticks](HWND dialog) { *ticks = Ticks(dialog); });
}
DialogStep RecordDependents(std::string* enabled) {
  // Records whether the cascaded-menu and menu-icon boxes are enabled, as a pair such as "on/off".
  // Both follow the shell integration box.
  return Inspect([enabled](HWND dialog) {
    *enabled = std::string(Enabled(dialog, IDC_CASCADED_MENU) ? "on" : "off") + "/" +
               (Enabled(dialog, IDC_MENU_ICONS) ? "on" : "off");
  });
}

// Clears every ticked box the way a user can: the two boxes that depend on
// shell integration before shell integration itself disables them.
DialogStep ClearEveryBox() {
  // PostMessage only queues each click. So every tick is read before any click is handled, and the
  // clicks then run in the order posted, with shell integration's last.
  return Inspect([](HWND dialog) {
    for (const OptionValue& option : kOptionValues) {
      if (option.flag == setup_option::kShellIntegration) continue;
      if (IsDlgButtonChecked(dialog, option.box) == BST_CHECKED) {
        PostMessageA(GetDlgItem(dialog, option.box), BM_CLICK, 0, 0);
      }
    }
    if (IsDlgButtonChecked(dialog, IDC_SHELL_INTEGRATION) == BST_CHECKED) {
      PostMessageA(GetDlgItem(dialog, IDC_SHELL_INTEGRATION), BM_CLICK, 0, 0);
    }
  });
}

class SetupDialog : public DialogTest {};

TEST_F(SetupDialog, EveryWayOutButOkChangesNothing) {
  struct Case {
    const char* name;
    DialogStep end;
  };
  const Case cases[] = {
      {"Cancel (IDCANCEL)", Command(IDCANCEL)},
      {"Esc", PressKey(VK_ESCAPE)},
      {"close box", CloseBox()},
  };
  // One capture of everything the dialog may change; each way out must leave it identical.
  const std::string before = system_.Export();
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    std::string changed;
    // Boxes changed first: a way out must drop the changes too.
    const DialogRun run = RunSetup({{Click(IDC_ASSOC_ZIP), Click(IDC_SHORTCUT_DESKTOP),
                                     Click(IDC_SHELL_INTEGRATION), RecordTicks(&changed), row.end}});
    ASSERT_TRUE(run.driven);
    EXPECT_FALSE(run.timedOut);
    // 0 is the result of a run that ended without OK; the OK cases expect 1.
    EXPECT_EQ(0, run.result);
    EXPECT_EQ(std::vector<std::string>{kTitle}, run.titles);
    EXPECT_EQ("10111111111111 101001", changed);
    // The scratch HKEY_CURRENT_USER must still be empty: not even the settings key may exist
    // before OK.
    const KeyCounts user = UserRootCounts();
    EXPECT_EQ(0u, user.subkeys) << "nothing under HKEY_CURRENT_USER";
    EXPECT_EQ(0u, user.values);
    EXPECT_EQ(before, system_.Export());
    // Without OK, no group folder is handed back and no help is called.
    EXPECT_EQ("", run.groupFolder);
    EXPECT_TRUE(help_.Calls().empty());
  }
}

TEST_F(SetupDialog, OpensWithTheStoredChoicesAndTheWindowIcon) {
  struct Case {
    const char* name;
    const char* stored;  // null: nothing stored
    const char* isoOwner;  // null: no .iso key
    const char* shown;
    const char* dependents;
  };
  // The dependents follow the stored shell-integration tick, the fourth after the blank, so
  // "mixed" opens them disabled. Another program's .iso clears position 12, ISO's tick, even with
  // nothing stored. A stored 0 under our own class keeps it clear too.
  const Case cases[] = {
      {"nothing stored", nullptr, nullptr, kAsOffered, "on/on"},
      {"all stored off", "00000000000000 000000", nullptr, "00000000000000 000000", "off/off"},
      {"all stored on", "11111111111111 111111", nullptr, "11111111111111 111111", "on/on"},
      {"mixed", "10110011101010 100010", nullptr, "10110011101010 100010", "off/off"},
      {".iso claimed by another program", nullptr, "Windows.IsoFile", "11111111111101 001101",
       "on/on"},
      {".iso ours, stored off", "11111111111101 001101", "Kelvox", "11111111111101 001101",
       "on/on"},
  };
  // The system's application icon is handed to the dialog, which must show that same handle as its
  // big window icon; WM_GETICON reads it back.
  const HICON icon = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    RawDeleteTree(HKEY_CURRENT_USER, kSettingsKey);
    RawDeleteTree(HKEY_CLASSES_ROOT, ".iso");
    if (row.stored != nullptr) StorePattern(row.stored);
    if (row.isoOwner != nullptr) WriteRawString(HKEY_CLASSES_ROOT, ".iso", "", row.isoOwner);
    const std::string settings = Settings();
    std::string shown;
    std::string dependents;
    HICON windowIcon = nullptr;
    const DialogRun run = RunDialog(
        SetupDialogKind::Setup,
        {{RecordTicks(&shown), RecordDependents(&dependents), Inspect([&windowIcon](HWND dialog) {
            windowIcon = reinterpret_cast<HICON>(SendMessageA(dialog, WM_GETICON, ICON_BIG, 0));
          }),
          Command(IDCANCEL)}},
        false, icon);
    ASSERT_TRUE(run.driven);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(0, run.result);
    EXPECT_EQ(row.shown, shown);
    EXPECT_EQ(row.dependents, dependents);
    EXPECT_EQ(icon, windowIcon);
    // Opening and cancelling leaves the settings exactly as StorePattern wrote them.
    EXPECT_EQ(settings, Settings());
  }
}

TEST_F(SetupDialog, ShellIntegrationSwitchesItsTwoBoxesWhichKeepTheirTicks) {
  struct Case {
    const char* name;
    const char* stored;
    const char* first;   // ticks and dependents as opened
    const char* second;  // after one click on shell integration
  };
  // Each row shows the flags after the blank and the dependents' state. Clearing shell integration
  // disables both dependent boxes but keeps their ticks, as "001111" turning into "001011" shows.
  // Ticking it again enables them with the ticks they had.
  const Case cases[] = {
      {"on, both ticked", "11111111111111 001111", "001111 on/on", "001011 off/off"},
      {"on, neither ticked", "11111111111111 001100", "001100 on/on", "001000 off/off"},
      {"off, one ticked", "11111111111111 001010", "001010 off/off", "001110 on/on"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    RawDeleteTree(HKEY_CURRENT_USER, kSettingsKey);
    StorePattern(row.stored);
    std::string ticks[3];
    std::string dependents[3];
    // Three snapshots are taken: as opened, after one click, and after a second click.
    const DialogRun run = RunSetup(
        {{RecordTicks(&ticks[0]), RecordDependents(&dependents[0]), Click(IDC_SHELL_INTEGRATION),
          RecordTicks(&ticks[1]), RecordDependents(&dependents[1]), Click(IDC_SHELL_INTEGRATION),
          RecordTicks(&ticks[2]), RecordDependents(&dependents[2]), Command(IDCANCEL)}});
    ASSERT_TRUE(run.driven);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(0, run.result);
    // substr(15) keeps only the flags after the blank, since these clicks never touch the
    // extension groups.
    const auto named = [](const std::string& all) { return all.substr(15); };
    EXPECT_EQ(row.first, named(ticks[0]) + " " + dependents[0]);
    EXPECT_EQ(row.second, named(ticks[1]) + " " + dependents[1]);
    EXPECT_EQ(row.first, named(ticks[2]) + " " + dependents[2]) << "a second click undoes the first";
  }
}

TEST_F(SetupDialog, SelectAllTicksTheFourteenExtensionsAndNothingElse) {
  struct Case {
    const char* name;
    const char* stored;
  };
  const Case cases[] = {
      {"all off", "00000000000000 000000"},
      {"some ticked", "01010101010101 101010"},
      {"all ticked", "11111111111111 010101"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    RawDeleteTree(HKEY_CURRENT_USER, kSettingsKey);
    StorePattern(row.stored);
    const std::string settings = Settings();
    std::string before;
    std::string after;
    std::string twice;
    const DialogRun run = RunSetup({{RecordTicks(&before), Click(IDC_SELECT_ALL),
                                     RecordTicks(&after), Click(IDC_SELECT_ALL),
                                     RecordTicks(&twice), Command(IDCANCEL)}});
    ASSERT_TRUE(run.driven);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(0, run.result);
    // substr(14) keeps the blank and the flags after it, which select-all must leave as they were
    // stored.
    const std::string named = std::string(row.stored).substr(14);
    EXPECT_EQ(row.stored, before);
    EXPECT_EQ("11111111111111" + named, after);
    EXPECT_EQ("11111111111111" + named, twice) << "ticks, never toggles";
    EXPECT_EQ(settings, Settings()) << "and the Cancel after it stores nothing";
  }
}

// OK, by hand or by /s: each case from a system and settings key setup never
// touched.
struct OkCase {
  const char* name;
  // When true, the dialog runs as /s: no script, and no step is expected to run.
  bool silent;
  const char* stored;  // choices stored before; null: none
  // Box ids clicked in order before OK; interactive runs only.
  std::vector<int> clicks;
  // When true, ClearEveryBox runs after the clicks.
  bool clearAll;
  const char* expected;  // the choices confirmed, as Ticks() shows them
};

// gtest calls this to print a parameter, so a failure names its case instead of dumping the
// struct's bytes.
void PrintTo(const OkCase& row, std::ostream* out) { *out << row.name; }

class SetupDialogOk : public DialogTest, public ::testing::WithParamInterface<OkCase> {};

TEST_P(SetupDialogOk, StoresTheChoicesAndAppliesThem) {
  const OkCase& row = GetParam();
  SCOPED_TRACE(row.name);
  // The fixture starts from a system and settings key that setup never touched, so only rows with
  // stored choices write anything beforehand.
  if (row.stored != nullptr) StorePattern(row.stored);
  std::string confirmed;
  std::vector<DialogScript> scripts;
  // An interactive script clicks, optionally clears everything, records the ticks as confirmed,
  // and presses OK.
  if (!row.silent) {
    DialogScript script;
    for (int id : row.clicks) script.push_back(Click(id));
    if (row.clearAll) script.push_back(ClearEveryBox());
    script.push_back(RecordTicks(&confirmed));
    script.push_back(Click(IDOK));
    scripts.push_back(script);
  }
  const DialogRun run =
      RunDialog(SetupDialogKind::Setup, scripts, row.silent, nullptr, nullptr, 10000);
  ASSERT_TRUE(run.driven);
  EXPECT_FALSE(run.timedOut);
  // 1 means the dialog ended with OK, whether a click or /s confirmed it.
  ASSERT_EQ(1, run.result);
  const std::string expected = row.expected;
  if (row.silent) {
    EXPECT_EQ(0, run.steps) << "no input needed";
  } else {
    EXPECT_EQ(std::vector<std::string>{kTitle}, run.titles);
    EXPECT_EQ(expected, confirmed);
  }
  // Tick() maps flag numbers onto the confirmed pattern, past the blank for the non-extension
  // flags.
  const auto on = [&expected](int flag) { return Tick(expected, flag) == '1'; };

  // Stored: every choice as 0 or 1, but ISO's stays as it was.
  for (const OptionValue& option : kOptionValues) {
    SCOPED_TRACE(std::string(option.key) + " " + option.value);
    if (option.flag == kIsoFlag) {
      // StorePattern wrote ISO's tick as 0 or 1, so the tick's character spells the expected dword
      // text. With nothing stored, the value must still be missing.
      const std::string before =
          row.stored == nullptr ? "missing"
                                : std::string("dword ") + Tick(row.stored, kIsoFlag);
      EXPECT_EQ(before, Stored(option.key, option.value));
    } else {
      EXPECT_EQ(on(option.flag) ? "dword 1" : "dword 0", Stored(option.key, option.value));
    }
  }

  // Associations: exactly the extensions of the ticked groups.
  for (int group = 0; group < static_cast<int>(ExtensionGroups().size()); ++group) {
    for (const std::string& extension : ExtensionGroups()[group]) {
      SCOPED_TRACE(extension);
      // Group 1 is ZIP and gets the ZIP class; every other ticked group gets the plain Kelvox
      // class. An unticked group's extensions must have no key at all.
      if (on(group)) {
        EXPECT_EQ(group == 1 ? "Kelvox.ZIP" : "Kelvox", ReadText(HKEY_CLASSES_ROOT, extension, ""));
      } else {
        EXPECT_EQ("-", Export(HKEY_CLASSES_ROOT, extension));
      }
    }
  }
  // .k00 is checked separately and follows group 0's tick.
  EXPECT_EQ(on(0) ? "Kelvox" : "<missing>", ReadText(HKEY_CLASSES_ROOT, ".k00", ""));
  const bool shell = on(setup_option::kShellIntegration);
  // A ShellNew entry needs both shell integration and its group: .kvx goes with group 0 and .zip
  // with group 1.
  EXPECT_EQ(shell && on(0), RawKeyExists(HKEY_CLASSES_ROOT, ".kvx\\ShellNew"));
  EXPECT_EQ(shell && on(1), RawKeyExists(HKEY_CLASSES_ROOT, ".zip\\ShellNew"));

  // Always: the program's path, the uninstall entry and the file types.
  const std::string folder = TestFolder();
  char self[MAX_PATH] = "";
  // The dialog runs in this process, so the uninstall string must name this test executable,
  // quoted.
  GetModuleFileNameA(nullptr, self, sizeof(self));
  EXPECT_EQ(folder + "Kelvox.exe", ReadText(HKEY_LOCAL_MACHINE, kAppPathKey, ""));
  // TestFolder() ends in a separator; the Path value is the same folder without it.
  EXPECT_EQ(folder.substr(0, folder.size() - 1), ReadText(HKEY_LOCAL_MACHINE, kAppPathKey, "Path"));
  EXPECT_EQ("Kelvox archive manager", ReadText(HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayName"));
  EXPECT_EQ("\"" + std::string(self) + "\"",
            ReadText(HKEY_LOCAL_MACHINE, kUninstallKey, "UninstallString"));
  EXPECT_EQ("\"" + folder + "Kelvox.exe\" \"%1\"",
            ReadText(HKEY_CLASSES_ROOT, "Kelvox\\shell\\open\\command", ""));
  EXPECT_EQ("Kelvox.REV", ReadText(HKEY_CLASSES_ROOT, ".rev", ""));

  // Shell extension.
  // Under WOW64 the 64-bit module is registered last and names the shared keys.
  const char* handler = ThisPlatform() == Platform::Wow64 ? kSetupClassId64 : kClassId;
  EXPECT_EQ(shell ? handler : "<missing>", ReadText(HKEY_CLASSES_ROOT, kShellHandlerKey, ""));
  // The approval is checked under kClassId on every platform; only the handler's default value
  // differs under WOW64.
  EXPECT_EQ(shell, ReadRaw(HKEY_LOCAL_MACHINE, kApprovedKey, kClassId).present);

  // Links and the group folder handed back.
  const LinkPlaces& links = system_.Links();
  // The program-group tick decides the link in both group folders. The folder handed back is the
  // per-user one.
  const bool group = on(setup_option::kProgramGroup);
  EXPECT_EQ(on(setup_option::kDesktopLink), Exists(links.desktopLink));
  EXPECT_EQ(on(setup_option::kStartMenuLink), Exists(links.startMenuLink));
  EXPECT_EQ(group, Exists(links.userGroup + "\\Kelvox.lnk"));
  EXPECT_EQ(group, Exists(links.commonGroup + "\\Kelvox.lnk"));
  EXPECT_EQ(group ? links.userGroup : "", run.groupFolder);
  EXPECT_TRUE(help_.Calls().empty());
}

// Only letters and digits are kept because gtest accepts parameter names made of those and
// underscores; "as offered" becomes "asoffered".
std::string OkCaseName(const ::testing::TestParamInfo<OkCase>& info) {
  std::string name;
  for (const char* p = info.param.name; *p; ++p) {
    if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
  }
  return name;
}

// Worked example: "ZIP and ISO cleared, both links ticked" starts from kAsOffered, clears
// positions 1 and 12, and ticks the first two flags after the blank, giving "10111111111101
// 111101". The silent rows confirm the offered or stored choices without any click.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetupDialogOk,
    ::testing::Values(
        OkCase{"as offered", false, nullptr, {}, false, kAsOffered},
        OkCase{"every box cleared", false, nullptr, {}, true, "00000000000000 000000"},
        OkCase{"shell integration cleared", false, nullptr, {IDC_SHELL_INTEGRATION}, false,
               "11111111111111 001001"},
        OkCase{"ZIP and ISO cleared, both links ticked", false, nullptr,
               {IDC_ASSOC_ZIP, IDC_ASSOC_ISO, IDC_SHORTCUT_DESKTOP, IDC_SHORTCUT_START_MENU},
               false, "10111111111101 111101"},
        OkCase{"stored choices confirmed", false, "01111111111110 010110", {}, false,
               "01111111111110 010110"},
        OkCase{"silent with nothing stored", true, nullptr, {}, false, kAsOffered},
        OkCase{"silent with stored choices", true, "10011111111111 101011", {}, false,
               "10011111111111 101011"}),
    OkCaseName);

}  // namespace
