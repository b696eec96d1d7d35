// The language file at work on the real setup dialogs: texts translated in
// each dialog's own context, the scale entry applied to the dialog and its
// controls (bounded for hostile entries), and right-to-left layout. The
// arithmetic of scaling has native tests of its own; here only its effect on
// real windows is checked.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "lang/language_file.h"
#include "lang/message_section.h"
#include "setup/setup_test_support.h"

using namespace setup_testing;

namespace {

// One line of the messages section. Its key comes from the context and the text, and its value is
// the translation.
struct Entry {
  const char* context;
  const char* text;
  const char* translation;  // as written in the file, escapes included
};

// While it lives, g_languageResources holds a test language file. A second
// Init replaces the section only when the new file has one, so the end loads
// a file with an empty section: every text translates to itself again.
class TestLanguage {
 public:
  // The right-to-left flag is saved here because the tests set it directly, and the destructor
  // puts it back.
  TestLanguage() : folder_("lng-dialogs"), rightToLeft_(g_languageResources.rightToLeft) {}
  ~TestLanguage() {
    Load({});
    g_languageResources.rightToLeft = rightToLeft_;
  }
  // Copies are deleted because each copy would reload the file and restore the flag when it was
  // destroyed.
  TestLanguage(const TestLanguage&) = delete;
  TestLanguage& operator=(const TestLanguage&) = delete;

  // The file text is a comment line, the section header, then one key="translation" line per
  // entry, each ending in CRLF.
  void Load(const std::vector<Entry>& entries) {
    std::string bytes = "; Kelvox test language\r\n***messages***\r\n";
    for (const Entry& entry : entries) {
      char key[16];
      // Each key is made from the context as well as the text, so an entry translates only in the
      // dialog that its context names.
      MakeKey(key, entry.text, entry.context, TextKind::Dialog);
      bytes += std::string(key) + "=\"" + entry.translation + "\"\r\n";
    }
    // Every Load rewrites the same file and then has Init read it again.
    const std::string path = folder_ / "uninstall.lng";
    WriteFileBytes(path, bytes);
    g_languageResources.Init(path.c_str());
  }
  // The scale entry of a dialog: the translation of the empty text.
  void LoadScale(const char* dialog, const std::string& entry) {
    scale_ = entry;
    // The entry is the translation of the empty text in that dialog's context.
    Load({{dialog, "", scale_.c_str()}});
  }

 private:
  ScratchFolder folder_;
  bool rightToLeft_;
  std::string scale_;
};

std::string ItemText(HWND dialog, int id) { return WindowText(GetDlgItem(dialog, id)); }

class DialogLocalisation : public DialogTest {
 protected:
  // Each test gets a fresh TestLanguage, so its file and flag are undone after the test.
  TestLanguage language_;
};

TEST_F(DialogLocalisation, TextsAreTranslatedInTheirOwnDialogOnly) {
  language_.Load({
      {"SETUPDLG", "Kelvox setup", "Kelvox-Einrichtung"},
      {"SETUPDLG", "Select &all", "&Alle ausw\xE4hlen"},
      {"SETUPDLG", "OK", "\xDC" "bernehmen"},
      {"SETUPDLG", "Create Kelvox &program group", "Programm&gruppe \\\"Kelvox\\\" anlegen"},
      {"CONTEXTITEMS", "Context menu items", "Kontextmen\xFC-Eintr\xE4ge"},
      {"CONTEXTITEMS", "Cancel", "Abbrechen"},
      {"DONEDLG", "Help", "Hilfe"},
  });
  struct Shown {
    const char* name;
    int id;  // 0: the title
    const char* expected;
    std::string text;
  };
  // Help has only a DONEDLG entry, and CAB has no entry at all, so both keep their English text in
  // SETUPDLG.
  std::vector<Shown> setup = {
      {"title", 0, "Kelvox-Einrichtung", ""},
      {"Select all", IDC_SELECT_ALL, "&Alle ausw\xE4hlen", ""},
      {"OK", IDOK, "\xDC" "bernehmen", ""},
      {"quotes from escapes", IDC_PROGRAM_GROUP, "Programm&gruppe \"Kelvox\" anlegen", ""},
      {"another dialog's entry", IDHELP, "Help", ""},
      {"no entry", IDC_ASSOC_CAB, "CAB", ""},
  };
  std::vector<Shown> items = {
      {"title", 0, "Kontextmen\xFC-Eintr\xE4ge", ""},
      {"Cancel", IDCANCEL, "Abbrechen", ""},
      {"the setup dialog's entry", IDOK, "OK", ""},
  };
  // The step fills each row's text while the dialog is open: the window text for id 0, otherwise
  // the control's text.
  const auto record = [](std::vector<Shown>* shown) {
    return Inspect([shown](HWND dialog) {
      for (Shown& each : *shown) {
        each.text = each.id == 0 ? WindowText(dialog) : ItemText(dialog, each.id);
      }
    });
  };
  const DialogRun run =
      RunSetup({{record(&setup), ClickOpening(IDC_CONTEXT_ITEMS), Command(IDCANCEL)},
                {record(&items), Click(IDCANCEL)}});
  ASSERT_TRUE(run.driven);
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(0, run.result);
  const std::vector<std::string> titles = {"Kelvox-Einrichtung", "Kontextmen\xFC-Eintr\xE4ge"};
  EXPECT_EQ(titles, run.titles) << "translated before the dialogs show";
  for (const std::vector<Shown>* dialog : {&setup, &items}) {
    for (const Shown& each : *dialog) {
      SCOPED_TRACE(std::string(dialog == &setup ? "SETUPDLG " : "CONTEXTITEMS ") + each.name);
      EXPECT_EQ(each.expected, each.text);
    }
  }
}

// Where the dialog's client area and one control lie, in client coordinates.
struct Layout {
  // The -1 defaults show in Describe if Measure never ran.
  int clientWidth = -1;
  int clientHeight = -1;
  RECT control = {0, 0, 0, 0};
  int controlWidth() const { return control.right - control.left; }
  int controlHeight() const { return control.bottom - control.top; }
  // Children whose text is the scale entry (the empty texts keep theirs).
  int entryTexts = 0;
};

DialogStep Measure(Layout* layout, const std::string* entry) {
  return Inspect([layout, entry](HWND dialog) {
    RECT client;
    GetClientRect(dialog, &client);
    layout->clientWidth = client.right;
    layout->clientHeight = client.bottom;
    GetWindowRect(GetDlgItem(dialog, IDC_SELECT_ALL), &layout->control);
    // With two points, the RECT's corners are converted from screen coordinates to the dialog's
    // client coordinates.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&layout->control), 2);
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      // An empty entry counts nothing; otherwise every child with an empty text would match.
      if (!entry->empty() && WindowText(child) == *entry) ++layout->entryTexts;
    }
  });
}

std::string Describe(const Layout& layout) {
  return "client " + std::to_string(layout.clientWidth) + "x" +
         std::to_string(layout.clientHeight) + ", control at " +
         std::to_string(layout.control.left) + "," + std::to_string(layout.control.top) +
         " size " + std::to_string(layout.controlWidth()) + "x" +
         std::to_string(layout.controlHeight());
}

// `value` is `base` * percent / 100, give or take the rounding of the two
// sizes and the dialog frame.
void ExpectScaled(int base, int percent, int value, const char* what) {
  // For example, a base of 200 at 120 percent expects 240, and anything from 238 to 242 passes.
  const int expected = base * percent / 100;
  EXPECT_LE(std::abs(value - expected), 2) << what << ": " << base << " at " << percent
                                           << "% gave " << value;
}

TEST_F(DialogLocalisation, ScaleEntryResizesTheDialogAndItsControlsWithinBounds) {
  const std::string none;
  Layout base;
  language_.Load({});
  // The run with an empty section gives the unscaled baseline that every case is compared with.
  DialogRun run = RunSetup({{Measure(&base, &none), Command(IDCANCEL)}});
  ASSERT_TRUE(run.driven);
  ASSERT_FALSE(run.timedOut);
  // The baseline must be large enough for a 10 or 20 percent change to exceed the tolerance of 2.
  ASSERT_GT(base.clientWidth, 100);
  ASSERT_GT(base.controlWidth(), 10);
  SCOPED_TRACE("unscaled: " + Describe(base));

  enum class Expect { Same, Scaled, NoWidth, Survives };
  struct Case {
    const char* entry;
    Expect expect;
  };
  // "100*100" and a lone "120" leave the layout unchanged, and "120*110" scales the width and the
  // height separately. "*110" gives a width of 0 percent. The extreme pair checks only that the
  // dialog still ends with sizes that are not negative.
  const Case cases[] = {
      {"100*100", Expect::Same},
      {"120", Expect::Same},
      {"120*110", Expect::Scaled},
      {"*110", Expect::NoWidth},
      {"2147483647*-2147483648", Expect::Survives},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.entry);
    const std::string entry = row.entry;
    language_.LoadScale("SETUPDLG", entry);
    Layout layout;
    run = RunSetup({{Measure(&layout, &entry), Command(IDCANCEL)}});
    ASSERT_TRUE(run.driven);
    EXPECT_FALSE(run.timedOut) << "the dialog still ends";
    EXPECT_EQ(0, run.result);
    SCOPED_TRACE(Describe(layout));
    EXPECT_EQ(0, layout.entryTexts) << "no empty text takes the scale entry";
    switch (row.expect) {
      case Expect::Same:
        EXPECT_EQ(Describe(base), Describe(layout));
        break;
      case Expect::Scaled:
        ExpectScaled(base.clientWidth, 120, layout.clientWidth, "client width");
        ExpectScaled(base.clientHeight, 110, layout.clientHeight, "client height");
        ExpectScaled(base.controlWidth(), 120, layout.controlWidth(), "control width");
        ExpectScaled(base.controlHeight(), 110, layout.controlHeight(), "control height");
        ExpectScaled(base.control.left, 120, layout.control.left, "control left");
        ExpectScaled(base.control.top, 110, layout.control.top, "control top");
        break;
      case Expect::NoWidth:
        // At 0 percent the width may keep one pixel from rounding.
        EXPECT_LE(layout.clientWidth, 1) << "0% of the width";
        ExpectScaled(base.clientHeight, 110, layout.clientHeight, "client height");
        EXPECT_EQ(0, layout.controlWidth());
        ExpectScaled(base.controlHeight(), 110, layout.controlHeight(), "control height");
        break;
      case Expect::Survives:
        EXPECT_GE(layout.clientWidth, 0);
        EXPECT_GE(layout.clientHeight, 0);
        break;
    }
  }
}

TEST_F(DialogLocalisation, RightToLeftLayoutFromTheStartOnEveryDialog) {
  language_.Load({});
  // False runs after true, which shows that each dialog reads the flag anew instead of keeping the
  // previous layout.
  for (bool rightToLeft : {true, false}) {
    SCOPED_TRACE(rightToLeft ? "right to left" : "left to right");
    // The flag is set before the dialogs are made, because the layout is checked from their first
    // inspection.
    g_languageResources.rightToLeft = rightToLeft;
    struct Seen {
      LONG dialog = -1;
      LONG control = -1;
    } setup, items;
    const auto record = [](Seen* seen, int control) {
      return Inspect([seen, control](HWND dialog) {
        // Masking leaves exactly WS_EX_LAYOUTRTL or 0, the two values the expectation can take.
        seen->dialog = GetWindowLongA(dialog, GWL_EXSTYLE) & WS_EX_LAYOUTRTL;
        seen->control = GetWindowLongA(GetDlgItem(dialog, control), GWL_EXSTYLE) & WS_EX_LAYOUTRTL;
      });
    };
    const DialogRun run =
        RunSetup({{record(&setup, IDC_ASSOC_KVX), ClickOpening(IDC_CONTEXT_ITEMS), Command(IDCANCEL)},
                  {record(&items, IDC_ITEM_EXTRACT), Click(IDCANCEL)}});
    ASSERT_TRUE(run.driven);
    EXPECT_FALSE(run.timedOut);
    const LONG expected = rightToLeft ? WS_EX_LAYOUTRTL : 0;
    EXPECT_EQ(expected, setup.dialog);
    // Set before the controls were made, so they inherit it.
    EXPECT_EQ(expected, setup.control);
    EXPECT_EQ(expected, items.dialog);
    EXPECT_EQ(expected, items.control);
  }
}

}  // namespace
