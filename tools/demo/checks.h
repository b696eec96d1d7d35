// kvxdemo's checks after the uninstall: what setup registered is gone in
// both registry views, the previous owners are given back, and the folder
// keeps only the user's own file.
#pragma once

#include <string>

namespace kvxdemo {

// Prints each check as "ok" or "FAIL"; true when every one held.
bool CheckAfter(const std::wstring& folder);

}  // namespace kvxdemo
