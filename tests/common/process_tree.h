// A program started in a job object of its own, so that every process it
// starts, and they in turn, are held together: a test can wait until all of
// them have ended. That nothing the program started is still at work (a
// script, a folder window) is then seen rather than waited out.
#pragma once

#include <windows.h>

#include <string>

namespace testing_support {

class ProcessTree {
 public:
  // Starts `commandLine` in `folder`, suspended until it is in the job.
  ProcessTree(const std::string& commandLine, const std::string& folder);
  // Ends the program when it still runs, as StartedProcess does. What it
  // started is left to end by itself or to the test's own cleanup (a folder
  // window is closed as a user closes it, never killed).
  ~ProcessTree();
  ProcessTree(const ProcessTree&) = delete;
  ProcessTree& operator=(const ProcessTree&) = delete;

  bool Started() const { return program_ != nullptr; }
  DWORD Id() const { return id_; }
  // True when the program itself has ended within `timeoutMs`.
  bool WaitForProgram(DWORD timeoutMs) const;
  // The program's exit code once it has ended; -1 while it runs, -2 when it
  // never started.
  int ExitCode() const;
  // True when every process of the tree has ended within `timeoutMs`.
  bool WaitForAll(DWORD timeoutMs) const;
  // True when the process `processId` belongs to the tree.
  bool Holds(DWORD processId) const;

 private:
  HANDLE job_ = nullptr;
  HANDLE program_ = nullptr;
  DWORD id_ = 0;
};

}  // namespace testing_support
