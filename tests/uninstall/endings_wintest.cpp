// How the uninstall job of the real program ends when not everything it
// lists goes at once: what stays is counted and named, what goes at the
// restart says so in the exit code, and nothing is taken for gone that is
// not. Package managers take exit code 0 for "everything listed is gone".
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "support/exit_codes.h"
#include "common/versions.h"
#include "common/wine_helpers.h"
#include "support/product.h"
#include "uninstall/uninstall.h"
#include "uninstall/uninstall_support.h"

using namespace testing_support;
using namespace uninstall_testing;

namespace {

constexpr DWORD kBits = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// Runs the program with /s, which must show one box: its text.
std::string SilentRunBox(const Installation& installation) {
  const auto program = installation.Start(" /s");
  if (!program->Started()) return "(not started)";
  const MessageBoxSeen box = CloseMessageBox(program->Id(), 60000);
  EXPECT_EQ(0, program->Finish(30000)) << "a second box?";
  return box.shown ? box.text : "(no box)";
}

// The list and the help index, which the job deletes itself: read-only ones
// too, and one that stays is counted and named.
TEST(UninstallEndings, ListAndHelpIndexGoReadOnlyTooAndCountWhenTheyStay) {
  struct Case {
    const char* file;
    DWORD attributes;
    bool held;
  };
  const Case cases[] = {
      {KVX_LIST_FILE, FILE_ATTRIBUTE_READONLY, false},
      {KVX_LIST_FILE, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN, true},
      {KVX_HELP_INDEX, kBits, false},
      {KVX_HELP_SEARCH_INDEX, FILE_ATTRIBUTE_READONLY, true},
  };
  for (const Case& c : cases) {
    for (const bool quiet : {true, false}) {
      if (!quiet && !c.held) continue;
      SCOPED_TRACE(std::string(c.file) + (c.held ? ", held open" : "") +
                   (quiet ? ", /quiet" : ", /s"));
      Installation installation("endings-own-files", false);
      installation.AddFile("Kelvox.exe");
      installation.WriteList("Kelvox.exe\r\nuninstall.exe\r\n" KVX_LIST_FILE "\r\n");
      const std::string path = installation / c.file;
      if (!Exists(path)) installation.AddFile(c.file);
      ASSERT_TRUE(SetFileAttributesA(path.c_str(), c.attributes));
      ASSERT_EQ(c.attributes, GetFileAttributesA(path.c_str()) & kBits);
      std::unique_ptr<ReadHeldFile> held;
      if (c.held) {
        held = std::make_unique<ReadHeldFile>(path);
        ASSERT_TRUE(held->IsOpen());
      }
      if (quiet) {
        EXPECT_EQ(c.held ? exit_code::kLeftBehind : exit_code::kDone, installation.Run(" /quiet"));
      } else {
        const std::string box = SilentRunBox(installation);
        EXPECT_NE(std::string::npos, box.find(path)) << box;
      }
      held.reset();
      EXPECT_FALSE(Exists(installation / "Kelvox.exe")) << "the job ran";
      EXPECT_EQ(c.held, Exists(path));
      SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
  }
}

// The job in a copy of this test program, where the system cannot tell the
// final path of any open file, as on some RAM disks, image mounts and
// substituted drives.
DWORD WINAPI NoFinalPath(HANDLE, LPSTR, DWORD, DWORD) {
  SetLastError(ERROR_INVALID_FUNCTION);
  return 0;
}

TEST(UninstallDriver, DISABLED_WhereNoFinalPathCanBeTold) {
  SetFinalPathSource(NoFinalPath);
  const UninstallEnd end = RunUninstall(UninstallMode::kQuiet, OwnPlace());
  DriverReport(std::to_string(static_cast<int>(end)));
}

const std::string kDone = std::to_string(static_cast<int>(UninstallEnd::kDone));

TEST(UninstallEndings, WhereNoFinalPathCanBeToldEntriesAreCheckedByNameAndGo) {
  PendingRenames pending;
  Installation installation("endings-no-final-path", false);
  const char* const files[] = {"a.txt", "docs\\b.txt", "docs\\deep\\c.txt", KVX_HELP_INDEX};
  for (const char* file : files) installation.AddFile(file);
  ASSERT_TRUE(SetFileAttributesA((installation / "docs\\b.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  installation.WriteList(
      "docs\r\ndocs\\deep\r\na.txt\r\ndocs\\b.txt\r\ndocs\\deep\\c.txt\r\nuninstall.exe\r\n"
      "Uninstall.lst\r\n");
  const DriverRun run = RunAsVersion("win7", installation.Folder(),
                                     "UninstallDriver.DISABLED_WhereNoFinalPathCanBeTold");
  EXPECT_EQ(0, run.exitCode);
  EXPECT_EQ(kDone, run.report);
  for (const char* file : files) EXPECT_FALSE(Exists(installation / file)) << file;
  EXPECT_FALSE(Exists(installation / "docs"));
  EXPECT_FALSE(Exists(installation / "Uninstall.lst"));
  EXPECT_TRUE(pending.Deletions().empty());
}

// The same below the link fixture's real folder (scripts/make-link-fixture),
// which holds a folder link to the tree beside it: nothing through it is
// reached, what is really there goes. (Wine shows a link to a file with its
// target's attributes and no reparse flag, so by name alone such a link
// cannot be told there; Windows flags it, and the job leaves it.)
TEST(UninstallEndings, WhereNoFinalPathCanBeToldNothingIsReachedThroughAFolderLink) {
  const std::string root = TestFolder() + "links";
  const std::string outside = root + "\\outside";
  const std::string real = root + "\\install\\real";
  ASSERT_TRUE(Exists(outside + "\\dir\\inner.txt"))
      << "run scripts/make-link-fixture build/<build>/tests/links first";
  ASSERT_TRUE(GetFileAttributesA((real + "\\nested").c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);
  const std::string before = TreeSnapshot(outside);

  PendingRenames pending;
  ScratchFolder temp("endings-links-temp");
  ScopedEnvironment tmp("TMP", temp.Path().c_str());
  ScopedEnvironment tempVariable("TEMP", temp.Path().c_str());
  ScopedEnvironment comspec("COMSPEC", IdleInterpreter().c_str());
  const std::string own = real + "\\own-" + std::to_string(GetCurrentProcessId()) + ".txt";
  WriteFileBytes(own, "x");
  WriteFileBytes(real + "\\Uninstall.lst",
                 "nested\\inner.txt\r\nnested\\deeper\\x.txt\r\nnested\\deeper\r\nnested\\empty\r\n"
                 "nested\r\n" +
                     own.substr(real.size() + 1) + "\r\n");
  const DriverRun run =
      RunAsVersion("win7", real, "UninstallDriver.DISABLED_WhereNoFinalPathCanBeTold");
  // The copy stepped aside for its script, which runs nothing here.
  for (const std::string& name : NamesBelow(real)) {
    if (name.rfind("kvxdrv-", 0) == 0) DeleteFileA((real + "\\" + name).c_str());
  }
  DeleteFileA(own.c_str());
  DeleteFileA((real + "\\Uninstall.lst").c_str());

  EXPECT_EQ(kDone, run.report);
  EXPECT_EQ(before, TreeSnapshot(outside));
  EXPECT_TRUE(Exists(real + "\\nested"));
  EXPECT_TRUE(pending.Deletions().empty());
}

// A file in use goes at the next restart, bare of the bits that would keep
// it or hide it till then, and the folders it leaves go after it, deepest
// first, the installation folder last: after the restart nothing of the
// installation is left. /quiet says so with 3010.
TEST(UninstallEndings, AFileInUseGoesAtTheRestartAndItsFoldersAfterIt) {
  struct Case {
    const char* name;
    bool loaded;  // else held open without sharing: it cannot even be renamed
    const char* entry;
    const char* scheduledAs;
    std::vector<std::string> folders;  // scheduled after it, in order
  };
  const Case cases[] = {
      {"a loaded module, renamed", true, "lib\\deep\\data.dll", "lib\\deep\\data.dll.0.tmp",
       {"lib\\deep", "lib"}},
      {"a file held open, under its own name", false, "lib\\locked.bin", "lib\\locked.bin",
       {"lib"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PendingRenames pending;
    Installation installation("endings-in-use", false);
    installation.AddFile("lib\\deep\\gone.txt");
    installation.AddFile("Kelvox.exe");
    const std::string file = installation / c.entry;
    if (c.loaded) {
      ASSERT_TRUE(CopyFileA((TestFolder() + "..\\kvxlng.dll").c_str(), file.c_str(), FALSE));
    } else {
      installation.AddFile(c.entry);
    }
    ASSERT_TRUE(SetFileAttributesA(file.c_str(), kBits));
    ASSERT_EQ(kBits, GetFileAttributesA(file.c_str()) & kBits);
    // Folders before their contents, as installers write them.
    installation.WriteList("lib\r\nlib\\deep\r\nlib\\deep\\gone.txt\r\n" + std::string(c.entry) +
                           "\r\nKelvox.exe\r\nuninstall.exe\r\nUninstall.lst\r\n");
    HMODULE loaded = c.loaded ? LoadLibraryA(file.c_str()) : nullptr;
    std::unique_ptr<HeldFile> held;
    if (c.loaded) {
      ASSERT_NE(nullptr, loaded);
    } else {
      held = std::make_unique<HeldFile>(file);
      ASSERT_TRUE(held->IsOpen());
    }

    EXPECT_EQ(exit_code::kRestartNeeded, installation.Run(" /quiet"));
    if (loaded != nullptr) FreeLibrary(loaded);
    held.reset();

    const std::string scheduled = installation / c.scheduledAs;
    EXPECT_EQ(c.loaded, !Exists(file)) << "renamed out of the way";
    const DWORD attributes = GetFileAttributesA(scheduled.c_str());
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, attributes);
    EXPECT_EQ(0u, attributes & kBits);
    std::vector<std::string> expected{scheduled};
    for (const std::string& folder : c.folders) expected.push_back(installation / folder);
    expected.push_back(installation.Folder());
    EXPECT_EQ(expected, pending.Deletions());
    EXPECT_FALSE(Exists(installation / "Kelvox.exe")) << "the rest went";
    EXPECT_FALSE(Exists(installation / "lib\\deep\\gone.txt"));
  }
}

// Lines the safety rules refuse are never followed; but when one names a
// file that is there, the file the installer meant stays, and the job says
// so: exit code 2, and the file named by the full path the line reaches.
// A line that names nothing there stays silent.
TEST(UninstallEndings, RefusedLinesThatNameAFileThereCountAsLeft) {
  ScratchFolder outside("endings-outside");
  WriteFileBytes(outside / "victim.txt", "mine");
  const std::string outsideName = outside.Path().substr(std::string("C:\\kvxtest\\").size());
  struct Case {
    std::string line;     // {F}: the installation folder
    std::string reached;  // empty: nothing; {F} as above
  };
  const Case cases[] = {
      {"\"kept.txt\"", "{F}\\kept.txt"},
      {"docs\\..\\kept.txt", "{F}\\kept.txt"},
      {"{F}\\kept.txt", "{F}\\kept.txt"},
      {"..\\" + outsideName + "\\victim.txt", outside / "victim.txt"},
      {"\"missing.txt\"", ""},
      {"docs\\..\\missing.txt", ""},
      {"docs\\..\\docs", ""},
      {"..\\" + outsideName, ""},
      {"docs\\..\\uninstall.exe", ""},
      {"docs\\..\\Uninstall.lst", ""},
      {"kept.txt:stream", ""},
      {"\\\\localhost\\C$\\kvxtest\\" + outsideName + "\\victim.txt", ""},
      {"docs\\..\\con", ""},
  };
  auto expand = [](std::string text, const Installation& installation) {
    const size_t at = text.find("{F}");
    if (at != std::string::npos) text.replace(at, 3, installation.Folder());
    return text;
  };
  for (const Case& c : cases) {
    for (const bool quiet : {true, false}) {
      if (!quiet && c.reached.empty()) continue;
      SCOPED_TRACE(c.line + (quiet ? ", /quiet" : ", /s"));
      Installation installation("endings-refused", false);
      installation.AddFile("kept.txt", "mine");
      installation.AddFile("docs\\a.txt");
      installation.WriteList(expand(c.line, installation) +
                             "\r\ndocs\\a.txt\r\ndocs\r\nuninstall.exe\r\nUninstall.lst\r\n");
      if (quiet) {
        EXPECT_EQ(c.reached.empty() ? exit_code::kDone : exit_code::kLeftBehind,
                  installation.Run(" /quiet"));
      } else {
        const std::string reached = expand(c.reached, installation);
        const std::string box = SilentRunBox(installation);
        EXPECT_NE(std::string::npos, box.find(reached)) << box;
      }
      EXPECT_FALSE(Exists(installation / "docs")) << "the job ran";
      EXPECT_EQ("mine", ReadFileBytes(installation / "kept.txt"));
      EXPECT_EQ("mine", ReadFileBytes(outside / "victim.txt"));
    }
  }
}

}  // namespace
