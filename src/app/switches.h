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

// The job a command line asks for.
enum class SwitchJob {
  kUninstall,  // no switch but /s or /quiet
  kSetup,      // /setup, whatever else stands there
  kNone,       // only /wait, /warning or a switch the program does not know
};

struct SwitchScan {
  SwitchJob job = SwitchJob::kUninstall;
  bool silent = false;
  // /quiet: everything /s does, without any window, and an exit code that
  // tells how the job ended. Like /s, the word must not go on in a letter.
  bool quiet = false;
};

SwitchScan ScanSwitches(const char* arguments, SwitchActions& actions);
