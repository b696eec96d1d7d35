// A translated language module, made as a translator makes one (a German
// copy of kvxlng.rc built with scripts/build-language-module, see
// tests/lang/make-translated-module): the real program shows its strings, and
// its dialogs carry the translated texts on the English module's controls.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "common/wine_helpers.h"
#include "resources/resource_ids.h"

using namespace testing_support;

namespace {

// The translated texts, in code page 1252 as this system shows them.
const char kCaption[] = "Kelvox entfernen";
const char kDone[] = "Entfernen abgeschlossen, sch\xF6ne Gr\xFC\xDF" "e";
const char kTitle[] = "Kelvox-Einrichtung";
const char kOk[] = "\xDC" "bernehmen";
const char kSelectAll[] = "&Alle ausw\xE4hlen";

std::string TranslatedModule() { return TestFolder() + "translated\\kvxlng.dll"; }

TEST(TranslatedModule, TheProgramShowsItsStrings) {
  ASSERT_EQ(1252u, GetACP());
  ProgramCopy copy("translated-module");
  copy.AddBuildFile("translated\\kvxlng.dll", "kvxlng.dll");
  ASSERT_TRUE(Exists(copy / "kvxlng.dll")) << TranslatedModule();
  StartedProcess run("\"" + copy.Program() + "\" /warning", copy.Folder());
  ASSERT_TRUE(run.Started());
  const MessageBoxSeen box = CloseMessageBox(run.Id(), 20000);
  run.Finish(20000);
  ASSERT_TRUE(box.shown);
  EXPECT_EQ(kCaption, box.caption);
  EXPECT_EQ(kDone, box.text.substr(0, box.text.find('\n')));
}

struct DialogSeen {
  std::string title;
  std::vector<int> ids;  // the controls' ids in order
  std::string ok;
  std::string selectAll;
};

INT_PTR CALLBACK Accept(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

DialogSeen ShowSetupDialog(const std::string& module) {
  DialogSeen seen;
  const HMODULE resources = LoadLibraryExA(module.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  EXPECT_NE(nullptr, resources) << module;
  if (!resources) return seen;
  const HWND dialog = CreateDialogParamA(resources, "SETUPDLG", nullptr, Accept, 0);
  EXPECT_NE(nullptr, dialog);
  if (dialog) {
    seen.title = WindowText(dialog);
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
      seen.ids.push_back(GetDlgCtrlID(child));
    seen.ok = WindowText(GetDlgItem(dialog, IDOK));
    seen.selectAll = WindowText(GetDlgItem(dialog, IDC_SELECT_ALL));
    DestroyWindow(dialog);
  }
  FreeLibrary(resources);
  return seen;
}

TEST(TranslatedModule, ItsDialogIsTheEnglishOneTranslated) {
  const HMODULE richEdit = LoadLibraryA("riched32.dll");
  ASSERT_NE(nullptr, richEdit);
  const DialogSeen translated = ShowSetupDialog(TranslatedModule());
  const DialogSeen english = ShowSetupDialog(TestFolder() + "..\\kvxlng.dll");
  FreeLibrary(richEdit);
  EXPECT_EQ(kTitle, translated.title);
  EXPECT_EQ(kOk, translated.ok);
  EXPECT_EQ(kSelectAll, translated.selectAll);
  EXPECT_EQ("OK", english.ok);
  ASSERT_FALSE(english.ids.empty());
  EXPECT_EQ(english.ids, translated.ids);
}

}  // namespace
