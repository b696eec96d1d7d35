// The real uninstall.exe, run as a separate process from a scratch folder.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "common/wine_helpers.h"
#include "resources/resource_ids.h"

using namespace testing_support;

namespace {

// Wraps the path in double quotes so a folder name containing spaces still reaches the program as
// one argument.
std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

TEST(Program, WaitPausesTwoSecondsAndEndsWithZero) {
  ProgramCopy copy("program-wait");
  const DWORD start = GetTickCount();
  EXPECT_EQ(0, RunAndWait(Quoted(copy.Program()) + " /wait", copy.Folder()));
  // DWORD subtraction stays correct even if the tick counter wraps between the two readings.
  const DWORD elapsed = GetTickCount() - start;
  // Two seconds with 100 ms of slack for the tick counter's coarse steps.
  EXPECT_GE(elapsed, 1900u);
  // The program file is still there afterwards: /wait alone starts no uninstall.
  EXPECT_TRUE(Exists(copy.Program()));
}

TEST(Program, UnrecognisedSwitchesDoNothing) {
  ProgramCopy copy("program-switches");
  WriteFileBytes(copy / "Uninstall.lst", "kept.txt\r\n");
  WriteFileBytes(copy / "kept.txt", "x");
  // Each of these texts stops both jobs, so the program must exit with 0 and leave the listed
  // file, the list and itself untouched.
  const char* arguments[] = {"/sx", "\"C:\\my-files\"", "/", "-x"};
  for (const char* argument : arguments) {
    SCOPED_TRACE(argument);
    EXPECT_EQ(0, RunAndWait(Quoted(copy.Program()) + " " + argument, copy.Folder(), 20000));
    EXPECT_TRUE(Exists(copy / "kept.txt"));
    EXPECT_TRUE(Exists(copy / "Uninstall.lst"));
    EXPECT_TRUE(Exists(copy.Program()));
  }
}

TEST(Program, WarningShowsTheHandDeletionMessage) {
  ProgramCopy copy("program-warning");
  StartedProcess program(Quoted(copy.Program()) + " /warning", copy.Folder());
  ASSERT_TRUE(program.Started());
  // The box is closed before waiting for the exit, because the process cannot end while its modal
  // box is open.
  const MessageBoxSeen box = CloseMessageBox(program.Id(), 20000);
  EXPECT_EQ(0, program.Finish(20000));
  ASSERT_TRUE(box.shown) << "no message box appeared";

  // The caption is the program's own string, as this code page shows it.
  const std::string caption = ModuleString(copy.Program(), IDS_CAPTION);
  ASSERT_FALSE(caption.empty());
  EXPECT_EQ(caption, box.caption);
  EXPECT_NE(std::string::npos, box.text.find(copy.Program())) << box.text;
}

TEST(Program, WaitComesBeforeWarning) {
  ProgramCopy copy("program-wait-warning");
  const DWORD start = GetTickCount();
  StartedProcess program(Quoted(copy.Program()) + " /wait /warning", copy.Folder());
  ASSERT_TRUE(program.Started());
  const MessageBoxSeen box = CloseMessageBox(program.Id(), 20000);
  const DWORD elapsed = GetTickCount() - start;
  EXPECT_EQ(0, program.Finish(20000));
  EXPECT_TRUE(box.shown);
  // The time is taken when the box was closed, so at least 1900 ms shows that the pause ran before
  // the box appeared.
  EXPECT_GE(elapsed, 1900u);
}

}  // namespace
