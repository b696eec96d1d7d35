/*
 * Runs a driver test in a copy of this program that Wine reports as another Windows version. A
 * task goes in and a report comes back through two environment variables that the child inherits.
 * The parent sets both before starting the copy; the driver reads the task with DriverTask and
 * writes its report to the file the report variable names, which the parent reads after the child
 * ends.
 */
#include "common/versions.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "common/wine_helpers.h"

namespace testing_support {

namespace {

constexpr char kTaskVariable[] = "KVX_DRIVER_TASK";
constexpr char kReportVariable[] = "KVX_DRIVER_REPORT";

// Empty when the variable is unset, empty, or longer than 1023 characters, since
// GetEnvironmentVariableA then returns the size it would need.
std::string Variable(const char* name) {
  char value[1024];
  const DWORD got = GetEnvironmentVariableA(name, value, sizeof(value));
  if (got == 0 || got >= sizeof(value)) return std::string();
  return value;
}

}  // namespace

DriverRun RunAsVersion(const char* version, const std::string& folder, const char* driverTest,
                       const std::string& task) {
  DriverRun run;
  // The process id and a per-process serial make the name unique, e.g. kvxdrv-win98-1234-2.exe;
  // Wine's version setting is keyed by that file name.
  static int serial = 0;
  const std::string name = std::string("kvxdrv-") + version + "-" +
                           std::to_string(GetCurrentProcessId()) + "-" +
                           std::to_string(++serial) + ".exe";
  // A trailing backslash is cut, so "C:\t\" and "C:\t" both give "C:\t\name".
  const std::string base =
      !folder.empty() && folder.back() == '\\' ? folder.substr(0, folder.size() - 1) : folder;
  const std::string copy = base + "\\" + name;
  const std::string report = copy + ".report";
  // Made while the copy and report are still missing, these delete both at scope end, after the
  // environment and the override are undone.
  const SavedPath copyGone(copy);
  const SavedPath reportGone(report);
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, sizeof(self));
  // exitCode stays -3 when the copy or the version setting fails.
  if (!CopyFileA(self, copy.c_str(), FALSE)) return run;
  const WineVersionOverride override(name, version);
  if (!override.Ready()) return run;
  const ScopedEnvironment taskVariable(kTaskVariable, task.c_str());
  const ScopedEnvironment reportVariable(kReportVariable, report.c_str());
  // Once, whatever GTEST_REPEAT the parent runs under: a driver's task is
  // done once.
  run.exitCode = RunAndWait("\"" + copy + "\" --gtest_also_run_disabled_tests --gtest_repeat=1 " +
                                "--gtest_filter=" + driverTest,
                            base, 120000);
  // Read only after RunAndWait has waited up to 120 seconds; a child that ran out of time gives
  // -1.
  run.report = ReadFileBytes(report);
  return run;
}

std::string DriverTask() { return Variable(kTaskVariable); }

void DriverReport(const std::string& text) {
  const std::string report = Variable(kReportVariable);
  // An empty variable means no parent set it.
  if (report.empty()) {
    ADD_FAILURE() << "a driver runs only through RunAsVersion";
    return;
  }
  WriteFileBytes(report, text);
}

// Windows 2000, for example, shows "2 5.0"; the result is "?" when the call fails.
std::string SeenVersion() {
  OSVERSIONINFOA info;
  ZeroMemory(&info, sizeof(info));
  info.dwOSVersionInfoSize = sizeof(info);
  if (!GetVersionExA(&info)) return "?";
  return std::to_string(info.dwPlatformId) + " " + std::to_string(info.dwMajorVersion) + "." +
         std::to_string(info.dwMinorVersion);
}

}  // namespace testing_support
