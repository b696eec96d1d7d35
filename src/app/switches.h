// The command-line switch scan. Every '/' or '-' anywhere in the argument
// text starts a switch, even inside a quoted path or a word.
#pragma once

// What the scan performs on the spot, in the order the switches stand.
class SwitchActions {
 public:
  virtual void Wait() = 0;
  virtual void Warning() = 0;

 protected:
  ~SwitchActions() = default;
};

struct SwitchScan {
  bool setupRequested = false;
  bool silent = false;
  // /quiet: everything /s does, without any window, and an exit code that
  // tells how the job ended. Like /s, the word must not go on in a letter.
  bool quiet = false;
  // Every switch but /s and /quiet counts; the uninstall job runs only when this is 0.
  int switchCount = 0;
};

SwitchScan ScanSwitches(const char* arguments, SwitchActions& actions);
