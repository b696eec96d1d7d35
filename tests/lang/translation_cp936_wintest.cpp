// Translations in code page 936 as the real program reads them: a character
// whose second byte is a backslash keeps its place before the closing quote
// and before an escape letter, and the setup dialog's multi-line explanation
// is found by the key the translator's tool wrote, whatever line ends the
// control hands back.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "common/wine_helpers.h"
#include "lang/language_file.h"
#include "lang/message_section.h"
#include "resources/resource_ids.h"

using namespace testing_support;

namespace {

const std::string kShallow = "\x9C\x5C";  // 淺: its second byte is a backslash
const std::string kOwnCaption = "\xd0\xb6\xd4\xd8 Kelvox";
const std::string kOwnDone = "\xd0\xb6\xd4\xd8\xd2\xd1\xcd\xea\xb3\xc9";
const std::string kHelpText = "\xB0\xEF\xD6\xFA";  // 帮助

std::string Entry(const std::string& text, const std::string& written) {
  char key[16];
  MakeKey(key, text.c_str(), nullptr, TextKind::String);
  return std::string(key) + "=\"" + written + "\"\r\n";
}

class CodePage936 : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(936u, GetACP()) << "run with LANG=zh_CN.UTF-8"; }
};

// The program's /warning box shows two of its strings: each translated by a
// file that ends a text in such a character, written as it is or with the
// backslash after it that older files carry.
TEST_F(CodePage936, ACharacterWithABackslashSecondByteIsKept) {
  struct Case {
    const char* name;
    std::string caption;  // as written between the quotes
    std::string done;
    std::string captionShown;
    std::string doneShown;
  };
  const Case cases[] = {
      {"before the closing quote", kHelpText + kShallow, kShallow + "n" + kShallow,
       kHelpText + kShallow, kShallow + "n" + kShallow},
      {"written the old way", kHelpText + kShallow + "\\", kShallow + "\\n" + kShallow + "\\",
       kHelpText + kShallow, kShallow + "n" + kShallow},
      // The backslash after the character is dropped, so an escape there
      // is written after it.
      {"before an escape", kShallow + "\\\"" + kShallow + "\\\\\"", kShallow + "\\\\t",
       kShallow + "\"" + kShallow + "\"", kShallow + "\t"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramCopy copy("shallow936");
    WriteFileBytes(copy / "uninstall.lng",
                   "***messages***\r\n" + Entry(kOwnCaption, c.caption) + Entry(kOwnDone, c.done));
    StartedProcess run("\"" + copy.Program() + "\" /warning", copy.Folder());
    ASSERT_TRUE(run.Started());
    const MessageBoxSeen box = CloseMessageBox(run.Id(), 20000);
    run.Finish(20000);
    ASSERT_TRUE(box.shown);
    EXPECT_EQ(c.captionShown, box.caption);
    EXPECT_EQ(c.doneShown, box.text.substr(0, box.text.find('\n')));
  }
}

// The setup dialog from the real program file, localised by the shipped
// English language file, whose keys lngtool template made from the program.
class Explanation : public CodePage936 {
 protected:
  void SetUp() override {
    CodePage936::SetUp();
    richEdit_ = LoadLibraryA("riched32.dll");
    ASSERT_NE(nullptr, richEdit_);
    program_ = LoadLibraryExA(ProgramUnderTest().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(nullptr, program_);
    // Dialogs are localised through the program-wide language file.
    g_languageResources.Init((TestFolder() + "English.lng").c_str());
    ASSERT_TRUE(g_languageResources.IsLoaded());
  }
  void TearDown() override {
    // A file with an empty section replaces the loaded one: every text is
    // its own translation again for the tests that follow.
    ScratchFolder folder("explanation-lng");
    WriteFileBytes(folder / "uninstall.lng", "***messages***\r\n");
    g_languageResources.Init((folder / "uninstall.lng").c_str());
    if (program_) FreeLibrary(program_);
    if (richEdit_) FreeLibrary(richEdit_);
  }

  struct Run {
    bool crLf;
    std::string before;  // the explanation as the control handed it back
    std::string after;   // after localisation
  };

  static INT_PTR CALLBACK Proc(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
    if (message != WM_INITDIALOG) return FALSE;
    Run* run = reinterpret_cast<Run*>(lParam);
    if (run->crLf) {
      std::string text = ControlText(dialog);
      for (size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2) {
        if (at == 0 || text[at - 1] != '\r') text.insert(at, 1, '\r');
        else --at;
      }
      SetDlgItemTextA(dialog, IDC_SETUP_EXPLANATION, text.c_str());
    }
    run->before = ControlText(dialog);
    g_languageResources.LocaliseDialog(dialog, "SETUPDLG");
    run->after = ControlText(dialog);
    return TRUE;
  }
  static std::string ControlText(HWND dialog) {
    char text[4096] = "";
    GetDlgItemTextA(dialog, IDC_SETUP_EXPLANATION, text, sizeof(text));
    return text;
  }

  Run Localise(bool crLf) {
    Run run{crLf, "", ""};
    const HWND dialog =
        CreateDialogParamA(program_, "SETUPDLG", nullptr, Proc, reinterpret_cast<LPARAM>(&run));
    EXPECT_NE(nullptr, dialog);
    if (dialog) DestroyWindow(dialog);
    return run;
  }

  // The translation of control 5122 as the language file has it, escapes
  // resolved: the entry line right below its source comment.
  static std::string FileTranslation() {
    const std::string file = ReadFileBytes(TestFolder() + "English.lng");
    const size_t comment = file.find("; SETUPDLG control 5122:");
    if (comment == std::string::npos) return "";
    const size_t begin = file.find("=\"", file.find('\n', comment)) + 2;
    const std::string written = file.substr(begin, file.rfind('"', file.find('\r', begin)) - begin);
    static const char kLetters[] = "\"\\nrt";
    static const char kMeanings[] = "\"\\\n\r\t";
    std::string text;
    for (size_t i = 0; i < written.size(); ++i) {
      const char* escape = i + 1 < written.size() && written[i] == '\\' && written[i + 1]
                               ? std::strchr(kLetters, written[i + 1])
                               : nullptr;
      if (escape) {
        text += kMeanings[escape - kLetters];
        ++i;
      } else {
        text += written[i];
      }
    }
    return text;
  }

  static std::string LineFeeds(std::string text) {
    for (size_t at; (at = text.find('\r')) != std::string::npos;) {
      if (at + 1 < text.size() && text[at + 1] == '\n') text.erase(at, 1);
      else text[at] = '\n';
    }
    return text;
  }

  HMODULE richEdit_ = nullptr;
  HMODULE program_ = nullptr;
};

TEST_F(Explanation, TranslatedWhateverLineEndsTheControlHandsBack) {
  const std::string translation = FileTranslation();
  ASSERT_NE(std::string::npos, translation.find("These options control")) << translation;
  ASSERT_NE(std::string::npos, translation.find('\n'));
  for (bool crLf : {false, true}) {
    SCOPED_TRACE(crLf ? "set with CR LF" : "as the template has it");
    const Run run = Localise(crLf);
    ASSERT_NE(std::string::npos, run.before.find(kHelpText)) << "the program's own text";
    // Whether the control kept the CR LF is its own affair; what it handed
    // back, with either line end, must find the entry.
    if (crLf) EXPECT_NE(std::string::npos, run.before.find('\r')) << "the control dropped the CRs";
    EXPECT_EQ(translation, LineFeeds(run.after));
  }
}

}  // namespace
