/*
 * Builds the list of registry keys and values that setup may write, plus a restorer over them. The
 * lists are rebuilt on each call from ExtensionGroups, the fixed handler paths and product macros,
 * so the restorer and Export walk the same entries in the same order. SavedSetupRegistry holds one
 * SavedTree per key and one SavedValue per value, and their destructors put everything back when
 * it is destroyed.
 */
#include "common/setup_registry.h"

#include <cstdio>

#include "common/wine_helpers.h"
#include "support/product.h"

namespace testing_support {

namespace {

// The two explicit views, for the entries WOW64 keeps apart; every other entry uses 0, the
// process's own view.
const REGSAM kViews[] = {KEY_WOW64_32KEY, KEY_WOW64_64KEY};

}  // namespace

const std::vector<std::vector<std::string>>& ExtensionGroups() {
  static const std::vector<std::vector<std::string>> groups = {
      {".kvx"}, {".zip"}, {".cab"}, {".arj"}, {".lzh", ".lha"}, {".ace"}, {".7z"}, {".tar"},
      {".gz", ".tgz"}, {".uue", ".xxe", ".uu"}, {".bz2", ".tbz2", ".bz", ".tbz"}, {".jar"},
      {".iso"}, {".z", ".taz"}};
  return groups;
}

// %02d pads to two digits: 0 gives .k00, 7 gives .k07 and 99 gives .k99.
std::string VolumeExtension(int n) {
  char name[8];
  std::snprintf(name, sizeof(name), ".k%02d", n);
  return name;
}

// Adjacent string literals join each prefix to the handler name at compile time.
const char* const kSharedHandlerKeys[6] = {
    "*\\shellex\\ContextMenuHandlers\\" KVX_HANDLER_NAME,
    "Folder\\shellex\\ContextMenuHandlers\\" KVX_HANDLER_NAME,
    "Folder\\shellex\\DragDropHandlers\\" KVX_HANDLER_NAME,
    "Drive\\shellex\\DragDropHandlers\\" KVX_HANDLER_NAME,
    "Directory\\shellex\\ContextMenuHandlers\\" KVX_HANDLER_NAME,
    "Directory\\shellex\\DragDropHandlers\\" KVX_HANDLER_NAME};

// The order here is the order of Export's lines, so two exports can be compared line by line.
std::vector<SetupKey> SetupKeys() {
  std::vector<SetupKey> keys;
  for (const std::vector<std::string>& group : ExtensionGroups()) {
    for (const std::string& extension : group) keys.push_back({HKEY_CLASSES_ROOT, extension, 0});
  }
  keys.push_back({HKEY_CLASSES_ROOT, ".rev", 0});
  for (int n = 0; n < 100; ++n) keys.push_back({HKEY_CLASSES_ROOT, VolumeExtension(n), 0});
  for (const char* type : {KVX_ARCHIVE_CLASS, KVX_ZIP_CLASS, KVX_RECOVERY_CLASS}) {
    keys.push_back({HKEY_CLASSES_ROOT, type, 0});
  }
  for (const char* id : {kSetupClassId32, kSetupClassId64}) {
    keys.push_back({HKEY_CLASSES_ROOT, std::string("exefile\\shellex\\PropertySheetHandlers\\") + id, 0});
  }
  for (const char* key : kSharedHandlerKeys) keys.push_back({HKEY_CLASSES_ROOT, key, 0});
  for (const REGSAM view : kViews) {
    for (const char* id : {kSetupClassId32, kSetupClassId64}) {
      keys.push_back({HKEY_CLASSES_ROOT, std::string("CLSID\\") + id, view});
    }
  }
  keys.push_back({HKEY_LOCAL_MACHINE, KVX_APP_PATH_KEY, 0});
  for (const REGSAM view : kViews) {
    keys.push_back({HKEY_LOCAL_MACHINE, KVX_UNINSTALL_KEY, view});
  }
  keys.push_back({HKEY_CURRENT_USER, KVX_SETTINGS_KEY, 0});
  return keys;
}

// Only root and path are compared; view is ignored, and every shared handler key is listed with
// view 0.
bool IsSharedHandlerKey(const SetupKey& key) {
  for (const char* shared : kSharedHandlerKeys) {
    if (key.root == HKEY_CLASSES_ROOT && key.path == shared) return true;
  }
  return false;
}

std::vector<SetupValue> SetupValues() {
  std::vector<SetupValue> values;
  for (const REGSAM view : kViews) {
    for (const char* id : {kSetupClassId32, kSetupClassId64}) {
      values.push_back({HKEY_LOCAL_MACHINE, KVX_APPROVED_KEY, id, view});
    }
  }
  return values;
}

SavedSetupRegistry::SavedSetupRegistry() {
  // Everything is captured before anything is removed: on 32-bit Windows
  // both views are one, and a second capture would find the key gone.
  const std::vector<SetupKey> keys = SetupKeys();
  const std::vector<SetupValue> values = SetupValues();
  for (const SetupKey& key : keys) {
    keys_.push_back(std::make_unique<SavedTree>(key.root, key.path, key.view));
  }
  for (const SetupValue& value : values) {
    values_.push_back(
        std::make_unique<SavedValue>(value.root, value.path, Wide(value.name), value.view));
  }
  // Deleting a key that is already gone does nothing, so a key listed twice is harmless.
  for (const SetupKey& key : keys) RawDeleteTree(key.root, key.path, key.view);
  for (const SetupValue& value : values) {
    RawDeleteValue(value.root, value.path, value.name.c_str(), value.view);
  }
}

// Reads the registry as it is now, independent of any saved state. Each key prints its export
// text, prefixed "32: " or "64: " for an explicit view. Each value prints its name, view and
// type:bytes, or "-" when missing; the bytes are appended as read, so string data keeps its
// terminator.
std::string SavedSetupRegistry::Export(const std::function<bool(const SetupKey&)>& skip) {
  std::string out;
  for (const SetupKey& key : SetupKeys()) {
    if (skip && skip(key)) continue;
    out += (key.view == KEY_WOW64_32KEY ? "32: " : key.view == KEY_WOW64_64KEY ? "64: " : "") +
           testing_support::Export(key.root, key.path, key.view) + "\n";
  }
  for (const SetupValue& value : SetupValues()) {
    const RawValue raw = ReadRaw(value.root, value.path, value.name.c_str(), value.view);
    out += value.name + (value.view == KEY_WOW64_32KEY ? " (32): " : " (64): ") +
           (raw.present ? std::to_string(raw.type) + ":" + raw.bytes : "-") + "\n";
  }
  return out;
}

}  // namespace testing_support
