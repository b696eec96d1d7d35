/*
 * Finds the user's hive by its SID and writes two Wine settings into it for the life of an object.
 * Each object's saved copy is made before the write, so that the copy can put the setting back at
 * the end.
 */
#include "common/wine_settings.h"

#include <windows.h>
#include <sddl.h>

#include "common/wine_helpers.h"

namespace testing_support {

namespace {
const char kMenuBuilder[] = "winemenubuilder.exe";
std::string DllOverrides() { return UserHive() + "\\Software\\Wine\\DllOverrides"; }
}  // namespace

// Empty when the token, its user or the SID string cannot be read; the user is read into a
// 256-byte buffer.
std::string UserHive() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return std::string();
  BYTE buffer[256];
  DWORD size = 0;
  std::string hive;
  if (GetTokenInformation(token, TokenUser, buffer, sizeof(buffer), &size)) {
    char* sid = nullptr;
    if (ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &sid)) {
      hive = sid;
      LocalFree(sid);
    }
  }
  CloseHandle(token);
  return hive;
}

WineVersionOverride::WineVersionOverride(const std::string& exeName, const char* version)
    : path_(UserHive() + "\\Software\\Wine\\AppDefaults\\" + exeName),
      saved_(HKEY_USERS, path_) {
  // With no hive, path_ begins with a backslash, and nothing is written.
  if (path_.compare(0, 1, "\\") == 0) return;  // no user hive
  // Clearing the key first leaves Version as its only value.
  RawDeleteTree(HKEY_USERS, path_);
  WriteRawString(HKEY_USERS, path_, "Version", version);
  // Ready only when the value reads back as written.
  ready_ = ReadText(HKEY_USERS, path_, "Version") == version;
}

// The empty load order disables the module.
NoMenuBuilder::NoMenuBuilder() : saved_(HKEY_USERS, DllOverrides(), Wide(kMenuBuilder)) {
  if (UserHive().empty()) return;
  WriteRawString(HKEY_USERS, DllOverrides(), kMenuBuilder, "");
  // An empty load order read back means the override took.
  ready_ = ReadText(HKEY_USERS, DllOverrides(), kMenuBuilder).empty();
}

}  // namespace testing_support
