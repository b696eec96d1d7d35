// CONTEXTITEMS, opened from SETUPDLG with its button: the eleven context menu
// items it shows and stores, on its own, whatever the setup dialog does next.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "setup/setup_test_support.h"

using namespace setup_testing;

namespace {

// Relative key of the eleven item values; the counts below open it through SettingsPath under
// HKEY_CURRENT_USER.
const char kMenuItemsKey[] = "Setup\\MenuItems";
// One character per entry of kMenuItemValues, in that order: the first nine items are ticked by
// default and the last two are not.
const char kDefaults[] = "11111111100";
// Titles in the order the dialogs appeared: SETUPDLG first, then CONTEXTITEMS on top of it.
const std::vector<std::string> kBothTitles = {"Kelvox setup", "Context menu items"};

// The stored items in the layout of MenuTicks(): "1"/"0" for a stored 1/0,
// "-" for a missing value, "?" for anything else.
std::string StoredItems() {
  // Each entry of kMenuItemValues adds exactly one character, so the result lines up with a
  // MenuTicks string and can be compared with it directly.
  std::string items;
  for (const MenuItemValue& item : kMenuItemValues) {
    const std::string stored = Stored(kMenuItemsKey, item.value);
    items += stored == "dword 1" ? '1' : stored == "dword 0" ? '0' : stored == "missing" ? '-' : '?';
  }
  return items;
}

// The step copies the ticks as they stand at that point of the script, so the string it points to
// must live until the run ends.
DialogStep RecordMenuTicks(std::string* ticks) {
  return Inspect([ticks](HWND dialog) { *ticks = MenuTicks(dialog); });
}

// SETUPDLG opens CONTEXTITEMS, which gets `items`; then SETUPDLG is cancelled.
DialogRun RunItems(DialogScript items) {
  // The first script drives SETUPDLG: the click opens CONTEXTITEMS, and the cancel ends SETUPDLG
  // afterwards. The second script, `items`, drives CONTEXTITEMS.
  return RunSetup({{ClickOpening(IDC_CONTEXT_ITEMS), Command(IDCANCEL)}, items});
}

class ContextItems : public DialogTest {};

TEST_F(ContextItems, OkStoresTheElevenItemsWhichOutliveTheSetupCancel) {
  struct Case {
    const char* name;
    std::vector<int> clicks;
    const char* stored;
  };
  // Each click toggles one box from the defaults. Clicking all eleven flips "11111111100" into
  // "00000000011".
  const Case cases[] = {
      {"as offered", {}, kDefaults},
      {"first cleared, test ticked", {IDC_ITEM_EXTRACT, IDC_ITEM_TEST}, "01111111110"},
      {"every box changed",
       {IDC_ITEM_EXTRACT, IDC_ITEM_EXTRACT_HERE, IDC_ITEM_EXTRACT_TO_FOLDER, IDC_ITEM_EXTRACT_EACH,
        IDC_ITEM_OPEN_SFX, IDC_ITEM_ADD, IDC_ITEM_ADD_TO_NAME, IDC_ITEM_COMPRESS_TO_NAME_EMAIL,
        IDC_ITEM_COMPRESS_EMAIL, IDC_ITEM_TEST, IDC_ITEM_CONVERT},
       "00000000011"},
  };
  // Snapshot of the system side, compared after every row to show that the items dialog writes
  // only per-user values.
  const std::string system = system_.Export();
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    // Each row starts with no settings, so the dialog offers the defaults and the counts below see
    // only this row's writes.
    RawDeleteTree(HKEY_CURRENT_USER, kSettingsKey);
    std::string shown;
    std::string confirmed;
    // The ticks are recorded before the clicks (shown) and after them (confirmed), so both what
    // the dialog offers and what OK confirms are checked.
    DialogScript items = {RecordMenuTicks(&shown)};
    for (int id : row.clicks) items.push_back(Click(id));
    items.push_back(RecordMenuTicks(&confirmed));
    items.push_back(Click(IDOK));
    const DialogRun run = RunItems(items);
    ASSERT_TRUE(run.driven);
    EXPECT_FALSE(run.timedOut);
    // The 0 comes from SETUPDLG, which ends by cancel, so the stored items prove that OK in
    // CONTEXTITEMS saves them without the setup dialog.
    EXPECT_EQ(0, run.result) << "the setup dialog was cancelled";
    EXPECT_EQ(kBothTitles, run.titles);
    EXPECT_EQ(kDefaults, shown);
    EXPECT_EQ(row.stored, confirmed);
    EXPECT_EQ(row.stored, StoredItems());
    // The items and nothing else: no setup option, no other key.
    EXPECT_EQ(11u, CountsOf(HKEY_CURRENT_USER, SettingsPath(kMenuItemsKey)).values);
    // Setup holds only the MenuItems subkey and no value of its own.
    EXPECT_EQ(1u, CountsOf(HKEY_CURRENT_USER, SettingsPath("Setup")).subkeys);
    EXPECT_EQ(0u, CountsOf(HKEY_CURRENT_USER, SettingsPath("Setup")).values);
    EXPECT_EQ(1u, CountsOf(HKEY_CURRENT_USER, kSettingsKey).subkeys);
    EXPECT_EQ(system, system_.Export());
  }
}

TEST_F(ContextItems, EveryWayOutButOkStoresNothing) {
  struct Case {
    const char* name;
    DialogStep end;
  };
  const Case cases[] = {
      {"Cancel button", Click(IDCANCEL)},
      {"Esc", PressKey(VK_ESCAPE)},
      {"close box", CloseBox()},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    std::string changed;
    // Clearing the first item and ticking the last turns "11111111100" into "01111111101".
    const DialogRun run = RunItems(
        {Click(IDC_ITEM_EXTRACT), Click(IDC_ITEM_CONVERT), RecordMenuTicks(&changed), row.end});
    ASSERT_TRUE(run.driven);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(0, run.result);
    EXPECT_EQ(kBothTitles, run.titles) << "both dialogs came and went";
    EXPECT_EQ("01111111101", changed);
    const KeyCounts user = UserRootCounts();
    EXPECT_EQ(0u, user.subkeys) << "nothing under HKEY_CURRENT_USER";
    EXPECT_EQ(0u, user.values);
  }
}

TEST_F(ContextItems, AnyStoredNumberButZeroShowsTickedAndComesBackAsOne) {
  struct Case {
    const char* name;
    DWORD stored[11];
    const char* shown;
  };
  // A nonzero value ticks its item and 0 clears it, whatever the item's default. The 5 and
  // 0xFFFFFFFF sit on the two items that are off by default.
  const Case cases[] = {
      {"5 and all-ones for the items off by default",
       {1, 1, 1, 1, 1, 1, 1, 1, 1, 5, 0xFFFFFFFFu},
       "11111111111"},
      {"0 for the items on by default, 2 elsewhere",
       {0, 2, 0, 2, 0, 2, 0, 2, 0, 2, 0},
       "01010101010"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    RawDeleteTree(HKEY_CURRENT_USER, kSettingsKey);
    // Writes the values in kMenuItemValues order, so row.stored[i] belongs to the ith character of
    // the shown ticks.
    for (size_t i = 0; i < 11; ++i) StoreDword(kMenuItemsKey, kMenuItemValues[i].value, row.stored[i]);
    std::string shown;
    const DialogRun run = RunItems({RecordMenuTicks(&shown), Click(IDOK)});
    ASSERT_TRUE(run.driven);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(row.shown, shown);
    // OK writes the shown ticks back, so 5, 2 and 0xFFFFFFFF all come back as dword 1.
    EXPECT_EQ(row.shown, StoredItems()) << "stored back as 0 or 1";
  }
}

TEST_F(ContextItems, MissingItemsShowTheirDefaults) {
  // Only some stored: the others show their own default.
  RawDeleteTree(HKEY_CURRENT_USER, kSettingsKey);
  // ExtrTo and Convert are the first and the last item, which is why the ticks differ from the
  // defaults at both ends.
  StoreDword(kMenuItemsKey, "ExtrTo", 0);
  StoreDword(kMenuItemsKey, "Convert", 1);
  std::string shown;
  const DialogRun run = RunItems({RecordMenuTicks(&shown), Click(IDCANCEL)});
  ASSERT_TRUE(run.driven);
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ("01111111101", shown);
  EXPECT_EQ("0---------1", StoredItems()) << "a Cancel stores nothing";
}

}  // namespace
