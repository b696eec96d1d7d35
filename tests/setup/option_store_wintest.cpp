// The setup options in the product settings key: what a load makes of stored,
// missing and odd values and of the owner of .iso, and exactly what a save
// writes. HKEY_CURRENT_USER is a private scratch key; HKCR\.iso is captured,
// cleared and put back.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <initializer_list>
#include <set>
#include <string>

#include "setup/option_store.h"
#include "setup/setup_test_support.h"

using namespace setup_testing;

namespace {

// Load() fills every byte of SetupOptions with this value before loading, so any flag Load leaves
// alone is recognisable afterwards.
const unsigned char kUntouched = 0x5A;

// Flags as Load leaves them with nothing stored and .iso unclaimed.
std::string DefaultFlags() { return "11111111111111 001101"; }

// The twenty loadable flags in the layout of Ticks(); "!" marks a reserved
// flag (14-19) that was changed.
std::string Flags(const SetupOptions& options) {
  std::string text;
  // The order of kOptionValues sets the character positions. The blank goes in just before the
  // desktop-link flag, so the extension groups come first and the other flags after it, as in
  // "11111111111111 001101".
  for (const OptionValue& option : kOptionValues) {
    if (option.flag == setup_option::kDesktopLink) text += ' ';
    // Any value other than 0 or 1 shows as '?'. A loadable flag that Load skipped, and so still
    // holds kUntouched, fails the comparison, and so does one copied raw from a stored value such
    // as 2.
    text += options.flags[option.flag] == 1 ? '1' : options.flags[option.flag] == 0 ? '0' : '?';
  }
  // Reserved flags are not in kOptionValues. Each one Load wrote appends a '!', so the text
  // outgrows the 21-character patterns and every comparison fails.
  for (int i = setup_option::kExtensionGroupCount; i < setup_option::kDesktopLink; ++i) {
    if (options.flags[i] != kUntouched) text += '!';
  }
  return text;
}

SetupOptions Load() {
  SetupOptions options;
  // The whole struct is filled, not only the flags, so nothing Load leaves alone can pass for a
  // real 0 or 1.
  std::memset(&options, kUntouched, sizeof(options));
  LoadSetupOptions(options);
  return options;
}

class OptionStore : public ::testing::Test {
 protected:
  // This runs after the members below are constructed. So iso_ has already captured HKCR\.iso when
  // it is deleted here, and each test starts with .iso unclaimed.
  void SetUp() override { RawDeleteTree(HKEY_CLASSES_ROOT, ".iso"); }
  static void ClearSettings() { RawDeleteTree(HKEY_CURRENT_USER, kSettingsKey); }
  // HKCR\.iso: missing (null), or present with this class ("" for none).
  static void SetIsoOwner(const char* owner) {
    RawDeleteTree(HKEY_CLASSES_ROOT, ".iso");
    if (owner != nullptr) WriteRawString(HKEY_CLASSES_ROOT, ".iso", "", owner);
  }

  ScratchUserRoot user_{"option-store"};
  SavedTree iso_{HKEY_CLASSES_ROOT, ".iso"};
};

TEST_F(OptionStore, NothingStoredGivesTheDefaultsAndIsoOnlyWhenNobodyElseHasIt) {
  struct Case {
    const char* name;
    const char* isoOwner;
    char iso;
  };
  // The owner test ignores case on our classes, so "kELVOX.zip" still counts as ours. "Kelvox.ISO"
  // is a different class and keeps ISO off, like any other program's class.
  const Case cases[] = {
      {"no .iso key", nullptr, '1'},
      {".iso key without a class", "", '1'},
      {".iso of another program", "Windows.IsoFile", '0'},
      {".iso of ours", "Kelvox", '1'},
      {".iso of ours, ZIP class in another case", "kELVOX.zip", '1'},
      {".iso of a class that only starts like ours", "Kelvox.ISO", '0'},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    ClearSettings();
    SetIsoOwner(row.isoOwner);
    std::string expected = DefaultFlags();
    // kIsoFlag indexes the pattern directly because ISO is one of the extension groups, which all
    // sit before the blank.
    expected[kIsoFlag] = row.iso;
    EXPECT_EQ(expected, Flags(Load())) << "flags 14-19 stay as they were";
    EXPECT_EQ("-", Export(HKEY_CURRENT_USER, kSettingsKey)) << "a load writes nothing";
    // Only when there was no .iso key can its absence be checked: reading the owner must not
    // create the key.
    if (row.isoOwner == nullptr) EXPECT_EQ("-", Export(HKEY_CLASSES_ROOT, ".iso"));
  }
}

TEST_F(OptionStore, IsoFollowsItsStoredChoiceOnlyWhileNobodyElseOwnsIt) {
  struct Case {
    const char* isoOwner;
    bool stored;
    DWORD set;
    char iso;
  };
  // Each row is owner, whether Set is stored, its value, and the expected tick. With no owner or
  // one of ours, the stored Set decides: 0 is off, anything else is on, and missing is on. With
  // another owner such as "isofile", ISO stays off whatever was stored.
  const Case cases[] = {
      {nullptr, false, 0, '1'},      {nullptr, true, 0, '0'},       {nullptr, true, 1, '1'},
      {nullptr, true, 2, '1'},       {"Kelvox", false, 0, '1'},     {"Kelvox", true, 0, '0'},
      {"Kelvox", true, 1, '1'},      {"Kelvox", true, 2, '1'},      {"Kelvox.ZIP", true, 0, '0'},
      {"Kelvox.ZIP", true, 7, '1'},  {"isofile", false, 0, '0'},    {"isofile", true, 1, '0'},
      {"isofile", true, 2, '0'},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(std::string("owner ") + (row.isoOwner ? row.isoOwner : "none") + ", Set " +
                 (row.stored ? std::to_string(row.set) : "missing"));
    ClearSettings();
    SetIsoOwner(row.isoOwner);
    if (row.stored) StoreDword("Setup\\.iso", "Set", row.set);
    EXPECT_EQ(row.iso, Flags(Load())[kIsoFlag]);
  }
}

TEST_F(OptionStore, EachStoredValueDecidesItsOwnFlag) {
  // Any number but 0 counts as on; each value moves its own flag only.
  const DWORD stored[] = {0, 1, 2, 0xFFFFFFFFu};
  for (size_t i = 0; i < sizeof(kOptionValues) / sizeof(kOptionValues[0]); ++i) {
    const OptionValue& option = kOptionValues[i];
    if (option.flag == kIsoFlag) continue;  // above, with its owner
    for (DWORD value : stored) {
      SCOPED_TRACE(std::string(option.key) + " " + option.value + " = " + std::to_string(value));
      ClearSettings();
      StoreDword(option.key, option.value, value);
      std::string expected = DefaultFlags();
      // Worked example: kOptionValues index 14 is the first flag after the blank, so it lands at
      // position 15, while indexes 0 to 13 map straight across.
      const size_t at = i < 14 ? i : i + 1;  // past the blank of the layout
      expected[at] = value != 0 ? '1' : '0';
      EXPECT_EQ(expected, Flags(Load()));
    }
  }
}

TEST_F(OptionStore, SaveWritesEachFlagAsDwordZeroOrOneAndNeverTheIsoChoice) {
  struct Case {
    const char* name;
    unsigned char value[26];
  };
  // "every other" alternates 0 and 1 by flag number. "all 2" shows that save writes 1 for any
  // nonzero flag, not the byte itself.
  Case cases[] = {{"all 1", {}}, {"all 0", {}}, {"all 2", {}}, {"every other", {}}};
  for (int i = 0; i < 26; ++i) {
    cases[0].value[i] = 1;
    cases[1].value[i] = 0;
    cases[2].value[i] = 2;
    cases[3].value[i] = static_cast<unsigned char>(i % 2);
  }
  // There are thirteen extension keys and Links. .iso has no key because a save leaves ISO's
  // choice out.
  const std::set<std::string> expectedKeys = {".kvx", ".zip", ".cab", ".arj", ".lzh",
                                              ".ace", ".7z",  ".tar", ".gz",  ".uue",
                                              ".bz2", ".jar", ".z",   "Links"};
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    ClearSettings();
    SetupOptions options;
    // Every flag is filled from the row, reserved ones included, so the counts below also show
    // that save writes nothing for them.
    std::memcpy(options.flags, row.value, sizeof(options.flags));
    SaveSetupOptions(options);
    for (const OptionValue& option : kOptionValues) {
      SCOPED_TRACE(std::string(option.key) + " " + option.value);
      if (option.flag == kIsoFlag) {
        EXPECT_FALSE(RawKeyExists(HKEY_CURRENT_USER, SettingsPath(option.key)));
        continue;
      }
      EXPECT_EQ(row.value[option.flag] != 0 ? "dword 1" : "dword 0",
                Stored(option.key, option.value));
    }
    // Nothing else: no key for the other extensions of a group, no extra value.
    std::set<std::string> keys;
    HKEY setup;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, SettingsPath("Setup").c_str(), 0,
                                           KEY_READ, &setup));
    for (const std::wstring& name : SubkeyNames(setup)) keys.insert(Ansi(name));
    RegCloseKey(setup);
    EXPECT_EQ(expectedKeys, keys);
    // The counts pin the layout: three values straight under Setup, three under Links, one under
    // an extension key such as .lzh, and none on the settings key itself.
    EXPECT_EQ(3u, CountsOf(HKEY_CURRENT_USER, SettingsPath("Setup")).values);
    EXPECT_EQ(3u, CountsOf(HKEY_CURRENT_USER, SettingsPath("Setup\\Links")).values);
    EXPECT_EQ(1u, CountsOf(HKEY_CURRENT_USER, SettingsPath("Setup\\.lzh")).values);
    EXPECT_EQ(0u, CountsOf(HKEY_CURRENT_USER, kSettingsKey).values);
  }
}

TEST_F(OptionStore, SaveLeavesAStoredIsoChoiceAlone) {
  const DWORD stored[] = {0, 1, 5};
  // Stored ISO values 0, 1 and 5 are paired with every flag set to 0 or to 1. The stored value
  // must come back unchanged, 5 included, so save neither rewrites nor normalises it.
  for (DWORD value : stored) {
    for (unsigned char flag : {0, 1}) {
      SCOPED_TRACE("stored " + std::to_string(value) + ", flag " + std::to_string(flag));
      ClearSettings();
      StoreDword("Setup\\.iso", "Set", value);
      SetupOptions options;
      std::memset(&options, flag, sizeof(options));
      SaveSetupOptions(options);
      EXPECT_EQ("dword " + std::to_string(value), Stored("Setup\\.iso", "Set"));
      EXPECT_EQ(1u, CountsOf(HKEY_CURRENT_USER, SettingsPath("Setup\\.iso")).values);
    }
  }
}

TEST_F(OptionStore, AnyNonZeroLoadsOnAndComesBackAsOne) {
  for (const OptionValue& option : kOptionValues) {
    if (option.flag == kIsoFlag) continue;
    for (DWORD value : {2u, 5u, 0x80000000u}) {
      SCOPED_TRACE(std::string(option.key) + " " + option.value + " = " + std::to_string(value));
      ClearSettings();
      StoreDword(option.key, option.value, value);
      // Load then save: even 0x80000000, the sign bit of a 32-bit value, loads as on and is
      // written back as 1.
      SaveSetupOptions(Load());
      EXPECT_EQ("dword 1", Stored(option.key, option.value));
    }
  }
}

TEST_F(OptionStore, SavedOptionsLoadBackTheSame) {
  const char* const patterns[] = {"00000000000000 000000", "11111111111111 111111",
                                  "10101010101010 101010", "01010101010101 010101"};
  for (const char* pattern : patterns) {
    SCOPED_TRACE(pattern);
    ClearSettings();
    SetupOptions options;
    // Zeroing first gives the reserved flags, which no pattern sets, a defined value before the
    // save.
    std::memset(&options, 0, sizeof(options));
    size_t at = 0;
    for (const OptionValue& option : kOptionValues) {
      // at walks the pattern. Stepping once more before the desktop link jumps the blank, which is
      // the same mapping Flags() uses to build its text.
      if (option.flag == setup_option::kDesktopLink) ++at;
      options.flags[option.flag] = pattern[at++] == '1' ? 1 : 0;
    }
    SaveSetupOptions(options);
    std::string expected = pattern;
    // SetUp left .iso unclaimed, so even the all-zero and alternating patterns expect '1' at ISO's
    // position.
    expected[kIsoFlag] = '1';  // never stored, and .iso is unclaimed
    const SetupOptions loaded = Load();
    EXPECT_EQ(expected, Flags(loaded));
  }
}

}  // namespace
