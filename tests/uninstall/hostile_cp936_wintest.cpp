// Hostile installation paths in the double-byte code page 936: folder names
// whose last byte, a trail byte, has the value of a backslash, and such names
// together with the characters the interpreter reads as syntax. The real
// program runs, and so does its self-removal script.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "support/exit_codes.h"
#include "common/wine_helpers.h"
#include "uninstall/uninstall_support.h"

using namespace testing_support;
using namespace uninstall_testing;

namespace {

// 淺 (0xB1 0x5C): its trail byte has the value of a backslash; 中 has none.
const std::string kShallow = "\xB1\x5C";
const std::string kMiddle = "\xD6\xD0";

// A folder's own attributes and everything below it.
std::string Snapshot(const std::string& folder) {
  return std::to_string(GetFileAttributesA(folder.c_str())) + "\n" + TreeSnapshot(folder);
}

// A tree no case may change: a plain and a read-only file, a nested file and
// an empty folder.
void PlantTree(const std::string& folder) {
  CreateDirectoryA(folder.c_str(), nullptr);
  WriteFileBytes(folder + "\\a.txt", "mine");
  WriteFileBytes(folder + "\\readonly.txt", "mine");
  SetFileAttributesA((folder + "\\readonly.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  CreateDirectoryA((folder + "\\deep").c_str(), nullptr);
  WriteFileBytes(folder + "\\deep\\b.txt", "mine");
  CreateDirectoryA((folder + "\\empty").c_str(), nullptr);
}

// An installation one level below a scratch folder, so that a sibling can be
// named as the installation folder with more bytes after it; the script runs
// through the real interpreter.
class NestedInstallation {
 public:
  explicit NestedInstallation(const std::string& name)
      : root_("hostile-zh"),
        temp_("hostile-zh temp"),
        folder_(root_ / name),
        tmp_("TMP", temp_.Path().c_str()),
        tempVariable_("TEMP", temp_.Path().c_str()),
        interpreter_(SystemInterpreter().c_str()) {
    CreateDirectoryA(folder_.c_str(), nullptr);
    CopyFileA(ProgramUnderTest().c_str(), Program().c_str(), FALSE);
  }
  const std::string& Root() const { return root_.Path(); }
  const std::string& Folder() const { return folder_; }
  std::string Program() const { return folder_ + "\\uninstall.exe"; }
  std::string Script() const { return FindScript(temp_.Path()); }

 private:
  ScratchFolder root_;
  ScratchFolder temp_;
  std::string folder_;
  ScopedEnvironment tmp_;
  ScopedEnvironment tempVariable_;
  ScopedInterpreter interpreter_;
};

class HostileCp936 : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(936u, GetACP()) << "run with LANG=zh_CN.UTF-8";
    ASSERT_EQ('\\', kShallow[1]);
  }
};

// Were the separator after the folder taken to be there already, the entry
// victims\a.txt would name <root>\中淺victims\a.txt, beside the installation.
TEST_F(HostileCp936, FolderEndingInATrailBackslashByteKeepsItsEntriesInside) {
  const std::string name = kMiddle + kShallow;
  NestedInstallation installation(name);
  const std::string sibling = installation.Root() + "\\" + name + "victims";
  PlantTree(sibling);
  const std::string before = Snapshot(sibling);
  PlantTree(installation.Folder() + "\\victims");
  SetFileAttributesA((installation.Folder() + "\\victims\\readonly.txt").c_str(),
                     FILE_ATTRIBUTE_NORMAL);
  const std::string list =
      "victims\\a.txt\r\nvictims\\readonly.txt\r\nvictims\\deep\\b.txt\r\nvictims\\deep\r\n"
      "victims\\empty\r\nvictims\r\n"
      // Climbing out with trail bytes of the value of a backslash on the way.
      "..\\" +
      name + "victims\\a.txt\r\n" + kShallow + "\\..\\..\\" + name + "victims\\readonly.txt\r\n" +
      kShallow + "..\\..\\" + name + "victims\\empty\r\n" + kMiddle + kShallow + "\\..\\..\\" +
      name + "victims\\deep\\b.txt\r\n" + "uninstall.exe\r\nUninstall.lst\r\n";
  WriteFileBytes(installation.Folder() + "\\Uninstall.lst", list);

  // The files the climbing lines name are there: they count as left, never
  // touched.
  PendingRenames pending;
  EXPECT_EQ(exit_code::kLeftBehind,
            RunAndWait(Quoted(installation.Program()) + " /quiet", installation.Folder(), 60000));
  ASSERT_TRUE(WaitUntilGone(installation.Script(), 60000)) << "the script never ran";
  EXPECT_FALSE(Exists(installation.Folder()));
  EXPECT_EQ(before, Snapshot(sibling));
  EXPECT_TRUE(pending.Deletions().empty());
}

// Trail bytes of the value of a backslash next to what the interpreter reads
// as syntax, in the installation folder and in the temporary folder.
TEST_F(HostileCp936, TrailBackslashBytesWithInterpreterSyntaxAreRemovedWhole) {
  for (const std::string& name : {kShallow + " %TMP% &^! " + kMiddle + kShallow,
                                  kMiddle + kShallow + "!" + kShallow + "%" + kShallow + "^&"}) {
    SCOPED_TRACE(name);
    ScratchFolder outside("hostile-zh-outside");
    PlantTree(outside.Path() + "\\tree");
    const std::string before = Snapshot(outside.Path());
    Installation installation(name.c_str(), true, "uninstall.exe",
                              (" " + kShallow + " %TMP% !" + kShallow).c_str());
    installation.AddFile(kShallow + "\\" + kMiddle + kShallow + ".txt");
    installation.WriteList(kShallow + "\\" + kMiddle + kShallow + ".txt\r\n" + kShallow +
                           "\r\nuninstall.exe\r\nUninstall.lst\r\n");

    EXPECT_EQ(0, installation.Run(" /s"));
    ASSERT_TRUE(installation.WaitForScript()) << "the script never ran";
    EXPECT_FALSE(Exists(installation.Folder()));
    EXPECT_EQ(before, Snapshot(outside.Path()));
  }
}

}  // namespace
