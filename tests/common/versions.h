// Running a copy of this test program that Wine presents as another Windows
// version: the one way the tests see the program's behaviour on the 9x family
// and on older NT versions.
#pragma once

#include <string>

#include "common/wine_settings.h"

namespace testing_support {

// What a driver run gave back: its exit code (negative when it could not be
// started) and the text it reported (DriverReport).
struct DriverRun {
  int exitCode = -3;
  std::string report;
};

// Runs the driver test `driverTest` ("Suite.DISABLED_Name") in a uniquely
// named copy of this test program, placed in `folder` (a trailing backslash
// or none) and started there,
// which Wine presents as Windows `version`. The driver reads `task` through
// DriverTask(). The copy, its version setting and its report go at the end.
DriverRun RunAsVersion(const char* version, const std::string& folder, const char* driverTest,
                       const std::string& task = std::string());

// In a driver run: the task the parent gave, and the report it gets back.
std::string DriverTask();
void DriverReport(const std::string& text);

// The version this process is shown, as "<platform id> <major>.<minor>".
std::string SeenVersion();

}  // namespace testing_support
