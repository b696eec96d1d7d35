// The uninstall entry in the real registry: its commands, the values of this
// release, and its size estimate.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "common/registry_helpers.h"
#include "common/wine_helpers.h"
#include "lang/local_strings.h"
#include "resources/version.h"
#include "shell/uninstall_entry.h"
#include "support/product.h"

using namespace testing_support;

namespace {

const char kUninstallKey[] = KVX_UNINSTALL_KEY;

std::string ReadString(const char* path, const char* name) {
  return ReadText(HKEY_LOCAL_MACHINE, path, name);
}
DWORD ValueCount(const char* path) { return CountsOf(HKEY_LOCAL_MACHINE, path).values; }
std::string Dword(DWORD number) { return std::string(reinterpret_cast<const char*>(&number), 4); }

// The vendor's links, as this build was given them (none by default).
struct Link {
  const char* name;
  const char* url;
};
const Link kLinks[] = {
#ifdef KVX_URL_INFO_ABOUT
    {"URLInfoAbout", KVX_URL_INFO_ABOUT},
#else
    {"URLInfoAbout", nullptr},
#endif
#ifdef KVX_HELP_LINK
    {"HelpLink", KVX_HELP_LINK},
#else
    {"HelpLink", nullptr},
#endif
};

// The key starts missing and is put back as it was.
class UninstallEntry : public ::testing::Test {
 protected:
  void SetUp() override {
    RawDeleteTree(HKEY_LOCAL_MACHINE, kUninstallKey);
    ASSERT_TRUE(strings_.Loaded());
  }

  SavedTree uninstall_{HKEY_LOCAL_MACHINE, kUninstallKey};
  EnglishStrings strings_;
};

TEST_F(UninstallEntry, RunningProgram) {
  RegisterUninstaller(OwnPlace());
  EXPECT_EQ("\"" + TestFolder() + "shell_wintests.exe\"",
            ReadString(kUninstallKey, "UninstallString"));
  EXPECT_EQ("Kelvox archive manager", ReadString(kUninstallKey, "DisplayName"));
}

TEST_F(UninstallEntry, QuotedCommandsAndThisReleasesValues) {
  struct Case {
    const char* program;
    const char* icon;
    const char* location;
  };
  const Case cases[] = {
      {"C:\\Program Files\\Kelvox\\uninstall.exe", "C:\\Program Files\\Kelvox\\Kelvox.exe,0",
       "C:\\Program Files\\Kelvox"},
      {"D:\\uninstall.exe", "D:\\Kelvox.exe,0", "D:\\"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.program);
    // Links an earlier release left: only this build's own may stay.
    WriteRawString(HKEY_LOCAL_MACHINE, kUninstallKey, "URLInfoAbout", "https://old.example/about");
    WriteRawString(HKEY_LOCAL_MACHINE, kUninstallKey, "HelpLink", "https://old.example/help");
    const std::string dayBefore = LocalDateText();
    RegisterUninstaller(PlaceAt(row.program));
    const std::string dayAfter = LocalDateText();
    const std::string quoted = "\"" + std::string(row.program) + "\"";
    EXPECT_EQ(quoted, ReadString(kUninstallKey, "UninstallString"))
        << "a planted C:\\Program.exe must not run instead";
    EXPECT_EQ(quoted + " /quiet", ReadString(kUninstallKey, "QuietUninstallString"));
    EXPECT_EQ("Kelvox archive manager", ReadString(kUninstallKey, "DisplayName"));
    EXPECT_EQ(row.icon, ReadString(kUninstallKey, "DisplayIcon"));
    EXPECT_EQ(row.location, ReadString(kUninstallKey, "InstallLocation"));
    EXPECT_EQ(KVX_PUBLISHER, ReadString(kUninstallKey, "Publisher"));
    EXPECT_EQ(KVX_VERSION_TEXT, ReadString(kUninstallKey, "DisplayVersion"));
    const struct {
      const char* name;
      DWORD value;
    } numbers[] = {{"NoModify", 1}, {"NoRepair", 1}, {"VersionMajor", KVX_VERSION_MAJOR},
                   {"VersionMinor", KVX_VERSION_MINOR}};
    for (const auto& number : numbers) {
      const RawValue value = ReadRaw(HKEY_LOCAL_MACHINE, kUninstallKey, number.name);
      EXPECT_EQ(static_cast<DWORD>(REG_DWORD), value.type) << number.name;
      EXPECT_EQ(Dword(number.value), value.bytes) << number.name;
    }
    EXPECT_EQ("", InstallDateProblem(ReadRaw(HKEY_LOCAL_MACHINE, kUninstallKey, "InstallDate"),
                                     dayBefore, dayAfter));
    // A link only when the build was given one.
    DWORD links = 0;
    for (const Link& link : kLinks) {
      const RawValue value = ReadRaw(HKEY_LOCAL_MACHINE, kUninstallKey, link.name);
      if (link.url == nullptr) {
        EXPECT_FALSE(value.present) << link.name;
      } else {
        EXPECT_EQ(link.url, ReadString(kUninstallKey, link.name));
        ++links;
      }
    }
    // No list beside the program: nothing is counted.
    EXPECT_EQ(std::string(4, '\0'), ReadRaw(HKEY_LOCAL_MACHINE, kUninstallKey, "EstimatedSize").bytes);
    EXPECT_EQ(13u + links, ValueCount(kUninstallKey));
  }
}

// The size counts what the uninstall job would delete: listed files that exist
// inside the folder, each once per line; never what lies outside, a device or
// a folder's own size.
TEST_F(UninstallEntry, EstimatedSizeCountsListedFilesInsideTheFolder) {
  ScratchFolder outside("estimate-outside");
  ScratchFolder folder("estimate");
  WriteFileBytes(outside / "big.bin", std::string(100000, 'o'));
  CreateDirectoryA((folder / "sub").c_str(), nullptr);
  WriteFileBytes(folder / "a.bin", std::string(3000, 'a'));
  WriteFileBytes(folder / "sub\\b.bin", std::string(1000, 'b'));
  WriteFileBytes(folder / "unlisted.bin", std::string(50000, 'u'));
  const std::string outsideName = outside.Path().substr(outside.Path().rfind('\\') + 1);
  const std::string list = "a.bin\r\nsub\\b.bin  \r\nsub\r\nmissing.bin\r\nCON\r\n..\\" +
                           outsideName + "\\big.bin\r\n" + outside.Path() + "\\big.bin\r\n";
  WriteFileBytes(folder / "Uninstall.lst", list);

  RegisterUninstaller(PlaceAt((folder / "uninstall.exe").c_str()));
  const RawValue size = ReadRaw(HKEY_LOCAL_MACHINE, kUninstallKey, "EstimatedSize");
  ASSERT_EQ(static_cast<DWORD>(REG_DWORD), size.type);
  DWORD kilobytes = 0;
  std::memcpy(&kilobytes, size.bytes.data(), sizeof(kilobytes));
  // 3000 + 1000 bytes, rounded up; the list does not name itself.
  EXPECT_EQ(4u, kilobytes);
}

// What lies behind a folder link is not the installation's: the uninstall
// job never touches it, so the size does not count it either. The link is
// made from the host side (scripts/make-link-fixture): Wine cannot make one.
TEST_F(UninstallEntry, EstimatedSizeLeavesOutWhatLiesBehindALinkedFolder) {
  const std::string folder = TestFolder() + "links\\estimate";
  ASSERT_TRUE(Exists(folder + "\\linked\\inner.txt"))
      << "run scripts/make-link-fixture on the tests' links folder first";
  const SavedPath list(folder + "\\Uninstall.lst");
  WriteFileBytes(folder + "\\Uninstall.lst",
                 "own.bin\r\nlinked\\inner.txt\r\nlinked\\deeper\\x.txt\r\nlinked\r\n");
  RegisterUninstaller(PlaceAt((folder + "\\uninstall.exe").c_str()));
  const RawValue size = ReadRaw(HKEY_LOCAL_MACHINE, kUninstallKey, "EstimatedSize");
  ASSERT_EQ(4u, size.bytes.size());
  DWORD kilobytes = 0;
  std::memcpy(&kilobytes, size.bytes.data(), sizeof(kilobytes));
  EXPECT_EQ(1u, kilobytes) << "own.bin alone is 1 KB";
}

TEST_F(UninstallEntry, NoPathNoEntry) {
  // No entry at all: a listed name without a command that uninstalls would
  // stay in the list of installed programs for ever.
  const std::string tooLong = "C:\\" + std::string(1100, 'p') + "\\uninstall.exe";
  for (const std::string& program : {std::string(), tooLong}) {
    SCOPED_TRACE(program.size());
    RegisterUninstaller(PlaceAt(program.c_str()));
    EXPECT_FALSE(RawKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
  }
}

}  // namespace
