// File, PathExists and the platform-family query on the real system.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "common/import_hook.h"
#include "common/versions.h"
#include "common/wine_helpers.h"
#include "support/file.h"
#include "support/system.h"

using namespace testing_support;

namespace {

// After a failed OpenExisting the File stays closed, yet SetPosition on it is tolerated and
// CloseFile still reports success.
TEST(File, MissingFileStaysClosed) {
  ScratchFolder folder("file-missing");
  File file;
  EXPECT_FALSE(file.OpenExisting((folder / "none.txt").c_str()));
  EXPECT_FALSE(file.IsOpen());
  EXPECT_FALSE(Exists(folder / "none.txt")) << "opening must never create the file";
  file.SetPosition(10);
  EXPECT_TRUE(file.CloseFile());
}

// ReadBytes returns the count it read, so a 100-byte file fills 100 of 8192 and the next read at
// the end gives 0; SetPosition(90) leaves 100 − 90 = 10 bytes for the third read.
TEST(File, ReadsToTheEndThenZero) {
  ScratchFolder folder("file-read");
  const std::string name = folder / "data.bin";
  WriteFileBytes(name, std::string(100, 'a'));
  File file;
  ASSERT_TRUE(file.OpenExisting(name.c_str()));
  char buffer[8192];
  EXPECT_EQ(100, file.ReadBytes(buffer, sizeof(buffer)));
  EXPECT_EQ(0, file.ReadBytes(buffer, sizeof(buffer)));
  file.SetPosition(90);
  EXPECT_EQ(10, file.ReadBytes(buffer, sizeof(buffer)));
  EXPECT_TRUE(file.CloseFile());
  // A second CloseFile on an already closed File must succeed as well.
  EXPECT_TRUE(file.CloseFile());
}

TEST(File, OthersMayReadAndWriteButNotDeleteWhileOpen) {
  ScratchFolder folder("file-share");
  const std::string name = folder / "shared.txt";
  WriteFileBytes(name, "abc");
  {
    File file;
    ASSERT_TRUE(file.OpenExisting(name.c_str()));
    // This second handle asks for read and write access while sharing both, so it opens only if
    // the File's own handle shares read and write too.
    HANDLE writer = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(INVALID_HANDLE_VALUE, writer) << GetLastError();
    if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
    // Deleting fails while the File is open, since its handle does not share delete.
    EXPECT_FALSE(DeleteFileA(name.c_str()));
  }
  EXPECT_TRUE(DeleteFileA(name.c_str())) << "the destructor closes the file";
}

TEST(PathExists, FilesAndFoldersExistNamesOfNothingDoNot) {
  ScratchFolder folder("path-exists");
  WriteFileBytes(folder / "f.txt", "");
  EXPECT_TRUE(PathExists(folder.Path().c_str()));
  EXPECT_TRUE(PathExists((folder / "f.txt").c_str()));
  EXPECT_FALSE(PathExists((folder / "g.txt").c_str()));
  // An empty path names nothing.
  EXPECT_FALSE(PathExists(""));
}

// Reports NtMajorVersion; run in a copy of this program that Wine presents
// as another Windows version.
TEST(VersionProbe, DISABLED_ReportMajorVersion) { DriverReport(std::to_string(NtMajorVersion())); }

// Each case starts a copy of this program under Wine set to that version; the copy runs only the
// disabled probe, whose report must match the expected text, and on the 9x family that text is
// "0".
TEST(NtMajorVersion, FollowsTheReportedWindowsVersion) {
  struct {
    const char* wineVersion;
    const char* expected;
  } const cases[] = {
      {"win95", "0"}, {"win98", "0"}, {"winme", "0"}, {"nt40", "4"},
      {"win2k", "5"}, {"winxp", "5"}, {"win7", "6"},
      // Without a compatibility manifest, later versions report 6.2.
      {"win10", "6"},
  };
  ScratchFolder folder("nt-version");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wineVersion);
    const DriverRun run =
        RunAsVersion(c.wineVersion, folder.Path(), "VersionProbe.DISABLED_ReportMajorVersion");
    EXPECT_EQ(0, run.exitCode);
    EXPECT_EQ(c.expected, run.report);
  }
}

// The version query the program makes, answered by the test and counted.
struct VersionAnswer {
  // When false, FakeGetVersionExA fails and leaves the info struct untouched.
  bool answers;
  DWORD platform;
  DWORD major;
  DWORD minor;
};
// The hooked function gets no context of its own, so the answer and the call count sit in these
// globals, set by FakeVersionQuery.
VersionAnswer g_answer;
int g_versionQueries = 0;

// Every call is counted, failing ones included; only the platform, major and minor fields are
// filled.
BOOL WINAPI FakeGetVersionExA(OSVERSIONINFOA* info) {
  ++g_versionQueries;
  if (!g_answer.answers) return FALSE;
  info->dwPlatformId = g_answer.platform;
  info->dwMajorVersion = g_answer.major;
  info->dwMinorVersion = g_answer.minor;
  return TRUE;
}

// While this lives the program asks FakeGetVersionExA; the cached answer is
// forgotten at both ends, so the tests after it see the real version again.
class FakeVersionQuery {
 public:
  // The hook is installed first, then the cache is reset, so the next version query goes to
  // FakeGetVersionExA.
  explicit FakeVersionQuery(const VersionAnswer& answer)
      : hook_("GetVersionExA", reinterpret_cast<void*>(FakeGetVersionExA)) {
    g_answer = answer;
    g_versionQueries = 0;
    ResetWindowsVersionCache();
  }
  ~FakeVersionQuery() { ResetWindowsVersionCache(); }
  bool Ready() const { return hook_.Ready(); }

 private:
  ImportHook hook_;
};

TEST(WindowsVersion, AskedOnceAndKept) {
  struct Case {
    const char* name;
    VersionAnswer answer;
    unsigned ntMajor;
    WindowsVersion seen;
  };
  // A 9x answer of 4.10 gives NtMajorVersion 0 but keeps 4.10 in GetWindowsVersion; a failed query
  // falls back to NT 4.0.
  const Case cases[] = {
      {"9x family", {true, VER_PLATFORM_WIN32_WINDOWS, 4, 10}, 0, {4, 10, false}},
      {"NT family", {true, VER_PLATFORM_WIN32_NT, 5, 1}, 5, {5, 1, true}},
      {"failed query counts as NT 4", {false, 0, 0, 0}, 4, {4, 0, true}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const FakeVersionQuery query(row.answer);
    ASSERT_TRUE(query.Ready());
    // Three rounds per case, so the count below shows that only the first round reached the
    // system.
    for (int call = 1; call <= 3; ++call) {
      SCOPED_TRACE(call);
      EXPECT_EQ(row.ntMajor, NtMajorVersion());
      const WindowsVersion& seen = GetWindowsVersion();
      EXPECT_EQ(row.seen.major, seen.major);
      EXPECT_EQ(row.seen.minor, seen.minor);
      EXPECT_EQ(row.seen.ntFamily, seen.ntFamily);
    }
    EXPECT_EQ(1, g_versionQueries) << "the system is asked once";
  }
}

}  // namespace
