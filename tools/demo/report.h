// kvxdemo report: what the registry and the folders hold before setup, after
// it and after the uninstall, as tables.
#pragma once

#include <string>

namespace kvxdemo {

enum class Stage { Before, Setup, After };

// kvxdemo report before|setup|after FOLDER. After the uninstall it also runs
// the checks; 1 when one did not hold, else 0.
int Report(Stage stage, const std::wstring& folder);

}  // namespace kvxdemo
