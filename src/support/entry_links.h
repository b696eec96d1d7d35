// The rule that keeps the uninstall job, and setup's size estimate of what it
// would remove, away from what a link or junction leads to: an entry of the
// installation list counts only when neither it nor any folder between the
// installation folder and it is one.
#pragma once

#include <windows.h>

#include "support/config.h"

// True for the attributes of a link or junction (a reparse point).
bool IsLink(DWORD attributes);

// Looks at the folders between an installation folder and its entries.
// Entries of one folder usually stand together in the list: each folder on
// the way is looked at once while they do, not once an entry; and of a new
// folder only the part it does not share with the folder before is looked
// at. Its memory is that one folder, however long the list. The
// installation folder itself is not looked at: it is where the program
// lives, whatever leads there.
class FolderLinkCheck {
 public:
  enum class Way { kKnownFolder, kNewFolder, kThroughLink };

  // `prefix`: the installation folder with its separator, which every name
  // handed to Check begins with.
  explicit FolderLinkCheck(const char* prefix);

  // kThroughLink when a folder between the prefix and the entry `name` is a
  // link; else kNewFolder when the entry's folder differs from the one
  // before (its path is then Folder()), kKnownFolder when it is the same.
  // `name` is changed while it is looked at and given back as it came.
  Way Check(char* name);
  const char* Folder() const { return folder_; }

 private:
  size_t prefixLength_;
  // The entries' folder looked at last, reached without a link (no trailing
  // separator; empty for none).
  char folder_[config::kPathSize];
};
