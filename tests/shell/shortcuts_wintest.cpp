// Links and program groups in the special folders of the private prefix,
// made and read back through the real shell-link object.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/registry_helpers.h"
#include "common/system_state.h"
#include "common/versions.h"
#include "common/wine_helpers.h"
#include "lang/local_strings.h"
#include "shell/shell_links.h"
#include "shell/shortcuts.h"
#include "support/shortfall.h"
#include "support/system.h"
#include "support/product.h"

using namespace testing_support;

namespace {

const char kDescription[] = "Handles KVX, ZIP and other archive formats";

struct LinkSeen {
  bool loaded = false;
  std::string target;
  std::string description;
};

LinkSeen ReadLink(const std::string& path) {
  const shell_testing::LinkSeen seen = shell_testing::ReadLink(Wide(path));
  return {seen.loaded, Ansi(seen.target), Ansi(seen.description)};
}

// What a group holds after SetShortcuts made it, and nothing else.
const std::vector<std::string> kGroupLinks = {"Console KVX manual.lnk", "Kelvox help.lnk",
                                              "Kelvox.lnk"};

SetupOptions Options(bool desktop, bool startMenu, bool group) {
  SetupOptions options = {};
  options.flags[setup_option::kDesktopLink] = desktop ? 1 : 0;
  options.flags[setup_option::kStartMenuLink] = startMenu ? 1 : 0;
  options.flags[setup_option::kProgramGroup] = group ? 1 : 0;
  return options;
}

// COM on this thread and the English language module as the string source.
class LinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    ASSERT_TRUE(strings_.Loaded());
    ASSERT_TRUE(noMenuBuilder_.Ready());
  }
  void TearDown() override { CoUninitialize(); }

  EnglishStrings strings_;
  NoMenuBuilder noMenuBuilder_;
  // The buffer setup hands SetShortcuts for the group folder it made.
  char groupFolder_[1024] = "";
};

TEST_F(LinkTest, CreateShortcutSavesTargetAndDescription) {
  ScratchFolder scratch("links");
  const std::string target = "C:\\Program Files\\Kelvox\\Kelvox.exe";
  struct Case {
    const char* name;
    const char* description;
    bool fileThere;
  };
  const Case cases[] = {
      {"with description", kDescription, false},
      {"without description", nullptr, false},
      {"replaces a file", kDescription, true},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const std::string link = scratch / (std::string(row.name) + ".lnk");
    if (row.fileThere) WriteFileBytes(link, "not a link");
    EXPECT_TRUE(CreateShortcut(target.c_str(), link.c_str(), row.description));
    const LinkSeen seen = ReadLink(link);
    ASSERT_TRUE(seen.loaded);
    EXPECT_EQ(target, seen.target);
    EXPECT_EQ(row.description ? row.description : "", seen.description);
  }
}

TEST_F(LinkTest, CreateShortcutRefusesLongRelativeAndTargetlessLinks) {
  ScratchFolder scratch("longlink");
  const std::string folder = scratch.Path() + "\\";
  const std::string target = "C:\\Kelvox\\Kelvox.exe";
  // 259 characters are the most the link object takes.
  const std::string longest = folder + std::string(259 - folder.size() - 4, 'a') + ".lnk";
  ASSERT_EQ(259u, longest.size());
  EXPECT_TRUE(CreateShortcut(target.c_str(), longest.c_str(), kDescription));
  EXPECT_EQ(target, ReadLink(longest).target);
  DeleteFileA(longest.c_str());

  const std::string tooLong = folder + std::string(260 - folder.size() - 4, 'b') + ".lnk";
  ASSERT_EQ(260u, tooLong.size());
  EXPECT_FALSE(CreateShortcut(target.c_str(), tooLong.c_str(), kDescription));
  EXPECT_TRUE(NamesBelow(scratch.Path()).empty()) << "no link, not even a cut one";

  // A target the link object refuses: no link that would open nothing.
  const std::string longTarget = "C:\\" + std::string(300, 'c') + "\\Kelvox.exe";
  const std::string link = folder + "target.lnk";
  EXPECT_FALSE(CreateShortcut(longTarget.c_str(), link.c_str(), kDescription));
  EXPECT_FALSE(Exists(link)) << "saved without its target";

  {
    const CurrentFolder inScratch(scratch.Path());
    EXPECT_FALSE(CreateShortcut(target.c_str(), "Kelvox.lnk", kDescription));
    EXPECT_FALSE(CreateShortcut(target.c_str(), "", kDescription));
  }
  EXPECT_TRUE(NamesBelow(scratch.Path()).empty()) << "nothing under the current folder";
}

TEST_F(LinkTest, DeleteFolderTreeDeletesAllOrRefuses) {
  ScratchFolder scratch("tree");
  const std::string group = scratch / KVX_GROUP_NAME;
  CreateDirectoryA(group.c_str(), nullptr);
  CreateDirectoryA((group + "\\sub").c_str(), nullptr);
  WriteFileBytes(group + "\\notes.txt", "mine");
  WriteFileBytes(group + "\\sub\\deeper.txt", "mine too");
  SetFileAttributesA((group + "\\notes.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_TRUE(DeleteFolderTree(group.c_str()));
  EXPECT_FALSE(Exists(group));
  EXPECT_FALSE(DeleteFolderTree(group.c_str())) << "missing folder";

  // Refused: each of these would reach more than one named folder.
  const std::string victim = scratch / "victim";
  CreateDirectoryA(victim.c_str(), nullptr);
  WriteFileBytes(victim + "\\keep.txt", "keep");
  const CurrentFolder inScratch(scratch.Path());
  const std::string refused[] = {"victim", ".\\victim", "\\kvxtest", victim + "\\", ""};
  for (const std::string& path : refused) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(DeleteFolderTree(path.c_str()));
    EXPECT_TRUE(Exists(victim + "\\keep.txt"));
  }
}

// A group holding a folder link below it (scripts/make-link-fixture's
// group-tree): the shell's recursive delete of older systems follows one
// into what it leads to, so the tree is not handed to it. The group stays
// whole, and what the link leads to is untouched.
TEST_F(LinkTest, DeleteFolderTreeLeavesATreeThatHoldsALink) {
  const std::string root = TestFolder() + "links";
  const std::string group = root + "\\group-tree\\Kelvox";
  ASSERT_TRUE(Exists(group + "\\sub\\nested")) << "scripts/make-link-fixture " << root;
  const std::vector<std::string> outside = NamesBelow(root + "\\outside");
  const std::vector<std::string> tree = NamesBelow(group);
  EXPECT_FALSE(DeleteFolderTree(group.c_str()));
  EXPECT_EQ(tree, NamesBelow(group));
  EXPECT_EQ(outside, NamesBelow(root + "\\outside"));
}

// The links of SetShortcuts in the special folders of the prefix: the
// system state captured first (SystemState, every link place among it),
// the product's links removed for the test, and put back exactly afterwards.
class Shortcuts : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    system_ = std::make_unique<SystemState>();
    ASSERT_TRUE(system_->Valid()) << "a special folder the shell does not name, or a place not saved";
    const LinkPlaces& links = system_->Links();
    desktop_ = links.desktop;
    startMenu_ = links.startMenu;
    programs_ = links.programs;
    commonPrograms_ = links.commonPrograms;
    userGroup_ = links.userGroup;
    commonGroup_ = links.commonGroup;
    groupFolder_[0] = '\0';
  }
  void TearDown() override {
    groupFolder_[0] = '\0';
    system_.reset();
    LinkTest::TearDown();
  }
  void RemoveAll() const {
    DeleteFileA((desktop_ + "\\Kelvox.lnk").c_str());
    DeleteFileA((startMenu_ + "\\Kelvox.lnk").c_str());
    RemoveTreeBelow(programs_, userGroup_);
    RemoveTreeBelow(commonPrograms_, commonGroup_);
  }
  static void ExpectMainLink(const std::string& path) {
    const LinkSeen seen = ReadLink(path);
    ASSERT_TRUE(seen.loaded) << path;
    EXPECT_EQ(TestFolder() + "Kelvox.exe", seen.target);
    EXPECT_EQ(kDescription, seen.description);
  }
  static void ExpectGroup(const std::string& folder) {
    struct Row {
      const char* link;
      const char* target;
    };
    const Row rows[] = {
        {"Kelvox.lnk", "Kelvox.exe"},
        {"Kelvox help.lnk", "Kelvox.hlp"},
        {"Console KVX manual.lnk", "Kvx.txt"},
    };
    for (const Row& row : rows) {
      SCOPED_TRACE(folder + "\\" + row.link);
      const LinkSeen seen = ReadLink(folder + "\\" + row.link);
      ASSERT_TRUE(seen.loaded);
      EXPECT_EQ(TestFolder() + row.target, seen.target);
      EXPECT_EQ(kDescription, seen.description);
    }
  }

  std::string desktop_;
  std::string startMenu_;
  std::string programs_;
  std::string commonPrograms_;
  std::string userGroup_;
  std::string commonGroup_;
  std::unique_ptr<SystemState> system_;
};

TEST_F(Shortcuts, AllOnMakesEveryLinkAndBothGroups) {
  SetShortcuts(Options(true, true, true), OwnPlace(), groupFolder_);
  ExpectMainLink(desktop_ + "\\Kelvox.lnk");
  ExpectMainLink(startMenu_ + "\\Kelvox.lnk");
  ExpectGroup(userGroup_);
  ExpectGroup(commonGroup_);
  EXPECT_EQ(kGroupLinks, NamesBelow(userGroup_));
  EXPECT_STREQ(userGroup_.c_str(), groupFolder_) << "the user's group, no backslash";
}

TEST_F(Shortcuts, DesktopLinkKeptStartMenuLinkRewritten) {
  WriteFileBytes(desktop_ + "\\Kelvox.lnk", "the user's own link");
  WriteFileBytes(startMenu_ + "\\Kelvox.lnk", "a stale link");
  SetShortcuts(Options(true, true, false), OwnPlace(), nullptr);
  EXPECT_EQ("the user's own link", ReadFileBytes(desktop_ + "\\Kelvox.lnk"));
  ExpectMainLink(startMenu_ + "\\Kelvox.lnk");
  EXPECT_FALSE(Exists(userGroup_));
  EXPECT_FALSE(Exists(commonGroup_));
}

TEST_F(Shortcuts, GroupFolderFilledOnlyByTheGroupFlag) {
  struct Case {
    const char* name;
    SetupOptions options;
    bool filled;
  };
  const Case cases[] = {
      {"links without group", Options(true, true, false), false},
      {"nothing", Options(false, false, false), false},
      {"group alone", Options(false, false, true), true},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    lstrcpyA(groupFolder_, "previous");
    SetShortcuts(row.options, OwnPlace(), groupFolder_);
    EXPECT_STREQ(row.filled ? userGroup_.c_str() : "previous", groupFolder_);
    EXPECT_EQ(row.filled, Exists(userGroup_));
  }
}

TEST_F(Shortcuts, SecondRunRewritesGroupLinksAndKeepsOtherFiles) {
  SetShortcuts(Options(false, false, true), OwnPlace(), nullptr);
  WriteFileBytes(userGroup_ + "\\Kelvox help.lnk", "damaged");
  WriteFileBytes(userGroup_ + "\\notes.txt", "the user's file");
  SetShortcuts(Options(false, false, true), OwnPlace(), nullptr);
  ExpectGroup(userGroup_);
  EXPECT_EQ("the user's file", ReadFileBytes(userGroup_ + "\\notes.txt"));
}

TEST_F(Shortcuts, AllOffRemovesLinksAndGroupsWithTheUsersFiles) {
  SetShortcuts(Options(true, true, true), OwnPlace(), nullptr);
  WriteFileBytes(userGroup_ + "\\notes.txt", "added by the user");
  CreateDirectoryA((commonGroup_ + "\\extra").c_str(), nullptr);
  lstrcpyA(groupFolder_, "previous");
  // Twice: the second run finds nothing and changes nothing.
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    SetShortcuts(Options(false, false, false), OwnPlace(), nullptr);
    EXPECT_FALSE(Exists(desktop_ + "\\Kelvox.lnk"));
    EXPECT_FALSE(Exists(startMenu_ + "\\Kelvox.lnk"));
    EXPECT_FALSE(Exists(userGroup_));
    EXPECT_FALSE(Exists(commonGroup_));
  }
  EXPECT_TRUE(Exists(desktop_)) << "the special folders themselves stay";
  EXPECT_TRUE(Exists(SpecialFolder(CSIDL_PROGRAMS, true)));
  EXPECT_STREQ("previous", groupFolder_);
}

// Our read-only links go like read-only list entries; what only bears our
// names (a file where the group would be, a folder where a link would be)
// is the user's and stays.
TEST_F(Shortcuts, RemovesReadOnlyLinksButNothingThatOnlyBearsOurNames) {
  SetShortcuts(Options(true, true, false), OwnPlace(), nullptr);
  for (const std::string& link : {desktop_ + "\\Kelvox.lnk", startMenu_ + "\\Kelvox.lnk"}) {
    ASSERT_TRUE(SetFileAttributesA(link.c_str(), FILE_ATTRIBUTE_READONLY)) << link;
  }
  WriteFileBytes(userGroup_, "a file of the user's, named like the group");
  SetShortcuts(Options(false, false, false), OwnPlace(), nullptr);
  EXPECT_FALSE(Exists(desktop_ + "\\Kelvox.lnk")) << "read-only, still ours";
  EXPECT_FALSE(Exists(startMenu_ + "\\Kelvox.lnk")) << "read-only, still ours";
  EXPECT_EQ("a file of the user's, named like the group", ReadFileBytes(userGroup_));
  DeleteFileA(userGroup_.c_str());

  CreateDirectoryA((desktop_ + "\\Kelvox.lnk").c_str(), nullptr);
  WriteFileBytes(desktop_ + "\\Kelvox.lnk\\mine.txt", "the user's");
  SetShortcuts(Options(false, false, false), OwnPlace(), nullptr);
  EXPECT_EQ("the user's", ReadFileBytes(desktop_ + "\\Kelvox.lnk\\mine.txt"));
  RemoveTreeBelow(desktop_, desktop_ + "\\Kelvox.lnk");
}

// A user's group that is a folder link (scripts/make-link-fixture; the
// user's programs folder is pointed at the fixture for the test): what it
// leads to is somebody else's. Setup writes no link into it and removes no
// earlier link of ours from it, and counts the group it could not make; the
// removal leaves the link and what it leads to alone.
TEST_F(Shortcuts, AGroupThatIsAFolderLinkIsNeitherWrittenIntoNorEmptied) {
  const std::string root = TestFolder() + "links";
  const std::string behind = root + "\\group";
  const std::string earlier = behind + "\\Kelvox-Hilfe.lnk";
  ASSERT_TRUE(Exists(root + "\\programs\\Kelvox")) << "scripts/make-link-fixture " << root;
  ASSERT_EQ(std::vector<std::string>{}, NamesBelow(behind)) << "scripts/make-link-fixture " << root;
  ASSERT_TRUE(CreateShortcut((TestFolder() + "Kelvox.hlp").c_str(), earlier.c_str(), kDescription));
  {
    const std::string explorer = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\";
    const std::string folders = explorer + "User Shell Folders";
    const SavedValue programs(HKEY_CURRENT_USER, folders, L"Programs");
    // Where the shell last found it, which it writes down at every look.
    const SavedValue found(HKEY_CURRENT_USER, explorer + "Shell Folders", L"Programs");
    WriteRaw(HKEY_CURRENT_USER, folders, "Programs", REG_EXPAND_SZ,
             root + "\\programs" + std::string(1, '\0'));
    ASSERT_EQ(root + "\\programs", SpecialFolder(CSIDL_PROGRAMS));

    const int before = shortfall::Read();
    SetShortcuts(Options(false, false, true), OwnPlace(), groupFolder_);
    EXPECT_EQ(before + 1, shortfall::Read()) << "the group not made, counted once";
    EXPECT_EQ(std::vector<std::string>{"Kelvox-Hilfe.lnk"}, NamesBelow(behind));
    ExpectGroup(commonGroup_);

    SetShortcuts(Options(false, false, false), OwnPlace(), nullptr);
    EXPECT_EQ(before + 1, shortfall::Read()) << "a link of the group's name is not ours to remove";
    EXPECT_EQ(std::vector<std::string>{"Kelvox-Hilfe.lnk"}, NamesBelow(behind));
    EXPECT_TRUE(Exists(root + "\\programs\\Kelvox"));
    EXPECT_FALSE(Exists(commonGroup_));
  }
  EXPECT_EQ(programs_, SpecialFolder(CSIDL_PROGRAMS));
  // Emptied for the next run, whatever a fault put there.
  for (const std::string& name : NamesBelow(behind)) DeleteFileA((behind + "\\" + name).c_str());
}

// Runs in a copy of this program that Wine presents as another Windows
// version: SetShortcuts with every flag on ("on") or off ("off"), then
// reports the family it saw and the group folder buffer.
class ShortcutsDriver : public LinkTest {};

TEST_F(ShortcutsDriver, DISABLED_SetShortcuts) {
  const bool on = DriverTask() == "on";
  groupFolder_[0] = '\0';
  SetShortcuts(Options(on, on, on), OwnPlace(), on ? groupFolder_ : nullptr);
  DriverReport(std::to_string(NtMajorVersion()) + "|" + groupFolder_);
}

// The all-users group belongs to the NT family only: on the 9x family
// nothing is made in it and nothing in it is removed. The copy lies beside
// this program, so its links point where ExpectGroup looks.
TEST_F(Shortcuts, AllUsersGroupOnlyOnTheNtFamily) {
  struct Case {
    const char* version;
    bool nt;
  };
  const Case cases[] = {{"win98", false}, {"win2k", true}, {"winxp", true}};
  for (const Case& row : cases) {
    SCOPED_TRACE(row.version);
    RemoveAll();
    // A group of the same name that another installation left for all users.
    const std::string foreign = commonGroup_ + "\\notes.txt";
    if (!row.nt) {
      CreateDirectoryA(commonGroup_.c_str(), nullptr);
      WriteFileBytes(foreign, "not ours to touch");
    }
    auto run = [&](const char* task) {
      const DriverRun driver =
          RunAsVersion(row.version, TestFolder(), "ShortcutsDriver.DISABLED_SetShortcuts", task);
      EXPECT_EQ(0, driver.exitCode) << task;
      return driver.report;
    };

    const std::string made = run("on");
    const std::string family = made.substr(0, made.find('|'));
    EXPECT_EQ(row.nt, family != "0") << "NtMajorVersion in the copy: " << family;
    EXPECT_EQ(userGroup_, made.substr(made.find('|') + 1)) << "the user's group, always";
    ExpectMainLink(desktop_ + "\\Kelvox.lnk");
    ExpectMainLink(startMenu_ + "\\Kelvox.lnk");
    ExpectGroup(userGroup_);
    EXPECT_EQ(kGroupLinks, NamesBelow(userGroup_));
    if (row.nt) {
      ExpectGroup(commonGroup_);
      EXPECT_EQ(kGroupLinks, NamesBelow(commonGroup_));
    } else {
      EXPECT_EQ(std::vector<std::string>{"notes.txt"}, NamesBelow(commonGroup_))
          << "nothing made for all users";
    }

    EXPECT_EQ(family + "|", run("off"));
    EXPECT_FALSE(Exists(desktop_ + "\\Kelvox.lnk"));
    EXPECT_FALSE(Exists(startMenu_ + "\\Kelvox.lnk"));
    EXPECT_FALSE(Exists(userGroup_));
    if (row.nt) {
      EXPECT_FALSE(Exists(commonGroup_));
    } else {
      EXPECT_EQ("not ours to touch", ReadFileBytes(foreign)) << "nothing removed for all users";
    }
    EXPECT_TRUE(Exists(SpecialFolder(CSIDL_PROGRAMS, true)));
  }
}

TEST_F(Shortcuts, DesktopFolderOfTheShell) {
  char path[1024];
  memset(path, 'x', sizeof(path));
  ASSERT_TRUE(GetDesktopFolder(path, sizeof(path)));
  EXPECT_EQ(desktop_, path);
  char small[4];
  memset(small, 'x', sizeof(small));
  EXPECT_FALSE(GetDesktopFolder(small, sizeof(small))) << "a cut folder is no folder";
  EXPECT_STREQ("", small);
}

}  // namespace
