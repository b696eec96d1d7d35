// Every registry place setup may write, in one list that the setup, program
// and cleanup tests share, and a restorer for all of it. The classes are
// shared by both registry views; the class keys, the uninstall entry and the
// approvals are listed in both views, where WOW64 keeps them apart.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/registry_helpers.h"
#include "support/product.h"

namespace testing_support {

const char kSetupClassId32[] = KVX_CLASS_ID_32;
const char kSetupClassId64[] = KVX_CLASS_ID_64;

// The extension groups in the order of their check boxes (and of the
// options' flags); the first extension of each names its settings key.
const std::vector<std::vector<std::string>>& ExtensionGroups();
constexpr int kIsoGroup = 12;
// Volume extension `n` (0 to 99): .k00 to .k99.
std::string VolumeExtension(int n);
// Handler keys other versions may share: setup's removal leaves the key and
// takes only its value.
extern const char* const kSharedHandlerKeys[6];

// A key setup may write, taken as a whole tree, in a registry view
// (KEY_WOW64_32KEY, KEY_WOW64_64KEY, or 0 for the process's own).
struct SetupKey {
  HKEY root;
  std::string path;
  REGSAM view;
};
// In this order: every extension of every group, .rev, the volume
// extensions, the file types, the property-sheet handlers of both modules
// on programs, the handler keys other versions share, the class keys of
// both modules, the application path, the uninstall entry and the product
// settings key.
std::vector<SetupKey> SetupKeys();
// One of kSharedHandlerKeys.
bool IsSharedHandlerKey(const SetupKey& key);

// A value setup writes into a key that is not its own: each module's
// approval, in both views.
struct SetupValue {
  HKEY root;
  std::string path;
  std::string name;
  REGSAM view;
};
std::vector<SetupValue> SetupValues();

// Captures every key and value of the lists, then removes them, so that a
// test starts from a system setup never touched; puts all of it back
// exactly at the end.
class SavedSetupRegistry {
 public:
  SavedSetupRegistry();
  SavedSetupRegistry(const SavedSetupRegistry&) = delete;
  SavedSetupRegistry& operator=(const SavedSetupRegistry&) = delete;

  // Every key and value of the lists as they are now, for comparing before
  // and after; keys for which `skip` answers true are left out.
  static std::string Export(const std::function<bool(const SetupKey&)>& skip = nullptr);

 private:
  std::vector<std::unique_ptr<SavedTree>> keys_;
  std::vector<std::unique_ptr<SavedValue>> values_;
};

}  // namespace testing_support
