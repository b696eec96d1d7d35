// Wine's per-user settings a test changes for a while: each written into the
// user's own hive (whatever this process's HKEY_CURRENT_USER points at) and
// put back as it was at the end.
#pragma once

#include <string>

#include "common/registry_helpers.h"

namespace testing_support {

// The user's hive below HKEY_USERS (the user's SID): the key every process
// this one starts sees as its HKEY_CURRENT_USER.
std::string UserHive();

// While this object lives, Wine presents the program file named `exeName`
// (a file name, no folder) as Windows `version`, e.g. "win98" or "win2k".
class WineVersionOverride {
 public:
  WineVersionOverride(const std::string& exeName, const char* version);
  WineVersionOverride(const WineVersionOverride&) = delete;
  WineVersionOverride& operator=(const WineVersionOverride&) = delete;
  bool Ready() const { return ready_; }

 private:
  std::string path_;
  SavedTree saved_;
  bool ready_ = false;
};

// While this lives, the processes started run without Wine's menu builder.
// Every shell link saved starts one; it copies the link into the host's
// menus (outside the prefix) and, waiting for the link's maker to end, may
// still hold the link open when the next step of a test deletes it.
class NoMenuBuilder {
 public:
  NoMenuBuilder();
  NoMenuBuilder(const NoMenuBuilder&) = delete;
  NoMenuBuilder& operator=(const NoMenuBuilder&) = delete;
  bool Ready() const { return ready_; }

 private:
  SavedValue saved_;
  bool ready_ = false;
};

}  // namespace testing_support
