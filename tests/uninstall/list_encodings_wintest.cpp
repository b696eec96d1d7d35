// Uninstall.lst as installers' tools write it: ANSI, UTF-8 with and without
// its mark, UTF-16 with its mark; names the code page spells and names it
// does not (reached by their short names). A list that cannot be read as
// what it is changes nothing; a name no ANSI name reaches is left, named,
// and the list with it.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "common/import_hook.h"
#include "common/quiet_run.h"
#include "common/versions.h"
#include "common/wine_helpers.h"
#include "support/exit_codes.h"
#include "uninstall/uninstall.h"
#include "uninstall/uninstall_support.h"

using namespace testing_support;
using namespace uninstall_testing;

namespace {

// Thai letters: in neither code page 1252 nor 936. The German name is in
// 1252.
const std::wstring kThai = L"\u0E01\u0E02";
const std::wstring kGerman = L"Gr\u00F6\u00DFe.txt";

std::string Utf8(const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &out[0], size, nullptr, nullptr);
  out.resize(static_cast<size_t>(size - 1));
  return out;
}

std::string Utf16(const std::wstring& text, bool littleEndian) {
  std::string out;
  for (wchar_t unit : text) {
    const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
    out += littleEndian ? std::string{low, high} : std::string{high, low};
  }
  return out;
}

bool ExistsWide(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The product's files, the names of three code pages among them, and the
// user's own file, which is not listed.
struct Product {
  explicit Product(const Installation& installation) : folder(Wide(installation.Folder())) {
    CreateDirectoryW((folder + L"\\sub").c_str(), nullptr);
    CreateDirectoryW((folder + L"\\sub\\" + kThai).c_str(), nullptr);
    for (const std::wstring& file : files) {
      const HANDLE made = CreateFileW((folder + L"\\" + file).c_str(), GENERIC_WRITE, 0, nullptr,
                                      CREATE_ALWAYS, 0, nullptr);
      EXPECT_NE(INVALID_HANDLE_VALUE, made);
      CloseHandle(made);
    }
  }
  std::wstring folder;
  const std::vector<std::wstring> files = {L"plain.txt", kGerman, kThai + L".txt",
                                           L"sub\\" + kThai + L"\\a.txt", L"Kelvox.exe",
                                           L"mine.txt"};
  // Listed, folders before their contents.
  const std::wstring lines = L"sub\r\nsub\\" + kThai + L"\r\nplain.txt\r\n" + kGerman + L"\r\n" +
                             kThai + L".txt\r\nsub\\" + kThai + L"\\a.txt\r\nKelvox.exe\r\n" +
                             L"uninstall.exe\r\nUninstall.lst\r\n";
  // Every listed file and folder.
  const std::vector<std::wstring> listed = {L"sub", L"sub\\" + kThai, L"plain.txt", kGerman,
                                            kThai + L".txt", L"sub\\" + kThai + L"\\a.txt",
                                            L"Kelvox.exe"};
};

TEST(ListEncodings, EveryEncodingWithItsMarkOrInUtf8NamesItsFilesExactly) {
  struct Case {
    const char* name;
    std::string (*bytes)(const std::wstring& lines);
  } const cases[] = {
      {"UTF-8 with its mark", [](const std::wstring& l) { return "\xEF\xBB\xBF" + Utf8(l); }},
      {"UTF-8 without a mark", [](const std::wstring& l) { return Utf8(l); }},
      {"UTF-16 LE with its mark", [](const std::wstring& l) { return "\xFF\xFE" + Utf16(l, true); }},
      {"UTF-16 BE with its mark",
       [](const std::wstring& l) { return "\xFE\xFF" + Utf16(l, false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Installation installation("list-encoding", true);
    const Product product(installation);
    installation.WriteList(c.bytes(product.lines));
    const QuietRun run = RunQuietly(Quoted(installation.Program()) + " /quiet",
                                    installation.Folder(), installation.Temp());
    EXPECT_EQ(exit_code::kDone, run.exitCode);
    for (const std::wstring& entry : product.listed)
      EXPECT_FALSE(ExistsWide(product.folder + L"\\" + entry)) << Utf8(entry);
    EXPECT_EQ(std::vector<std::string>{"mine.txt"}, NamesBelow(installation.Folder()));
  }
}

// An ANSI list, CR LF, is read byte for byte as it always was: it names what
// the code page spells.
TEST(ListEncodings, AnAnsiListNamesWhatTheCodePageSpells) {
  Installation installation("list-ansi", true);
  const Product product(installation);
  installation.WriteList("plain.txt\r\nGr\xF6\xDF" "e.txt\r\nKelvox.exe\r\nuninstall.exe\r\n"
                         "Uninstall.lst\r\n");
  const QuietRun run = RunQuietly(Quoted(installation.Program()) + " /quiet",
                                  installation.Folder(), installation.Temp());
  EXPECT_EQ(exit_code::kDone, run.exitCode);
  for (const std::wstring& gone : {std::wstring(L"plain.txt"), kGerman, std::wstring(L"Kelvox.exe")})
    EXPECT_FALSE(ExistsWide(product.folder + L"\\" + gone)) << Utf8(gone);
  for (const std::wstring& kept : {kThai + L".txt", L"sub\\" + kThai + L"\\a.txt",
                                   std::wstring(L"mine.txt")})
    EXPECT_TRUE(ExistsWide(product.folder + L"\\" + kept)) << Utf8(kept);
}

// What no list of its encoding holds: nothing at all is changed, the list
// stays, and the exit code is the unreadable list's.
TEST(ListEncodings, AListThatDoesNotReadAsItsEncodingChangesNothing) {
  struct Case {
    const char* name;
    std::string (*bytes)(const std::wstring& lines);
  } const cases[] = {
      {"UTF-16 LE without its mark", [](const std::wstring& l) { return Utf16(l, true); }},
      {"UTF-16 BE without its mark", [](const std::wstring& l) { return Utf16(l, false); }},
      {"UTF-8 with its mark and a broken character",
       [](const std::wstring& l) { return "\xEF\xBB\xBF" + Utf8(l) + "bad\xC3(.txt\r\n"; }},
      {"UTF-16 with a lone surrogate",
       [](const std::wstring& l) { return "\xFF\xFE" + Utf16(l + L"\xD800.txt\r\n", true); }},
      {"UTF-16 with half a character at its end",
       [](const std::wstring& l) { return "\xFF\xFE" + Utf16(l, true) + "x"; }},
      {"ANSI holding a NUL", [](const std::wstring& l) {
         return Utf8(l) + std::string("nul\0.txt\r\n", 10);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Installation installation("list-unreadable", true);
    const Product product(installation);
    installation.WriteList(c.bytes(product.lines));
    const std::string before = TreeSnapshot(installation.Folder());
    const QuietRun run = RunQuietly(Quoted(installation.Program()) + " /quiet",
                                    installation.Folder());
    EXPECT_EQ(exit_code::kListUnreadable, run.exitCode);
    EXPECT_EQ(kNoWindow, run.windows);
    EXPECT_EQ(before, TreeSnapshot(installation.Folder()));
    EXPECT_FALSE(Exists(installation.Script())) << "no script: the program stays";
  }
}

// Where the volume keeps no short names (Wine always makes them, so the
// search is made to answer without one), a name the code page cannot spell
// is out of reach: left and named, and the list stays as the record of it.
HANDLE(WINAPI* g_findFirst)(LPCWSTR, LPWIN32_FIND_DATAW) = nullptr;
HANDLE WINAPI FindWithoutShortNames(LPCWSTR name, LPWIN32_FIND_DATAW found) {
  const HANDLE search = g_findFirst(name, found);
  if (search != INVALID_HANDLE_VALUE) found->cAlternateFileName[0] = L'\0';
  return search;
}

TEST(UninstallDriver, DISABLED_WithoutShortNames) {
  const ImportHook find("FindFirstFileW", reinterpret_cast<void*>(FindWithoutShortNames));
  ASSERT_TRUE(find.Ready());
  g_findFirst = reinterpret_cast<decltype(g_findFirst)>(find.Original());
  const UninstallEnd end = RunUninstall(UninstallMode::kQuiet, OwnPlace());
  DriverReport(std::to_string(static_cast<int>(end)));
}

TEST(ListEncodings, ANameNoShortNameReachesIsLeftWithTheList) {
  Installation installation("list-no-short-names", false);
  const Product product(installation);
  installation.WriteList("\xEF\xBB\xBF" + Utf8(product.lines));
  const DriverRun run =
      RunAsVersion("win7", installation.Folder(), "UninstallDriver.DISABLED_WithoutShortNames");
  EXPECT_EQ(std::to_string(static_cast<int>(UninstallEnd::kLeftBehind)), run.report);
  for (const std::wstring& gone : {std::wstring(L"plain.txt"), kGerman, std::wstring(L"Kelvox.exe")})
    EXPECT_FALSE(ExistsWide(product.folder + L"\\" + gone)) << Utf8(gone);
  for (const std::wstring& kept : {kThai + L".txt", L"sub\\" + kThai + L"\\a.txt",
                                   std::wstring(L"mine.txt"), std::wstring(L"Uninstall.lst")})
    EXPECT_TRUE(ExistsWide(product.folder + L"\\" + kept)) << Utf8(kept);
}

}  // namespace
