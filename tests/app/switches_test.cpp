// The switch scan over argument texts as the entry receives them.
#include <gtest/gtest.h>

#include <string>

#include "app/switches.h"

namespace {

class RecordingActions final : public SwitchActions {
 public:
  void Wait() override { log += "W"; }
  void Warning() override { log += "M"; }
  std::string log;
};

struct SwitchCase {
  const char* arguments;
  SwitchJob job;
  bool silent;
  const char* actions;  // W = wait, M = warning message, in order
  bool quiet = false;
};

TEST(ScanSwitches, TableOfArgumentTexts) {
  const SwitchCase cases[] = {
      // The uninstall runs with no switch but /s and /quiet.
      {"", SwitchJob::kUninstall, false, ""},
      {"/s", SwitchJob::kUninstall, true, ""},
      {"/S", SwitchJob::kUninstall, true, ""},
      {"-s", SwitchJob::kUninstall, true, ""},
      {"/s1", SwitchJob::kUninstall, true, ""},
      {"/s /s", SwitchJob::kUninstall, true, ""},
      {"-s\\dir", SwitchJob::kUninstall, true, ""},
      {"C:\\folder-s\\x", SwitchJob::kUninstall, true, ""},
      // Unrecognised switches stop both jobs.
      {"/sx", SwitchJob::kNone, false, ""},
      {"\"C:\\my-files\"", SwitchJob::kNone, false, ""},
      {"/", SwitchJob::kNone, false, ""},
      {"--s", SwitchJob::kNone, true, ""},
      {"/x /y", SwitchJob::kNone, false, ""},
      // Setup.
      {"-SETUP", SwitchJob::kSetup, false, ""},
      {"/Setup", SwitchJob::kSetup, false, ""},
      {"/setupfoo", SwitchJob::kSetup, false, ""},
      {"/setup /s", SwitchJob::kSetup, true, ""},
      {"/wait /setup", SwitchJob::kSetup, false, "W"},
      {"/setu", SwitchJob::kNone, false, ""},
      // On-the-spot jobs, in the order they stand.
      {"/wait", SwitchJob::kNone, false, "W"},
      {"/WAITING", SwitchJob::kNone, false, "W"},
      {"/wait /warning", SwitchJob::kNone, false, "WM"},
      {"/warnings -wait", SwitchJob::kNone, false, "MW"},
      {"/warn", SwitchJob::kNone, false, ""},
      {"/wai", SwitchJob::kNone, false, ""},
      // /quiet is /s without windows, by the same letter rule.
      {"/quiet", SwitchJob::kUninstall, true, "", true},
      {"-QUIET", SwitchJob::kUninstall, true, "", true},
      {"/quiet1", SwitchJob::kUninstall, true, "", true},
      {"/quiet /s", SwitchJob::kUninstall, true, "", true},
      {"/setup /quiet", SwitchJob::kSetup, true, "", true},
      {"/quiet /setup", SwitchJob::kSetup, true, "", true},
      {"/quiet/wait", SwitchJob::kNone, true, "W", true},
      {"C:\\my-quiet\\x", SwitchJob::kUninstall, true, "", true},
      {"/quieter", SwitchJob::kNone, false, ""},
      {"/quie", SwitchJob::kNone, false, ""},
      {"/q", SwitchJob::kNone, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    RecordingActions actions;
    const SwitchScan scan = ScanSwitches(c.arguments, actions);
    EXPECT_EQ(c.job, scan.job);
    EXPECT_EQ(c.silent, scan.silent);
    EXPECT_EQ(c.quiet, scan.quiet);
    EXPECT_EQ(c.actions, actions.log);
  }
}

TEST(ScanSwitches, SwitchAtTheVeryEndReadsNothingPastTheText) {
  // A heap copy of exactly the text's size lets AddressSanitizer see any read
  // beyond the terminator.
  const char* texts[] = {"/", "-s", "/S", "/setu", "-wai", "/warnin", "/quie", "-quiet"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    std::string copy(text);
    char* exact = new char[copy.size() + 1];
    copy.copy(exact, copy.size());
    exact[copy.size()] = '\0';
    RecordingActions actions;
    const SwitchScan scan = ScanSwitches(exact, actions);
    // Each text is one switch: /s or /quiet, or one that stops the uninstall.
    EXPECT_EQ(scan.silent, scan.job == SwitchJob::kUninstall);
    delete[] exact;
  }
}

}  // namespace
