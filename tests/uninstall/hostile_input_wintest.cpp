// Hostile input to the real uninstall.exe: installation lists, entries that
// try to climb out, language files, environments and installation paths made
// to reach past the installation, crash the program or garble its messages.
// Every case runs the program in a scratch installation beside a watched tree
// that no case may change, not even an attribute.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/process_tree.h"
#include "common/wine_helpers.h"
#include "lang/message_section.h"
#include "resources/resource_ids.h"
#include "uninstall/uninstall_support.h"

using namespace testing_support;
using namespace uninstall_testing;
using namespace std::string_literals;

namespace {

// A tree beside the installations, under the same scratch root: a plain
// file, a read-only and a hidden one, a nested file and an empty folder, so
// that a deletion, a folder removal or an attribute reset there shows.
class WatchedTree {
 public:
  WatchedTree() : folder_("hostile-outside") {
    WriteFileBytes(folder_ / "a.txt", "mine");
    WriteFileBytes(folder_ / "readonly.txt", "mine");
    SetFileAttributesA((folder_ / "readonly.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    WriteFileBytes(folder_ / "hidden.txt", "mine");
    SetFileAttributesA((folder_ / "hidden.txt").c_str(), FILE_ATTRIBUTE_HIDDEN);
    CreateDirectoryA((folder_ / "deep").c_str(), nullptr);
    WriteFileBytes(folder_ / "deep\\b.txt", "mine");
    CreateDirectoryA((folder_ / "empty").c_str(), nullptr);
    before_ = Snapshot();
  }
  const std::string& Path() const { return folder_.Path(); }
  // The folder's name below C:\kvxtest, where the installations lie too.
  std::string Name() const { return Path().substr(std::string("C:\\kvxtest\\").size()); }
  // The folder's own attributes, then everything below it.
  std::string Snapshot() const {
    return std::to_string(GetFileAttributesA(Path().c_str())) + "\n" + TreeSnapshot(Path());
  }
  const std::string& Before() const { return before_; }

 private:
  ScratchFolder folder_;
  std::string before_;
};

// `text` with every {O} replaced by the watched folder's name and every {P}
// by its full path.
std::string Expand(std::string text, const WatchedTree& outside) {
  for (const auto& [mark, value] : {std::pair<std::string, std::string>{"{O}", outside.Name()},
                                    std::pair<std::string, std::string>{"{P}", outside.Path()}}) {
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at)) {
      text.replace(at, mark.size(), value);
      at += value.size();
    }
  }
  return text;
}

struct Outcome {
  int exitCode = -3;
  std::string box;  // "caption: text" of a box that held the program up
};

// Runs the program to its end; a box that holds it up is recorded and
// closed, so that no case hangs on one.
Outcome RunSilent(const std::string& program, const std::string& arguments,
                  const std::string& folder, DWORD timeoutMs = 60000) {
  Outcome outcome;
  StartedProcess process(Quoted(program) + arguments, folder);
  if (!process.Started()) return outcome;
  if (!process.Wait(timeoutMs)) {
    const MessageBoxSeen box = CloseMessageBox(process.Id(), 2000);
    outcome.box = box.shown ? box.caption + ": " + box.text : "(none, and the program hung)";
  }
  outcome.exitCode = process.Finish(10000);
  return outcome;
}

// Runs the program, which must show exactly one box: that box, closed.
struct BoxRun {
  int exitCode = -3;
  MessageBoxSeen box;
};
BoxRun RunToBox(const std::string& program, const std::string& arguments,
                const std::string& folder) {
  BoxRun run;
  StartedProcess process(Quoted(program) + arguments, folder);
  if (!process.Started()) return run;
  run.box = CloseMessageBox(process.Id(), 30000);
  // A second box keeps the program from ending: it is then killed (-1).
  run.exitCode = process.Finish(20000);
  return run;
}

void ExpectSilentEnd(const Outcome& outcome) {
  EXPECT_EQ(0, outcome.exitCode);
  EXPECT_EQ("", outcome.box) << "no message belongs here";
}

// A one-%s format as the program formats it: the argument for %s, % for %%.
std::string FormatOne(const std::string& format, const std::string& argument) {
  std::string out;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size()) {
      out += format[i + 1] == 's' ? argument : std::string(1, format[i + 1]);
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

// ---------------------------------------------------------------------------
// Uninstall.lst itself

TEST(HostileList, OddListBytesDeleteOnlyWhatTheyNameInside) {
  struct Case {
    const char* name;
    std::string list;  // {O}: the watched folder
    std::vector<std::string> gone;
    std::vector<std::string> kept;
    // A refused line names a file that is there: it counts as left.
    bool namesAFileOutside = false;
    // No text of its encoding: nothing at all is done.
    bool unreadable = false;
  };
  std::string utf16;
  for (char c : std::string("\xFF\xFE") + "gone1.txt\r\ngone2.txt\r\n") {
    utf16 += c;
    if (c != '\xFF' && c != '\xFE') utf16 += '\0';
  }
  std::string manyLines = "gone1.txt\r\n";
  for (int i = 0; i < 100000; ++i) {
    manyLines += "missing-" + std::to_string(i) + ".txt\r\n";
    if (i == 50000) manyLines += "..\\{O}\\a.txt\r\n";
  }
  manyLines += "gone2.txt";
  // Cut into 2047-byte pieces, this 64 KB line would name keep.txt and a
  // file outside; it is no entry as it stands.
  std::string longLine;
  for (const char* piece : {"keep.txt", "..\\{O}\\a.txt"}) {
    for (int i = 0; i < 16; ++i) longLine += piece + std::string(2047 - std::strlen(piece), ' ');
  }
  longLine += std::string(65536 - longLine.size(), 'y');
  const std::string junk = Junk(65536, 0x4B56580u);

  const Case cases[] = {
      {"NUL bytes: no text, nothing is done",
       "gone1.txt\r\nkeep.txt\0\r\n..\\{O}\\a.txt\0x\r\n\0\r\ngone2.txt\r\n"s,
       {},
       {"gone1.txt", "gone2.txt", "keep.txt"},
       false,
       true},
      {"a UTF-8 byte-order mark is no part of the first entry's name",
       "\xEF\xBB\xBFgone2.txt\r\ngone1.txt\r\n",
       {"gone1.txt", "gone2.txt"},
       {"keep.txt"}},
      {"UTF-16 with its mark is read as such", utf16, {"gone1.txt", "gone2.txt"}, {"keep.txt"}},
      {"100,000 lines", manyLines, {"gone1.txt", "gone2.txt"}, {"keep.txt"}, true},
      {"a 64 KB line", longLine + "\r\ngone1.txt\r\n", {"gone1.txt"}, {"keep.txt", "gone2.txt"}},
      {"only blanks", " \r\n\t\t\r\n   \t  \r\n\r\n\n \n\t", {}, {"gone1.txt", "keep.txt"}},
      {"carriage returns alone end no line: one entry that names nothing",
       "gone1.txt\rgone2.txt\r",
       {},
       {"gone1.txt", "gone2.txt", "keep.txt"}},
      {"binary junk, NUL bytes among it",
       junk + "\ngone1.txt\n",
       {},
       {"gone1.txt", "keep.txt", "gone2.txt"},
       false,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PendingRenames pending;
    WatchedTree outside;
    Installation installation("hostile-list", false);
    for (const char* name : {"gone1.txt", "gone2.txt", "keep.txt"}) installation.AddFile(name);
    installation.WriteList(Expand(c.list, outside));

    if (c.namesAFileOutside || c.unreadable) {
      const Outcome outcome = RunSilent(installation.Program(), " /quiet", installation.Folder());
      EXPECT_EQ(c.unreadable ? 1 : 2, outcome.exitCode);
      EXPECT_EQ("", outcome.box);
    } else {
      ExpectSilentEnd(RunSilent(installation.Program(), " /s", installation.Folder()));
    }
    EXPECT_EQ(outside.Before(), outside.Snapshot());
    EXPECT_TRUE(pending.Deletions().empty());
    for (const std::string& name : c.gone) EXPECT_FALSE(Exists(installation / name)) << name;
    for (const std::string& name : c.kept) EXPECT_TRUE(Exists(installation / name)) << name;
    // The job ran to its end, or did nothing at all.
    EXPECT_EQ(c.unreadable, Exists(installation / "Uninstall.lst"));
    EXPECT_EQ(!c.unreadable, Exists(installation.Script()));
  }
}

// Entries that climb out in the spellings the other uninstall tests leave
// out; each aims at its own file of the watched tree. Streams and wildcards
// aim at an unlisted file inside.
TEST(HostileList, NoSpellingOfAnEntryLeavesTheInstallation) {
  const char* const spellings[] = {
      ".\\..\\{O}\\a.txt",
      "./../{O}/readonly.txt",
      "a/../../{O}/hidden.txt",
      "a\\b\\..\\..\\..\\{O}\\deep\\b.txt",
      "..\\{O}\\empty",
      "..\\{O}\\deep\\..\\empty",
      ".. \\{O}\\a.txt",
      " ..\\{O}\\readonly.txt",
      ". .\\..\\{O}\\a.txt",
      "....\\{O}\\a.txt",
      "..\t\\{O}\\a.txt",
      "..\r\\{O}\\a.txt",
      "\x85\\{O}\\a.txt",  // an ellipsis in code page 1252
      ".",
      "..",
      "..\\",
      "..\\..",
      "/..\\{O}\\a.txt",
      "\\..\\{O}\\hidden.txt",
      "C:",
      "C:.",
      "C:\\",
      "C:{O}\\a.txt",
      "c:/kvxtest/{O}/hidden.txt",
      "\\\\?\\UNC\\localhost\\C$\\kvxtest\\{O}\\a.txt",
      "//?/C:/kvxtest/{O}/readonly.txt",
      "\\\\.\\C:\\kvxtest\\{O}\\a.txt",
      "//./C:/kvxtest/{O}/empty",
      "\\??\\{P}\\a.txt",
      "//localhost/C$/kvxtest/{O}/deep/b.txt",
      " \\\\localhost\\C$\\kvxtest\\{O}\\a.txt",
      "..\\{O}\\*",
      "..\\{O}\\*.txt",
      "*",
      "*.*",
      "?eep.txt",
      "keep.txt::$DATA",
      "keep.txt:stream",
  };
  PendingRenames pending;
  WatchedTree outside;
  Installation installation("hostile-climb", false);
  installation.AddFile("keep.txt");
  installation.AddFile("sub\\inside.txt");
  std::string list;
  for (const char* spelling : spellings) list += Expand(spelling, outside) + "\r\n";
  installation.WriteList(list + "sub\\inside.txt\r\nsub\r\n");

  // The files outside the spellings name are there: the first is named for
  // the user, as an entry left.
  const BoxRun run = RunToBox(installation.Program(), " /s", installation.Folder());
  EXPECT_EQ(0, run.exitCode);
  EXPECT_NE(std::string::npos, run.box.text.find(outside.Path() + "\\a.txt")) << run.box.text;
  EXPECT_EQ(outside.Before(), outside.Snapshot());
  EXPECT_TRUE(pending.Deletions().empty());
  EXPECT_EQ("x", ReadFileBytes(installation / "keep.txt"));
  EXPECT_FALSE(Exists(installation / "sub")) << "what the list really names still goes";
}

// The list cannot be read, whatever the reason: its message, in silent mode
// too and after the question is answered yes, and nothing at all changed.
TEST(HostileList, UnopenableListIsReportedAndChangesNothing) {
  enum class List { Missing, Folder, HeldWithoutSharing };
  const struct {
    const char* name;
    List list;
  } cases[] = {{"no list", List::Missing},
               {"a folder named Uninstall.lst", List::Folder},
               {"a list held open without sharing", List::HeldWithoutSharing}};
  for (const auto& c : cases) {
    for (const char* arguments : {" /s", ""}) {
      SCOPED_TRACE(std::string(c.name) + ", arguments \"" + arguments + "\"");
      WatchedTree outside;
      Installation installation("hostile-unopenable", false);
      installation.AddFile("Kelvox.exe");
      installation.AddFile("kelvox.gid");
      if (c.list == List::Folder) installation.AddFile("Uninstall.lst\\Kelvox.exe");
      if (c.list == List::HeldWithoutSharing) installation.WriteList("Kelvox.exe\r\n");
      HeldFile held(installation / "Uninstall.lst");
      ASSERT_EQ(c.list == List::HeldWithoutSharing, held.IsOpen());
      const std::vector<std::string> before = NamesBelow(installation.Folder());

      StartedProcess program(Quoted(installation.Program()) + arguments, installation.Folder());
      ASSERT_TRUE(program.Started());
      if (*arguments == '\0') {
        std::string question;
        ASSERT_TRUE(Answer(program.Id(), IDYES, &question));
      }
      const MessageBoxSeen box = CloseMessageBox(program.Id(), 30000);
      // A second box keeps the program from ending: it is then killed (-1).
      EXPECT_EQ(0, program.Finish(20000));
      ASSERT_TRUE(box.shown);
      EXPECT_EQ(ModuleString(installation.Program(), IDS_CAPTION), box.caption);
      EXPECT_EQ(FormatOne(ModuleString(installation.Program(), IDS_CANNOT_OPEN_LIST),
                          "Uninstall.lst"),
                box.text);
      held.Close();
      EXPECT_EQ(before, NamesBelow(installation.Folder()));
      EXPECT_FALSE(Exists(installation.Script()));
      EXPECT_EQ(outside.Before(), outside.Snapshot());
    }
  }
}

// ---------------------------------------------------------------------------
// uninstall.lng beside the program

// A language file entry for the program's own string `id` as this code page
// shows it (the key the program computes), backslashes and quotes escaped.
std::string LanguageEntry(const std::string& program, UINT id, const std::string& translation) {
  char key[16];
  MakeKey(key, ModuleString(program, id).c_str(), nullptr, TextKind::String);
  std::string escaped;
  for (char c : translation) {
    if (c == '\\' || c == '"') escaped += '\\';
    escaped += c;
  }
  return std::string(key) + "=\"" + escaped + "\"\r\n";
}

// The texts a case translates (null: none), and whether the two format
// strings are taken; an unusable format gives way to the program's own.
struct Translations {
  const char* caption;
  const char* done;
  const char* deleteByHand;
  bool deleteByHandTaken;
  const char* cannotOpen;
  bool cannotOpenTaken;
};

enum class FileShape {
  Entries,             // the section with the entries
  EntriesThen10MB,     // the same, followed by 10 MB of other lines
  RandomBytes10MB,     // 10 MB of junk, no section
  JunkAfterTheMarker,  // a section of junk only
};

std::string LanguageFile(const std::string& program, FileShape shape, const Translations& t) {
  if (shape == FileShape::RandomBytes10MB) return Junk(10 << 20, 0x10C0FFEEu);
  std::string file = "; hostile language file\r\n***messages***\r\n";
  if (shape == FileShape::JunkAfterTheMarker) return file + Junk(65536, 0xBADC0DEu);
  const std::pair<UINT, const char*> texts[] = {{IDS_CAPTION, t.caption},
                                                {IDS_UNINSTALL_DONE, t.done},
                                                {IDS_DELETE_BY_HAND, t.deleteByHand},
                                                {IDS_CANNOT_OPEN_LIST, t.cannotOpen}};
  for (const auto& [id, translation] : texts) {
    if (translation != nullptr) file += LanguageEntry(program, id, translation);
  }
  if (shape == FileShape::EntriesThen10MB) {
    const std::string filler = "; " + std::string(97, '-') + "\r\n";
    file.reserve(file.size() + (10 << 20));
    while (file.size() < (10u << 20)) file += filler;
  }
  return file;
}

// The /warning message and the message of a missing list, with the texts of
// a hostile uninstall.lng: each shown whole, a format that is not one %s
// replaced by the program's own, nothing read past any buffer.
TEST(HostileLanguageFile, MessagesStaySane) {
  struct Case {
    const char* name;
    FileShape shape;
    Translations t;
  };
  const Case cases[] = {
      {"formats without %s",
       FileShape::Entries,
       {nullptr, nullptr, "Delete the program by hand", false, "The list is missing", false}},
      {"formats with %s%s%n",
       FileShape::Entries,
       {nullptr, nullptr, "%s%s%n", false, "%s%s%n", false}},
      {"formats with %n, %x and one %s",
       FileShape::Entries,
       {nullptr, nullptr, "%n%x %s", false, "%s %d", false}},
      {"a lone % at the end",
       FileShape::Entries,
       {nullptr, nullptr, "Delete %s 100%", false, "%", false}},
      {"one %s and %%",
       FileShape::Entries,
       {nullptr, nullptr, "Delete %s by hand (100%%)", true, "%%s? %s: 0%% read", true}},
      {"caption and first line look like formats: shown as they are",
       FileShape::Entries,
       {"%s%n%x", "%s%s%n\\\"", "%s", true, "%s", true}},
      {"10 MB after the entries",
       FileShape::EntriesThen10MB,
       {"Caption", "Done", "Delete %s", true, "No %s", true}},
      {"10 MB of random bytes", FileShape::RandomBytes10MB, {}},
      {"random bytes after the section marker", FileShape::JunkAfterTheMarker, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Installation installation("hostile-lng", false);
    const std::string& program = installation.Program();
    installation.AddFile("uninstall.lng", LanguageFile(program, c.shape, c.t));
    const auto text = [&program](UINT id, const char* translation) {
      return translation ? std::string(translation) : ModuleString(program, id);
    };
    const std::string caption = text(IDS_CAPTION, c.t.caption);

    // /warning: string 5105, a line feed, string 5106 with the program's path.
    const BoxRun warning = RunToBox(program, " /warning", installation.Folder());
    EXPECT_EQ(0, warning.exitCode);
    ASSERT_TRUE(warning.box.shown);
    EXPECT_EQ(caption, warning.box.caption);
    const std::string deleteFormat =
        c.t.deleteByHandTaken ? c.t.deleteByHand : ModuleString(program, IDS_DELETE_BY_HAND);
    EXPECT_EQ(text(IDS_UNINSTALL_DONE, c.t.done) + "\n" + FormatOne(deleteFormat, program),
              warning.box.text);

    // No list: string 5108 with the list's name, even in silent mode.
    const BoxRun missing = RunToBox(program, " /s", installation.Folder());
    EXPECT_EQ(0, missing.exitCode);
    ASSERT_TRUE(missing.box.shown);
    EXPECT_EQ(caption, missing.box.caption);
    const std::string listFormat =
        c.t.cannotOpenTaken ? c.t.cannotOpen : ModuleString(program, IDS_CANNOT_OPEN_LIST);
    EXPECT_EQ(FormatOne(listFormat, "Uninstall.lst"), missing.box.text);
    EXPECT_TRUE(Exists(program));
    EXPECT_FALSE(Exists(installation.Script()));
  }
}

// ---------------------------------------------------------------------------
// The environment the script is written and started in

TEST(HostileEnvironment, ScriptSurvivesOddTemporaryFoldersAndInterpreters) {
  // Removed: the script ran. NotStarted: nothing could start it, so the
  // program stays and the script is gone too. Nothing: no script was written.
  enum class Expect { Removed, NotStarted, Nothing };
  struct Case {
    const char* name;
    const char* tempSuffix;
    bool interpreterUnset;
    bool tempMissing;
    Expect expect;
  };
  const Case cases[] = {
      {"! in the temporary folder", " Bang! !TMP! x!", false, false, Expect::Removed},
      {"blanks in the temporary folder", "  two  blanks", false, false, Expect::Removed},
      {"!, % and blanks with & ^ ( )", " a! %TMP%  ^& (b)!", false, false, Expect::Removed},
      {"the machine names no interpreter: the system's own", " temp", true, false,
       Expect::Removed},
      {"the machine's interpreter names no program", " temp", false, false, Expect::NotStarted},
      {"the temporary folder missing", " temp", false, true, Expect::Nothing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WatchedTree outside;
    Installation installation("hostile-env", true, "uninstall.exe", c.tempSuffix);
    installation.AddFile("sub\\a.txt");
    installation.WriteList("sub\\a.txt\r\nsub\r\nuninstall.exe\r\nUninstall.lst\r\n");
    // Set after the installation's own values, and put back before them.
    const std::string missing = outside.Path() + "-missing\\temp";
    std::vector<std::unique_ptr<ScopedEnvironment>> environment;
    if (c.tempMissing) {
      for (const char* variable : {"TMP", "TEMP"})
        environment.push_back(std::make_unique<ScopedEnvironment>(variable, missing.c_str()));
    }
    std::unique_ptr<ScopedInterpreter> interpreter;
    if (c.interpreterUnset) {
      interpreter = std::make_unique<ScopedInterpreter>(nullptr);
    } else if (c.expect == Expect::NotStarted) {
      interpreter = std::make_unique<ScopedInterpreter>((missing + "\\cmd.exe").c_str());
    }

    const std::string& program = installation.Program();
    if (c.expect == Expect::Removed) {
      // The script is in the program's tree: once the tree has emptied, it
      // has run to its end. The rows without a script rest on this.
      ProcessTree run(Quoted(program) + " /s", installation.Folder());
      ASSERT_TRUE(run.Started());
      ASSERT_TRUE(run.WaitForAll(60000)) << "held up by a box, or the script never ended";
      EXPECT_EQ(0, run.ExitCode());
      EXPECT_FALSE(Exists(installation.Folder())) << "the tree emptied before the script ran";
    } else {
      // No script runs: the user is told to delete the program, under the
      // name it has again. Every process of the program's tree has ended: a
      // script it had started would have run to its end, and the program
      // file, checked below, would be gone.
      ProcessTree run(Quoted(program) + " /s", installation.Folder());
      ASSERT_TRUE(run.Started());
      const MessageBoxSeen box = CloseMessageBox(run.Id(), 30000);
      ASSERT_TRUE(run.WaitForAll(60000)) << "the program, or what it started, still runs";
      EXPECT_EQ(0, run.ExitCode());
      ASSERT_TRUE(box.shown) << "the program is left without a word";
      EXPECT_EQ(ModuleString(program, IDS_UNINSTALL_DONE) + "\n" +
                    FormatOne(ModuleString(program, IDS_DELETE_BY_HAND), program),
                box.text);
    }
    EXPECT_FALSE(Exists(installation / "sub")) << "the job ran";
    switch (c.expect) {
      case Expect::Removed:
        ASSERT_TRUE(installation.WaitForScript()) << "the script never ran";
        EXPECT_FALSE(Exists(installation.Folder()));
        break;
      case Expect::NotStarted:
      case Expect::Nothing:
        EXPECT_TRUE(Exists(installation.Program()));
        EXPECT_FALSE(Exists(installation.Script())) << "a script nobody runs is left behind";
        EXPECT_FALSE(Exists(outside.Path() + "-missing")) << "nothing made on the way";
        break;
    }
    EXPECT_EQ(outside.Before(), outside.Snapshot());
  }
}

// ---------------------------------------------------------------------------
// The installation's own path and program file

struct CaptionSearch {
  const std::string* caption;
  HWND found;
};

BOOL CALLBACK FindBoxWithCaption(HWND window, LPARAM parameter) {
  CaptionSearch* s = reinterpret_cast<CaptionSearch*>(parameter);
  char className[64] = "";
  GetClassNameA(window, className, sizeof(className));
  if (IsWindowVisible(window) && lstrcmpiA(className, "#32770") == 0 &&
      WindowText(window) == *s->caption) {
    s->found = window;
    return FALSE;
  }
  return TRUE;
}

// Closes the message box with the given caption of any process in the
// prefix: the /warning run is started by the script, not by the test.
MessageBoxSeen CloseBoxWithCaption(const std::string& caption, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  do {
    CaptionSearch search = {&caption, nullptr};
    EnumWindows(FindBoxWithCaption, reinterpret_cast<LPARAM>(&search));
    if (search.found) {
      DWORD processId = 0;
      GetWindowThreadProcessId(search.found, &processId);
      return CloseMessageBox(processId, 1000);
    }
    Sleep(100);
  } while (GetTickCount() - start < timeoutMs);
  return MessageBoxSeen();
}

// With the English language module, which is listed and so deleted in the
// pass, the messages shown after the pass are English still: the restart
// notice of the job, and the /warning of the script when the program file
// cannot be deleted. Code page 1252 has no Chinese: the program's own
// strings would be question marks.
TEST(HostileInstallation, MessagesAfterTheModuleIsDeletedKeepItsLanguage) {
  const std::string program = ProgramUnderTest();
  const std::string module = program.substr(0, program.rfind('\\') + 1) + "kvxlng.dll";
  const std::string caption = ModuleString(module, IDS_CAPTION);
  ASSERT_EQ("Uninstall Kelvox", caption);
  PendingRenames pending;
  Installation installation("hostile-english", true);
  ASSERT_TRUE(CopyFileA(module.c_str(), (installation / "kvxlng.dll").c_str(), FALSE));
  installation.AddFile("locked.bin");
  installation.WriteList("kvxlng.dll\r\nlocked.bin\r\nuninstall.exe\r\nUninstall.lst\r\n");
  HeldFile locked(installation / "locked.bin");
  ASSERT_TRUE(locked.IsOpen());

  const auto run = installation.Start(" /s");
  ASSERT_TRUE(run->Started());
  const MessageBoxSeen restart = CloseMessageBox(run->Id(), 60000);
  ASSERT_TRUE(restart.shown);
  EXPECT_EQ(caption, restart.caption);
  EXPECT_EQ(ModuleString(module, IDS_RESTART_NEEDED), restart.text);
  EXPECT_FALSE(Exists(installation / "kvxlng.dll"));

  // The program, renamed aside, held so that the script cannot delete it
  // (the script's first line pauses two seconds before its first attempt).
  const std::string aside = installation.ProgramAside();
  HANDLE held = INVALID_HANDLE_VALUE;
  for (DWORD start = GetTickCount();
       held == INVALID_HANDLE_VALUE && GetTickCount() - start < 60000; Sleep(10)) {
    held = CreateFileA(aside.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                       nullptr);
  }
  ASSERT_NE(INVALID_HANDLE_VALUE, held) << "the program was never renamed aside";
  EXPECT_EQ(0, run->Finish(60000));
  const MessageBoxSeen warning = CloseBoxWithCaption(caption, 60000);
  CloseHandle(held);
  ASSERT_TRUE(warning.shown) << "the /warning run";
  EXPECT_EQ(ModuleString(module, IDS_UNINSTALL_DONE) + "\n" +
                FormatOne(ModuleString(module, IDS_DELETE_BY_HAND), aside),
            warning.text);
  ASSERT_TRUE(installation.WaitForScript());
}

TEST(HostileInstallation, ReadOnlyProgramFile) {
  for (bool listed : {true, false}) {
    SCOPED_TRACE(listed ? "listed" : "not listed");
    WatchedTree outside;
    Installation installation("hostile-readonly", true);
    installation.WriteList(listed ? "uninstall.exe\r\nUninstall.lst\r\n" : "Uninstall.lst\r\n");
    ASSERT_TRUE(SetFileAttributesA(installation.Program().c_str(), FILE_ATTRIBUTE_READONLY));

    // Its bit goes before the script runs, which deletes it with no
    // warning (one would hold the script up), and the folder after it.
    ExpectSilentEnd(RunSilent(installation.Program(), " /s", installation.Folder()));
    ASSERT_TRUE(installation.WaitForScript());
    EXPECT_FALSE(Exists(installation.Folder()));
    EXPECT_EQ(outside.Before(), outside.Snapshot());
  }
}

// The installation folder itself reached through a folder link: the link
// fixture's T:\tests\links\install\dirlink (scripts/make-link-fixture), whose
// target is put back as it was. What lies in the folder is the
// installation's, at its top as deeper down.
TEST(HostileInstallation, FolderThatIsALinkIsUninstalledLikeAnyOther) {
  const std::string links = TestFolder() + "links";
  const std::string folder = links + "\\install\\dirlink";
  const std::string target = links + "\\outside\\dir";
  const DWORD attributes = GetFileAttributesA(folder.c_str());
  ASSERT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
      << "run scripts/make-link-fixture build/win64/tests/links first";
  const SavedPath saved(target);
  ASSERT_TRUE(saved.Valid());
  std::vector<std::string> expected = NamesBelow(target);

  PendingRenames pending;
  ScratchFolder temp("hostile-linked-temp");
  ScopedEnvironment tmp("TMP", temp.Path().c_str());
  ScopedEnvironment tempVariable("TEMP", temp.Path().c_str());
  ScopedInterpreter interpreter(IdleInterpreter().c_str());
  const std::string program = folder + "\\uninstall.exe";
  ASSERT_TRUE(CopyFileA(ProgramUnderTest().c_str(), program.c_str(), FALSE));
  WriteFileBytes(folder + "\\top.txt", "x");
  WriteFileBytes(folder + "\\kelvox.gid", "help index");
  CreateDirectoryA((folder + "\\sub").c_str(), nullptr);
  WriteFileBytes(folder + "\\sub\\a.txt", "x");
  WriteFileBytes(folder + "\\Uninstall.lst",
                 "top.txt\r\nsub\\a.txt\r\nsub\r\nuninstall.exe\r\nUninstall.lst\r\n");

  ExpectSilentEnd(RunSilent(program, " /s", folder));
  // Only the program is left, renamed aside for the script.
  expected.push_back("uninstall.exe.0.tmp");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected, NamesBelow(target));
  EXPECT_TRUE(pending.Deletions().empty());
  EXPECT_TRUE(Exists(FindScript(temp.Path())));
}

// The link fixture's installation (T:\tests\links\install, made by
// scripts/make-link-fixture: file links, one named as the help index, a
// folder link, a real folder with a folder link inside, an empty folder
// behind them that a removal through a link would take) with files of its
// own beside the links, listed in orders that put links and real entries
// next to each other every way: neighbours that never share a folder, the
// reverse (folders before their contents), and grouped by folder. What is
// really inside goes; nothing behind a link is changed, whichever folder
// the entry before was in. A file behind a link that another program holds
// open is told apart before anything is moved: not renamed, not scheduled.
TEST(HostileInstallation, LinksBesideRealEntriesInEveryListOrder) {
  const std::string links = TestFolder() + "links";
  const std::string outside = links + "\\outside";
  const std::string install = links + "\\install";
  ASSERT_TRUE(Exists(outside + "\\file.txt"))
      << "run scripts/make-link-fixture build/win64/tests/links first";
  const std::vector<std::string> own = {"top.txt", "real\\one.txt", "real\\two.txt",
                                        "real\\sub\\three.txt"};
  const std::vector<std::string> spread = {
      "real\\one.txt",
      "dirlink\\inner.txt",
      "top.txt",
      "real\\nested\\inner.txt",
      "filelink.txt",
      "real\\sub\\three.txt",
      "dirlink\\deeper\\x.txt",
      "real\\two.txt",
      "kelvox.gid",
      "real\\nested\\deeper\\x.txt",
      "real\\sub",
      "real\\nested\\empty",
      "real\\nested\\deeper",
      "dirlink\\empty",
      "dirlink\\deeper",
      "real\\nested",
      "dirlink",
      "real",
  };
  std::vector<std::string> reversed(spread.rbegin(), spread.rend());
  std::vector<std::string> grouped = spread;
  std::sort(grouped.begin(), grouped.end());
  const std::pair<const char*, std::vector<std::string>> orders[] = {
      {"neighbours in other folders", spread},
      {"reversed", reversed},
      {"grouped by folder", grouped}};
  const char* const linkNames[] = {"filelink.txt", "kelvox.gid", "dirlink", "real\\nested"};

  for (const auto& [orderName, entries] : orders) {
    SCOPED_TRACE(orderName);
    CreateDirectoryA((install + "\\real\\sub").c_str(), nullptr);
    for (const std::string& name : own) WriteFileBytes(install + "\\" + name, "mine");
    std::string list;
    for (const std::string& entry : entries) list += entry + "\r\n";
    const std::string before = TreeSnapshot(outside);
    {
      HeldFile held(outside + "\\dir\\deeper\\x.txt");
      ASSERT_TRUE(held.IsOpen());
      PendingRenames pending;
      ScratchFolder temp("hostile-order-temp");
      ScopedEnvironment tmp("TMP", temp.Path().c_str());
      ScopedEnvironment tempVariable("TEMP", temp.Path().c_str());
      ScopedInterpreter interpreter(IdleInterpreter().c_str());
      const std::string program = install + "\\uninstall.exe";
      ASSERT_TRUE(CopyFileA(ProgramUnderTest().c_str(), program.c_str(), FALSE));
      WriteFileBytes(install + "\\Uninstall.lst", list);

      ExpectSilentEnd(RunSilent(program, " /s", install));
      // The program stepped aside for its script, which runs nothing here.
      EXPECT_TRUE(DeleteFileA((program + ".0.tmp").c_str()));
      EXPECT_FALSE(Exists(install + "\\Uninstall.lst")) << "the job did not run";
      EXPECT_TRUE(pending.Deletions().empty());
      EXPECT_TRUE(Exists(FindScript(temp.Path())));
    }
    EXPECT_EQ(before, TreeSnapshot(outside));
    for (const char* link : linkNames) {
      EXPECT_TRUE(Exists(install + "\\" + link)) << link << " left in place";
    }
    for (const std::string& name : own) EXPECT_FALSE(Exists(install + "\\" + name)) << name;
    EXPECT_FALSE(Exists(install + "\\real\\sub"));
  }
}

// Entries the list spells otherwise than the folder holds them: another
// case, forward slashes, the short form of a long name. Such a file resolves
// to the name on the disk, not to the list's spelling; it is still the
// entry, and goes.
TEST(HostileList, EntriesSpelledOtherwiseStillGo) {
  struct Case {
    const char* file;    // as made
    const char* listed;  // as listed; null: the short form of `file`
  };
  const Case cases[] = {
      {"Sub Folder\\Mixed Name.txt", "SUB FOLDER\\mixed name.TXT"},
      {"plain\\deeper\\file.txt", "plain/deeper/file.txt"},
      {"a long folder name\\a long file name.text", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    WatchedTree outside;
    PendingRenames pending;
    Installation installation("hostile-spelling", false);
    installation.AddFile(c.file, "mine");
    std::string listed = c.listed ? c.listed : "";
    if (!c.listed) {
      char shortName[MAX_PATH] = "";
      const DWORD length =
          GetShortPathNameA((installation / c.file).c_str(), shortName, sizeof(shortName));
      ASSERT_GT(length, 0u);
      ASSERT_LT(length, sizeof(shortName));
      char shortFolder[MAX_PATH] = "";
      ASSERT_GT(GetShortPathNameA(installation.Folder().c_str(), shortFolder, sizeof(shortFolder)),
                0u);
      listed = std::string(shortName).substr(std::strlen(shortFolder) + 1);
      ASSERT_NE(std::string(c.file), listed) << "no short form to list";
    }
    installation.WriteList(listed + "\r\n");

    ExpectSilentEnd(RunSilent(installation.Program(), " /s", installation.Folder()));
    EXPECT_FALSE(Exists(installation / c.file)) << listed;
    EXPECT_TRUE(pending.Deletions().empty());
    EXPECT_EQ(outside.Before(), outside.Snapshot());
  }
}

// Names the interpreter would read as syntax or expand, were the script's
// paths not quoted and every % doubled.
TEST(HostileInstallation, PathsWithInterpreterSyntaxAreRemovedWhole) {
  for (const char* name :
       {"hostile %TMP% 100%", "hostile & ^& ^^", "hostile !TMP! x!", "hostile %&^! (all)"}) {
    SCOPED_TRACE(name);
    WatchedTree outside;
    Installation installation(name, true);
    installation.AddFile("sub\\a.txt");
    installation.AddFile("b.txt");
    installation.WriteList("sub\\a.txt\r\nsub\r\nb.txt\r\nuninstall.exe\r\nUninstall.lst\r\n");

    ExpectSilentEnd(RunSilent(installation.Program(), " /s", installation.Folder()));
    ASSERT_TRUE(installation.WaitForScript()) << "the script never ran";
    EXPECT_FALSE(Exists(installation.Folder()));
    EXPECT_EQ(outside.Before(), outside.Snapshot());
  }
}

}  // namespace
