/*
 * Maps a registry path onto the form the platform sees, placing current-user paths under the
 * product settings key. Also joins key parts into one path without ever cutting it.
 */
#include "registry/reg_path.h"

#include <cstring>

#include "support/config.h"
#include "support/text.h"
#include "support/product.h"

bool MakeRegPath(RegRootKind root, const char* path, char* out, int capacity) {
  if (path == nullptr || capacity <= config::kRegPathSpare) return false;
  if (std::strlen(path) > static_cast<size_t>(capacity - config::kRegPathSpare)) return false;
  // The length check leaves room for the prefix, so nothing below is cut.
  if (root != RegRootKind::CurrentUser) {
    CopyText(out, capacity, path);
  } else if (path[0] == '\\') {
    // The leading backslash is dropped, so "\Software\X" addresses Software\X under the root.
    CopyText(out, capacity, path + 1);
  } else {
    CopyText(out, capacity, KVX_SETTINGS_KEY);
    if (path[0] != '\0') {
      AppendText(out, capacity, "\\");
      AppendText(out, capacity, path);
    }
  }
  return true;
}

bool ComposeRegKey(char* out, int size, const char* first, const char* second,
                   const char* third) {
  if (size <= 0) return false;
  out[0] = '\0';
  if (AppendWhole(out, size, first) && AppendWhole(out, size, second) &&
      AppendWhole(out, size, third)) {
    return true;
  }
  // A failed join may have written some parts already, so the output is cleared again.
  out[0] = '\0';
  return false;
}
