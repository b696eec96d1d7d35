// The real uninstall.exe /setup in code page 936: the program's own Chinese
// texts become link names, descriptions and registry texts intact, and a
// translated link name is judged by characters, not bytes (a trail byte may
// have the value of a backslash).
#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "setup/setup_program_support.h"

using namespace setup_program_testing;

namespace {

// The program's own strings, as code page 936 has them.
std::string Chinese(const wchar_t* text) { return Ansi(text); }

class SetupProgramCp936 : public SetupProgramFixture {
 protected:
  void SetUp() override {
    ASSERT_EQ(936u, GetACP()) << "run with LANG=zh_CN.UTF-8";
    SetupProgramFixture::SetUp();
  }
};

TEST_F(SetupProgramCp936, SilentSetupUsesTheProgramsOwnChineseTexts) {
  const ProductInstallation installation("setup-zh", "", false);
  ExpectEndedByItself(SilentSetup(installation));

  const std::string help = Chinese(L"Kelvox \u4E2D\u6587\u5E2E\u52A9");  // 中文帮助
  const std::string manual =
      Chinese(L"\u63A7\u5236\u53F0 KVX \u4E2D\u6587\u624B\u518C");  // 控制台…手册
  const std::string description =
      Chinese(L"\u5904\u7406 KVX\u3001ZIP \u548C\u5176\u4ED6\u538B\u7F29\u683C\u5F0F");
  for (const std::string& group : {UserGroup(), CommonGroup()}) {
    SCOPED_TRACE(group);
    std::vector<std::string> links = {help + ".lnk", manual + ".lnk", "Kelvox.lnk"};
    std::sort(links.begin(), links.end());
    EXPECT_EQ(links, NamesBelow(group));
    ExpectLink(group + "\\Kelvox.lnk", installation / "Kelvox.exe", description);
    ExpectLink(group + "\\" + help + ".lnk", installation / "Kelvox.hlp", description);
    ExpectLink(group + "\\" + manual + ".lnk", installation / "Kvx.txt", description);
  }
  ExpectText(HKEY_CLASSES_ROOT, "Kelvox", "", Chinese(L"Kelvox \u538B\u7F29\u6587\u4EF6"));
  ExpectText(HKEY_CLASSES_ROOT, "Kelvox.REV", "", Chinese(L"KVX \u6062\u590D\u5377"));
  ExpectText(HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayName",
             Chinese(L"Kelvox \u538B\u7F29\u6587\u4EF6\u7BA1\u7406\u5668"));
}

TEST_F(SetupProgramCp936, TranslatedLinkNamesAreJudgedByCharacters) {
  // 淺 and 乗 end in the byte 0x5C, 說 and 冊 do not.
  const std::string shallow = Chinese(L"\u6DFA");
  const std::string ride = Chinese(L"\u4E57");
  ASSERT_EQ('\\', shallow[1]);
  ASSERT_EQ('\\', ride[1]);
  const LinkNameCase cases[] = {
      {"a backslash trail byte inside and at the end",
       shallow + Chinese(L"\u8AAA Kelvox"),
       Chinese(L"\u624B\u518A") + ride,
       {"Kelvox.lnk", shallow + Chinese(L"\u8AAA Kelvox.lnk"),
        Chinese(L"\u624B\u518A") + ride + ".lnk"}},
      {"real separators between Chinese names",
       Chinese(L"..\\\u542F\u52A8\\\u5E2E\u52A9"),
       Chinese(L"\u624B\u518C:\u6D41"),
       {"Kelvox.lnk"}},
  };
  for (const LinkNameCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetupWithLinkNames(c);
  }
}

// lang/English.lng, copied beside the tests by the build, as uninstall.lng:
// what the translator ships must turn the dialogs and every text English.
TEST_F(SetupProgramCp936, EnglishLanguageFileTurnsSetupEnglish) {
  const ProductInstallation installation("setup-lng", "", false);
  ASSERT_TRUE(CopyFileA((TestFolder() + "English.lng").c_str(),
                        (installation / "uninstall.lng").c_str(), FALSE));

  StartedProcess setup(Quoted(installation.Program()) + " /setup", installation.Folder());
  ASSERT_TRUE(setup.Started());
  const HWND dialog = WaitForProcessWindow(setup.Id(), "#32770", 30000);
  ASSERT_NE(nullptr, dialog);
  EXPECT_EQ("Kelvox setup", WindowText(dialog));
  EXPECT_EQ("OK", WindowText(GetDlgItem(dialog, IDOK)));
  EXPECT_EQ("Select &all", WindowText(GetDlgItem(dialog, IDC_SELECT_ALL)));
  PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  EXPECT_EQ(0, setup.Finish(30000));

  ExpectEndedByItself(SilentSetup(installation));
  ExpectText(HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayName", "Kelvox archive manager");
  ExpectText(HKEY_CLASSES_ROOT, "Kelvox", "", "Kelvox archive");
  const std::vector<std::string> links = {"Console KVX manual.lnk", "Kelvox help.lnk",
                                          "Kelvox.lnk"};
  EXPECT_EQ(links, NamesBelow(UserGroup()));
  ExpectLink(UserGroup() + "\\Kelvox.lnk", installation / "Kelvox.exe",
             "Handles KVX, ZIP and other archive formats");
}

}  // namespace
