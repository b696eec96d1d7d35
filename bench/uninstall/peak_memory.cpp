// Starts a program, waits for it to end and prints the most memory it held,
// as Windows reports it (GetProcessMemoryInfo). Benchmark use only.
//
//   peak_memory.exe PROGRAM [ARGUMENTS]
//
// Prints one line and ends with the program's exit code:
//
//   peak_working_set=BYTES peak_private=BYTES polls=N
//
// Wine answers GetProcessMemoryInfo for another process from the host's
// /proc/<pid>/status, and only while that process lives: PeakWorkingSetSize
// is VmHWM, the high-water mark of its resident memory; PagefileUsage (also
// given as PeakPagefileUsage) is its anonymous memory resident or swapped at
// that moment, not a peak. Once the process has ended both read 0. So the
// program is asked every millisecond while it runs and the largest answers
// are kept: the working set peak is exact up to the last millisecond of the
// program's life, peak_private is the largest sample.
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cwchar>

namespace {

// The command line after this program's own name (quoted or not).
wchar_t* ArgumentsAfterOwnName(wchar_t* line) {
  if (*line == L'"') {
    ++line;
    while (*line && *line != L'"') ++line;
    if (*line) ++line;
  } else {
    while (*line && *line != L' ' && *line != L'\t') ++line;
  }
  while (*line == L' ' || *line == L'\t') ++line;
  return line;
}

}  // namespace

int main() {
  wchar_t* command = ArgumentsAfterOwnName(GetCommandLineW());
  if (*command == L'\0') {
    std::fprintf(stderr, "usage: peak_memory.exe PROGRAM [ARGUMENTS]\n");
    return 2;
  }
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    std::fprintf(stderr, "peak_memory: cannot start the program (error %lu)\n", GetLastError());
    return 2;
  }
  CloseHandle(process.hThread);

  SIZE_T peakWorkingSet = 0;
  SIZE_T peakPrivate = 0;
  unsigned long polls = 0;
  for (;;) {
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    if (GetProcessMemoryInfo(process.hProcess, &counters, sizeof(counters))) {
      ++polls;
      if (counters.PeakWorkingSetSize > peakWorkingSet) peakWorkingSet = counters.PeakWorkingSetSize;
      if (counters.PeakPagefileUsage > peakPrivate) peakPrivate = counters.PeakPagefileUsage;
    }
    if (WaitForSingleObject(process.hProcess, 1) != WAIT_TIMEOUT) break;
  }
  DWORD exitCode = 1;
  GetExitCodeProcess(process.hProcess, &exitCode);
  CloseHandle(process.hProcess);
  std::printf("peak_working_set=%llu peak_private=%llu polls=%lu\n",
              static_cast<unsigned long long>(peakWorkingSet),
              static_cast<unsigned long long>(peakPrivate), polls);
  return static_cast<int>(exitCode);
}
