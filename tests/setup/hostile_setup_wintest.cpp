// Hostile input to the real uninstall.exe /setup and to the give-back of the
// uninstall job: registry values of the wrong type, size or shape where the
// program reads its setup options, its context menu items and the saved
// previous owners of extensions; another program's .iso class; and language
// files with hostile dialog scale entries, of 10 MB or of random bytes.
#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "lang/message_section.h"
#include "setup/setup_program_support.h"
#include "support/config.h"
#include "support/text.h"

using namespace setup_program_testing;

namespace {

const std::string kHuge(100000, 'x');

// What the program makes of a stored 32-bit value, whatever its type: up to
// four bytes as a little-endian number, the default for anything longer.
DWORD ReadAsDword(const std::string& bytes, DWORD defaultValue) {
  if (bytes.size() > 4) return defaultValue;
  DWORD value = 0;
  std::memcpy(&value, bytes.data(), bytes.size());
  return value;
}

struct Planted {
  DWORD type;
  std::string bytes;
};

// What the program makes of a stored option: a text (REG_SZ, REG_EXPAND_SZ,
// REG_MULTI_SZ) of exactly the digit 0 or 1, with or without its terminator,
// as that number, any other text as missing (the default); any other type as
// its bytes.
DWORD ReadAsOption(const Planted& planted, DWORD defaultValue) {
  if (planted.type == REG_SZ || planted.type == REG_EXPAND_SZ || planted.type == REG_MULTI_SZ) {
    const std::string& b = planted.bytes;
    if (b == "0" || b == std::string("0\0", 2)) return 0;
    if (b == "1" || b == std::string("1\0", 2)) return 1;
    return defaultValue;
  }
  return ReadAsDword(planted.bytes, defaultValue);
}

// What the program makes of a stored text, whatever its type, read into
// `size` bytes: the bytes up to the first NUL, or "" (the default) when they
// do not fit with a terminator.
std::string ReadAsText(const std::string& bytes, size_t size) {
  if (bytes.size() > size || (bytes.size() == size && bytes.back() != '\0')) return "";
  return bytes.substr(0, bytes.find('\0'));
}

std::string Bytes(std::initializer_list<unsigned char> list) {
  return std::string(list.begin(), list.end());
}
std::string Text(const std::string& text) { return text + std::string(1, '\0'); }

class HostileSetup : public SetupProgramFixture {
 protected:
  static std::string Settings(const std::string& key) {
    return std::string(kSettingsKey) + "\\" + key;
  }
  static void Plant(const std::string& key, const char* value, const Planted& planted) {
    WriteRaw(HKEY_CURRENT_USER, Settings(key), value, planted.type, planted.bytes);
  }
};

// Every option read by the silent setup holds a value of the wrong type or
// size. Each decides its own flag by its bytes, or a text by being the digit
// 0 or 1; the setup acts on that flag and stores it back as the DWORD 0 or 1
// (the ISO choice is never stored).
TEST_F(HostileSetup, OptionsOfTheWrongTypeAreReadAsTheirBytes) {
  const Planted groups[] = {
      {REG_SZ, Text("")},                           // .kvx
      {REG_BINARY, Bytes({0})},                     // .zip
      {REG_BINARY, ""},                             // .cab
      {REG_BINARY, Bytes({0, 0, 0})},               // .arj
      {REG_BINARY, std::string(8, '\0')},           // .lzh: too long, the default
      {REG_SZ, Text(kHuge)},                        // .ace: too long, the default
      {REG_MULTI_SZ, std::string(2, '\0')},         // .7z
      {REG_DWORD_BIG_ENDIAN, Bytes({0, 0, 0, 0})},  // .tar
      {REG_EXPAND_SZ, Text("")},                    // .gz
      {REG_BINARY, std::string(5, '\0')},           // .uue: too long, the default
      {REG_QWORD, std::string(8, '\0')},            // .bz2: too long, the default
      {REG_NONE, ""},                               // .jar
      {REG_BINARY, Bytes({0})},                     // .iso
      {REG_SZ, Text("0")},                          // .z: the text 0 is zero
  };
  struct Named {
    const char* key;
    const char* value;
    DWORD defaultValue;
    Planted planted;
  };
  const Named named[] = {
      {"Setup\\Links", "Desktop", 0, {REG_SZ, Text("1")}},
      {"Setup\\Links", "StartMenu", 0, {REG_BINARY, Bytes({0, 0, 1})}},
      {"Setup\\Links", "Programs", 1, {REG_BINARY, Bytes({0})}},
      {"Setup", "ShellExt", 1, {REG_SZ, Text("")}},
      {"Setup", "CascadedMenu", 0, {REG_DWORD_BIG_ENDIAN, Bytes({0, 0, 0, 1})}},
      {"Setup", "MenuIcons", 1, {REG_BINARY, ""}},
  };
  for (size_t group = 0; group < ExtensionGroups().size(); ++group) {
    Plant("Setup\\" + ExtensionGroups()[group][0], "Set", groups[group]);
  }
  for (const Named& row : named) Plant(row.key, row.value, row.planted);

  const ProductInstallation installation("setup-hostile-options", "", false);
  ExpectEndedByItself(SilentSetup(installation));

  for (size_t group = 0; group < ExtensionGroups().size(); ++group) {
    const std::string& extension = ExtensionGroups()[group][0];
    SCOPED_TRACE(extension);
    const bool on = ReadAsOption(groups[group], 1) != 0;
    ExpectText(HKEY_CLASSES_ROOT, extension, "",
               on ? (group == 1 ? "Kelvox.ZIP" : "Kelvox") : "<missing>");
    if (static_cast<int>(group) == kIsoGroup) {
      const RawValue iso = ReadRaw(HKEY_CURRENT_USER, Settings("Setup\\.iso"), "Set");
      EXPECT_EQ(groups[group].type, iso.type) << "the ISO choice is never stored";
      EXPECT_EQ(groups[group].bytes, iso.bytes);
    } else {
      ExpectDword("Setup\\" + extension, "Set", on ? 1 : 0);
    }
  }
  std::vector<bool> flags;
  for (const Named& row : named) {
    flags.push_back(ReadAsOption(row.planted, row.defaultValue) != 0);
    ExpectDword(row.key, row.value, flags.back() ? 1 : 0);
  }
  EXPECT_EQ(flags[0], Exists(SpecialFolder(CSIDL_DESKTOPDIRECTORY) + "\\Kelvox.lnk"));
  EXPECT_EQ(flags[1], Exists(SpecialFolder(CSIDL_STARTMENU) + "\\Kelvox.lnk"));
  EXPECT_EQ(flags[2], Exists(UserGroup()));
  EXPECT_EQ(flags[3], RawKeyExists(HKEY_CLASSES_ROOT, std::string("CLSID\\") + kId32));
}

struct DialogSearch {
  DWORD processId;
  HWND except;
  HWND found;
};

BOOL CALLBACK FindOtherDialog(HWND window, LPARAM parameter) {
  DialogSearch* s = reinterpret_cast<DialogSearch*>(parameter);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  char className[64] = "";
  GetClassNameA(window, className, sizeof(className));
  if (owner == s->processId && window != s->except && IsWindowVisible(window) &&
      lstrcmpiA(className, "#32770") == 0) {
    s->found = window;
    return FALSE;
  }
  return TRUE;
}

// A visible dialog of the process other than `except`, waited for.
HWND WaitForDialog(DWORD processId, HWND except, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  do {
    DialogSearch search = {processId, except, nullptr};
    EnumWindows(FindOtherDialog, reinterpret_cast<LPARAM>(&search));
    if (search.found) return search.found;
    Sleep(50);
  } while (GetTickCount() - start < timeoutMs);
  return nullptr;
}

bool WaitUntilClosed(HWND window) {
  for (int i = 0; i < 300 && IsWindow(window); ++i) Sleep(50);
  return !IsWindow(window);
}

// The context menu items dialog of the real program, opened from the setup
// dialog, with every item stored as a value of the wrong type or size: each
// box shows its value's bytes (a text: the digit it is, or else the
// default), and OK stores them back as DWORDs.
TEST_F(HostileSetup, MenuItemsOfTheWrongTypeShowTheirBytes) {
  struct Item {
    int box;
    const char* value;
    DWORD defaultValue;
    Planted planted;
  };
  const Item items[] = {
      {IDC_ITEM_EXTRACT, "ExtrTo", 1, {REG_SZ, Text("")}},
      {IDC_ITEM_EXTRACT_HERE, "ExtrHere", 1, {REG_BINARY, Bytes({0})}},
      {IDC_ITEM_EXTRACT_TO_FOLDER, "Extr", 1, {REG_BINARY, std::string(8, '\0')}},
      {IDC_ITEM_EXTRACT_EACH, "ExtrSep", 1, {REG_SZ, Text(kHuge)}},
      {IDC_ITEM_OPEN_SFX, "OpenSFX", 1, {REG_MULTI_SZ, std::string(2, '\0')}},
      {IDC_ITEM_ADD, "AddTo", 1, {REG_BINARY, ""}},
      {IDC_ITEM_ADD_TO_NAME, "AddArc", 1, {REG_DWORD_BIG_ENDIAN, Bytes({0, 0, 0, 0})}},
      {IDC_ITEM_COMPRESS_TO_NAME_EMAIL, "EmailArc", 1, {REG_EXPAND_SZ, Text("%")}},
      {IDC_ITEM_COMPRESS_EMAIL, "EmailOpt", 1, {REG_NONE, ""}},
      {IDC_ITEM_TEST, "Test", 0, {REG_SZ, Text("1")}},
      {IDC_ITEM_CONVERT, "Convert", 0, {REG_BINARY, Bytes({0, 1})}},
  };
  for (const Item& item : items) Plant("Setup\\MenuItems", item.value, item.planted);

  const ProductInstallation installation("setup-hostile-items", "", true);
  StartedProcess program(Quoted(installation.Program()) + " /setup", installation.Folder());
  ASSERT_TRUE(program.Started());
  const HWND setup = WaitForDialog(program.Id(), nullptr, 30000);
  ASSERT_NE(nullptr, setup);
  PostMessageA(setup, WM_COMMAND, IDC_CONTEXT_ITEMS, 0);
  const HWND dialog = WaitForDialog(program.Id(), setup, 30000);
  ASSERT_NE(nullptr, dialog);
  std::vector<bool> ticks;
  for (const Item& item : items) {
    SCOPED_TRACE(item.value);
    ticks.push_back(ReadAsOption(item.planted, item.defaultValue) != 0);
    EXPECT_EQ(ticks.back() ? BST_CHECKED : BST_UNCHECKED, IsDlgButtonChecked(dialog, item.box));
  }
  PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(WaitUntilClosed(dialog));
  // Cancelled setup: the items outlive it, nothing else is applied.
  PostMessageA(setup, WM_COMMAND, IDCANCEL, 0);
  EXPECT_EQ(0, program.Finish(30000));
  for (size_t i = 0; i < ticks.size(); ++i) {
    ExpectDword("Setup\\MenuItems", items[i].value, ticks[i] ? 1 : 0);
  }
  EXPECT_EQ("<missing>", ReadText(HKEY_CLASSES_ROOT, ".zip", ""));
}

// Saved previous owners of the wrong type, size or shape: the uninstall job
// gives each extension back as the bytes of its record say, and removes the
// record with the rest of the settings.
TEST_F(HostileSetup, SavedOwnersOfTheWrongTypeAreGivenBackAsTheirBytes) {
  struct Record {
    const char* extension;
    std::vector<std::pair<const char*, Planted>> values;
  };
  const Record records[] = {
      {".cab",
       {{"Exist", {REG_SZ, Text("0")}},
        {"Type", {REG_BINARY, "CabFolder"}},
        {"Content", {REG_DWORD, Bytes({'A', 0, 0, 0})}}}},
      {".arj", {{"Exist", {REG_BINARY, Bytes({0})}}, {"Type", {REG_SZ, Text("ArjFile")}}}},
      {".lzh",
       {{"Exist", {REG_BINARY, std::string(8, '\0')}},
        {"Type", {REG_SZ, Text(kHuge)}},
        {"Content", {REG_BINARY, std::string(600, 'c')}},
        {"ShellNew", {REG_BINARY, "*"}}}},
      {".ace",
       {{"Type", {REG_MULTI_SZ, std::string("AceOne\0AceTwo\0\0", 15)}},
        {"ShellNew", {REG_EXPAND_SZ, Text("%SystemRoot%\\new.ace")}}}},
      {".7z",
       {{"Exist", {REG_DWORD_BIG_ENDIAN, Bytes({0, 0, 0, 1})}},
        {"Type", {REG_SZ, Text("kelvox.zip")}}}},
      {".tar", {{"Type", {REG_SZ, Text(std::string(511, 'T'))}}}},
      {".gz", {{"Type", {REG_SZ, Text(std::string(512, 'G'))}}}},
  };
  for (const Record& record : records) {
    WriteRawString(HKEY_CLASSES_ROOT, record.extension, "", "Kelvox");
    for (const auto& [name, planted] : record.values) {
      Plant(std::string("Setup\\") + record.extension, name, planted);
    }
  }

  const ProductInstallation installation("setup-hostile-owners", "", false);
  const RunResult uninstall = RunProgram(installation, " /s", 60000);
  EXPECT_EQ(0, uninstall.exitCode);
  EXPECT_EQ("", uninstall.boxText);
  ASSERT_TRUE(installation.WaitForScript());

  for (const Record& record : records) {
    SCOPED_TRACE(record.extension);
    const auto stored = [&record](const char* name) -> const Planted* {
      for (const auto& [valueName, planted] : record.values) {
        if (std::strcmp(valueName, name) == 0) return &planted;
      }
      return nullptr;
    };
    const auto text = [&stored](const char* name, size_t size) {
      const Planted* planted = stored(name);
      return planted ? ReadAsText(planted->bytes, size) : std::string();
    };
    const Planted* exist = stored("Exist");
    if (exist != nullptr && ReadAsDword(exist->bytes, 1) == 0) {
      EXPECT_FALSE(RawKeyExists(HKEY_CLASSES_ROOT, record.extension)) << "it had no key before";
      continue;
    }
    std::string type = text("Type", config::kRegTextSize);
    if (EqualsAsciiNoCase(type.c_str(), "Kelvox") || EqualsAsciiNoCase(type.c_str(), "Kelvox.ZIP"))
      type.clear();
    ExpectText(HKEY_CLASSES_ROOT, record.extension, "", type);
    const std::string content = text("Content", config::kRegTextSize);
    ExpectText(HKEY_CLASSES_ROOT, record.extension, "Content Type",
               content.empty() ? "<missing>" : content);
    const std::string shellNew = text("ShellNew", config::kPathSize);
    const std::string newKey = std::string(record.extension) + "\\ShellNew";
    ExpectText(HKEY_CLASSES_ROOT, newKey, "NullFile", shellNew == "*" ? "" : "<missing>");
    ExpectText(HKEY_CLASSES_ROOT, newKey, "FileName",
               shellNew.empty() || shellNew == "*" ? "<missing>" : shellNew);
  }
  EXPECT_FALSE(RawKeyExists(HKEY_CURRENT_USER, kSettingsKey));
}

// Previous owners whose own values have the wrong type: setup records them as
// the texts their bytes make, and the uninstall job gives those back.
TEST_F(HostileSetup, PreviousOwnersOfTheWrongTypeAreRecordedAsTheirBytes) {
  struct Owner {
    const char* extension;
    Planted type;
    Planted content;   // REG_NONE with no bytes: none stored
    Planted fileName;  // of <extension>\ShellNew; likewise
    Planted nullFile;  // likewise
  };
  const Planted none = {REG_NONE, ""};
  const Owner owners[] = {
      {".zip",
       {REG_BINARY, "OtherZip"},
       {REG_DWORD, Bytes({'a', 0, 0, 0})},
       {REG_SZ, Text(std::string(2000, 'f'))},
       {REG_BINARY, ""}},
      {".cab",
       {REG_MULTI_SZ, std::string("CabA\0CabB\0\0", 11)},
       none,
       {REG_EXPAND_SZ, Text("%TEMP%\\empty.cab")},
       none},
      {".ace",
       {REG_DWORD, Bytes({0, 0, 0, 0})},
       {REG_BINARY, std::string(600, 't')},
       none,
       {REG_DWORD, Bytes({1, 0, 0, 0})}},
  };
  const auto plant = [](const std::string& key, const char* name, const Planted& planted) {
    if (planted.type != REG_NONE || !planted.bytes.empty())
      WriteRaw(HKEY_CLASSES_ROOT, key, name, planted.type, planted.bytes);
  };
  for (const Owner& owner : owners) {
    plant(owner.extension, "", owner.type);
    plant(owner.extension, "Content Type", owner.content);
    plant(std::string(owner.extension) + "\\ShellNew", "FileName", owner.fileName);
    plant(std::string(owner.extension) + "\\ShellNew", "NullFile", owner.nullFile);
  }
  const auto text = [](const Planted& planted, size_t size) {
    return planted.type == REG_NONE && planted.bytes.empty() ? std::string()
                                                             : ReadAsText(planted.bytes, size);
  };

  const ProductInstallation installation("setup-hostile-previous", "", false);
  ExpectEndedByItself(SilentSetup(installation));
  for (const Owner& owner : owners) {
    SCOPED_TRACE(owner.extension);
    const std::string record = Settings(std::string("Setup\\") + owner.extension);
    ExpectText(HKEY_CURRENT_USER, record, "Type", text(owner.type, config::kRegTextSize));
    ExpectText(HKEY_CURRENT_USER, record, "Content", text(owner.content, config::kRegTextSize));
    const std::string fileName = text(owner.fileName, config::kPathSize);
    const bool nullFile = owner.nullFile.type != REG_NONE || !owner.nullFile.bytes.empty();
    ExpectText(HKEY_CURRENT_USER, record, "ShellNew",
               fileName.empty() && nullFile ? "*" : fileName);
  }

  const RunResult uninstall = RunProgram(installation, " /s", 60000);
  EXPECT_EQ(0, uninstall.exitCode);
  EXPECT_EQ("", uninstall.boxText);
  ASSERT_TRUE(installation.WaitForScript());
  for (const Owner& owner : owners) {
    SCOPED_TRACE(owner.extension);
    ExpectText(HKEY_CLASSES_ROOT, owner.extension, "", text(owner.type, config::kRegTextSize));
    const std::string content = text(owner.content, config::kRegTextSize);
    ExpectText(HKEY_CLASSES_ROOT, owner.extension, "Content Type",
               content.empty() ? "<missing>" : content);
  }
}

// A class name longer than 79 bytes is another program's all the same: the
// setup must not take .iso over unasked, as it does not for a short name.
TEST_F(HostileSetup, AnotherProgramsIsoClassIsKeptWhateverItsLength) {
  for (size_t length : {8u, 79u, 80u, 255u}) {
    SCOPED_TRACE(length);
    const std::string owner = "Iso" + std::string(length - 3, 'c');
    WriteRawString(HKEY_CLASSES_ROOT, ".iso", "", owner);
    const ProductInstallation installation("setup-hostile-iso", "", false);
    ExpectEndedByItself(SilentSetup(installation));
    ExpectText(HKEY_CLASSES_ROOT, ".iso", "", owner);
    EXPECT_FALSE(RawKeyExists(HKEY_CURRENT_USER, Settings("Setup\\.iso")))
        << "no previous owner recorded: nothing was taken over";
    ExpectText(HKEY_CLASSES_ROOT, ".zip", "", "Kelvox.ZIP");
  }
}

// ---------------------------------------------------------------------------
// uninstall.lng with the dialogs of the real program

std::string DialogEntry(const char* dialog, const char* text, const std::string& translation) {
  char key[16];
  MakeKey(key, text, dialog, TextKind::Dialog);
  return std::string(key) + "=\"" + translation + "\"\r\n";
}

// Titles in the English language module beside the program.
const char kOwnTitle[] = "Kelvox setup";
const char kSetupTitle[] = "Setup under test";
const char kDoneTitle[] = "Done under test";

enum class Shape { Entries, EntriesThen10MB, RandomBytes10MB, JunkAfterTheMarker };

std::string DialogLanguageFile(Shape shape, const std::string& scale) {
  if (shape == Shape::RandomBytes10MB) return Junk(10 << 20, 0x5E7F11Eu);
  std::string file = "; hostile dialogs\r\n***messages***\r\n";
  if (shape == Shape::JunkAfterTheMarker) return file + Junk(65536, 0xD1A106u);
  file += DialogEntry("SETUPDLG", "", scale) + DialogEntry("DONEDLG", "", scale) +
          DialogEntry("SETUPDLG", kOwnTitle, kSetupTitle) +
          DialogEntry("DONEDLG", kOwnTitle, kDoneTitle);
  if (shape == Shape::EntriesThen10MB) {
    const std::string filler = "; " + std::string(97, '=') + "\r\n";
    file.reserve(file.size() + (10 << 20));
    while (file.size() < (10u << 20)) file += filler;
  }
  return file;
}

// A dialog and every control in it have sizes a window can take.
void ExpectSaneLayout(HWND dialog) {
  const int limit = 32767;
  RECT r;
  ASSERT_TRUE(GetWindowRect(dialog, &r));
  EXPECT_GE(r.right - r.left, 0);
  EXPECT_LE(r.right - r.left, limit);
  EXPECT_GE(r.bottom - r.top, 0);
  EXPECT_LE(r.bottom - r.top, limit);
  int controls = 0;
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    ++controls;
    GetWindowRect(child, &r);
    EXPECT_GE(r.right - r.left, 0);
    EXPECT_LE(r.right - r.left, limit);
    EXPECT_GE(r.bottom - r.top, 0);
    EXPECT_LE(r.bottom - r.top, limit);
  }
  EXPECT_GT(controls, 5) << "the dialog has its controls";
}

TEST_F(HostileSetup, LanguageFileKeepsTheDialogsSane) {
  struct Case {
    const char* name;
    Shape shape;
    const char* scale;
  };
  const Case cases[] = {
      {"huge scale", Shape::Entries, "2147483647*2147483647"},
      {"negative scale", Shape::Entries, "-150*-150"},
      {"zero scale", Shape::Entries, "0*0"},
      {"scale without numbers", Shape::Entries, "wide*high"},
      {"scale beyond 64 bits", Shape::Entries, "99999999999999999999999*-99999999999999999999999"},
      {"10 MB after the entries", Shape::EntriesThen10MB, "120*110"},
      {"10 MB of random bytes", Shape::RandomBytes10MB, ""},
      {"random bytes after the section marker", Shape::JunkAfterTheMarker, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No program group: the folder window it would open is no concern here.
    WriteRaw(HKEY_CURRENT_USER, Settings("Setup\\Links"), "Programs", REG_DWORD,
             std::string(4, '\0'));
    const ProductInstallation installation("setup-hostile-lng", "", true);
    WriteFileBytes(installation / "uninstall.lng", DialogLanguageFile(c.shape, c.scale));
    const bool translated = c.shape == Shape::Entries || c.shape == Shape::EntriesThen10MB;

    // With the dialogs: each shows its title and its controls within bounds.
    StartedProcess program(Quoted(installation.Program()) + " /setup", installation.Folder());
    ASSERT_TRUE(program.Started());
    const HWND setup = WaitForDialog(program.Id(), nullptr, 30000);
    ASSERT_NE(nullptr, setup);
    EXPECT_EQ(translated ? kSetupTitle : kOwnTitle, WindowText(setup));
    ExpectSaneLayout(setup);
    PostMessageA(setup, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitUntilClosed(setup));
    const HWND done = WaitForDialog(program.Id(), setup, 30000);
    ASSERT_NE(nullptr, done);
    EXPECT_EQ(translated ? kDoneTitle : kOwnTitle, WindowText(done));
    ExpectSaneLayout(done);
    PostMessageA(done, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(0, program.Finish(30000));

    // Silent: the same dialogs end by themselves.
    ExpectEndedByItself(SilentSetup(installation));
    ExpectText(HKEY_CLASSES_ROOT, ".zip", "", "Kelvox.ZIP");
  }
}

}  // namespace
