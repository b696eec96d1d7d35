/*
 * Starts a command line suspended, puts it into a fresh job object and only then resumes it, so
 * the program's handle answers for the program alone while the job answers for everything it
 * starts. The constructor leaves program_ null on any failure, which Started() reports. The job
 * handle stays open for the object's whole life, so WaitForAll and Holds still work after the
 * program has ended.
 */
#include "common/process_tree.h"

namespace testing_support {

namespace {

// False when there is no job or the query fails, so WaitForAll treats "cannot tell" like a
// timeout.
bool Accounting(HANDLE job, JOBOBJECT_BASIC_ACCOUNTING_INFORMATION* info) {
  return job != nullptr && QueryInformationJobObject(job, JobObjectBasicAccountingInformation,
                                                     info, sizeof(*info), nullptr);
}

}  // namespace

ProcessTree::ProcessTree(const std::string& commandLine, const std::string& folder) {
  job_ = CreateJobObjectA(nullptr, nullptr);
  if (job_ == nullptr) return;
  STARTUPINFOA startup;
  ZeroMemory(&startup, sizeof(startup));
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info;
  // CreateProcessA may write into the command-line buffer, so it gets a modifiable copy of the
  // caller's const string.
  std::string line = commandLine;
  if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                      folder.empty() ? nullptr : folder.c_str(), &startup, &info)) {
    return;
  }
  // In the job before its first instruction: nothing it starts can escape.
  if (!AssignProcessToJobObject(job_, info.hProcess)) {
    TerminateProcess(info.hProcess, 1);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return;
  }
  ResumeThread(info.hThread);
  CloseHandle(info.hThread);
  program_ = info.hProcess;
  id_ = info.dwProcessId;
}

ProcessTree::~ProcessTree() {
  if (program_ != nullptr) {
    if (!WaitForProgram(0)) {
      TerminateProcess(program_, 1);
      WaitForSingleObject(program_, 10000);
    }
    CloseHandle(program_);
  }
  if (job_ != nullptr) CloseHandle(job_);
}

bool ProcessTree::WaitForProgram(DWORD timeoutMs) const {
  return program_ != nullptr && WaitForSingleObject(program_, timeoutMs) == WAIT_OBJECT_0;
}

int ProcessTree::ExitCode() const {
  if (program_ == nullptr) return -2;
  if (!WaitForProgram(0)) return -1;
  DWORD code = 0;
  GetExitCodeProcess(program_, &code);
  return static_cast<int>(code);
}

bool ProcessTree::WaitForAll(DWORD timeoutMs) const {
  const DWORD start = GetTickCount();
  for (;;) {
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info;
    if (!Accounting(job_, &info)) return false;
    if (info.ActiveProcesses == 0) return true;
    // Unsigned subtraction keeps the elapsed time right across a GetTickCount wraparound; polling
    // every 50 ms means success can be reported up to about 50 ms late.
    if (GetTickCount() - start >= timeoutMs) return false;
    Sleep(50);
  }
}

bool ProcessTree::Holds(DWORD processId) const {
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, processId);
  if (process == nullptr) return false;
  BOOL inJob = FALSE;
  const bool asked = IsProcessInJob(process, job_, &inJob) != FALSE;
  CloseHandle(process);
  return asked && inJob;
}

}  // namespace testing_support
