#include "setup/option_store.h"

#include <cstring>

#include "registry/reg_path.h"
#include "registry/registry.h"
#include "resources/resource_ids.h"
#include "shell/associations.h"
#include "shell/associations_groups.h"
#include "support/config.h"

namespace {

// Flags 20-25: key, value and the default when nothing is stored.
struct NamedFlag {
  int flag;
  const char* key;
  const char* value;
  DWORD defaultValue;
};
const NamedFlag kNamedFlags[] = {
    {setup_option::kDesktopLink, "Setup\\Links", "Desktop", 0},
    {setup_option::kStartMenuLink, "Setup\\Links", "StartMenu", 0},
    {setup_option::kProgramGroup, "Setup\\Links", "Programs", 1},
    {setup_option::kShellIntegration, "Setup", "ShellExt", 1},
    {setup_option::kCascadedMenu, "Setup", "CascadedMenu", 0},
    {setup_option::kMenuIcons, "Setup", "MenuIcons", 1},
};

// "Setup\<key extension>": the group's first extension names its key.
bool GroupKey(int group, char* key, int size) {
  char extension[config::kExtensionSize];
  associations::NextExtension(associations::kGroupTexts[group], extension, sizeof(extension));
  return ComposeRegKey(key, size, "Setup\\", extension);
}

}  // namespace

DWORD ReadOptionValue(const char* key, const char* value, DWORD defaultValue) {
  DWORD type = REG_NONE;
  unsigned char bytes[8] = {};
  DWORD size = sizeof(bytes);
  if (!GetRegTypedValue(HKEY_CURRENT_USER, key, value, &type, bytes, &size)) return defaultValue;
  if (type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ) {
    // `reg add` without a type stores the number as text. Only the two
    // digits alone count; any other text says nothing meant here.
    const bool oneCharacter = size == 1 || (size == 2 && bytes[1] == '\0');
    if (oneCharacter && (bytes[0] == '0' || bytes[0] == '1')) return bytes[0] - '0';
    return defaultValue;
  }
  // Any other type as a number, as before: a shorter value fills the low bytes.
  if (size > sizeof(DWORD)) return defaultValue;
  DWORD number = 0;
  std::memcpy(&number, bytes, size);
  return number;
}

void LoadSetupOptions(SetupOptions& options) {
  for (int group = 0; group < setup_option::kExtensionGroupCount; ++group) {
    char key[config::kRegPathSize];
    const bool keyFits = GroupKey(group, key, sizeof(key));
    options.flags[group] = !keyFits || ReadOptionValue(key, "Set", 1) != 0 ? 1 : 0;
  }
  // Another program's .iso is not taken over unasked.
  if (!IsOwnedExtension(".iso")) {
    // Room for any class name a key can have (255 characters, double-byte
    // ones included): a longer name read as too large would count as none.
    char owner[config::kRegTextSize];
    GetRegString(HKEY_CLASSES_ROOT, ".iso", "", owner, "", sizeof(owner));
    if (owner[0] != '\0') options.flags[associations::kIsoGroup] = 0;
  }
  for (const NamedFlag& named : kNamedFlags) {
    options.flags[named.flag] =
        ReadOptionValue(named.key, named.value, named.defaultValue) != 0 ? 1 : 0;
  }
}

void SaveSetupOptions(const SetupOptions& options) {
  for (int group = 0; group < setup_option::kExtensionGroupCount; ++group) {
    if (group == associations::kIsoGroup) continue;
    char key[config::kRegPathSize];
    if (GroupKey(group, key, sizeof(key))) SetRegDword(key, "Set", options.flags[group] ? 1 : 0);
  }
  for (const NamedFlag& named : kNamedFlags) {
    SetRegDword(named.key, named.value, options.flags[named.flag] ? 1 : 0);
  }
}

// The boxes are the dialog's own: a tick set on a box it lacks changes nothing
// OK reads back, which is what counts.
void OptionsToDialog(HWND dialog, const SetupOptions& options) {
  for (int i = 0; i < setup_option::kExtensionGroupCount; ++i) {
    (void)CheckDlgButton(dialog, IDC_ASSOC_KVX + i, options.flags[i] ? BST_CHECKED : BST_UNCHECKED);
  }
  for (int j = 0; j < setup_option::kNamedFlagCount; ++j) {
    const bool on = options.flags[setup_option::kDesktopLink + j] != 0;
    (void)CheckDlgButton(dialog, IDC_SHORTCUT_DESKTOP + j, on ? BST_CHECKED : BST_UNCHECKED);
  }
  const bool shell = options.flags[setup_option::kShellIntegration] != 0;
  EnableDialogItem(dialog, IDC_CASCADED_MENU, shell);
  EnableDialogItem(dialog, IDC_MENU_ICONS, shell);
}

void DialogToOptions(HWND dialog, SetupOptions& options) {
  for (int i = 0; i < setup_option::kExtensionGroupCount; ++i) {
    options.flags[i] = IsDlgButtonChecked(dialog, IDC_ASSOC_KVX + i) != BST_UNCHECKED ? 1 : 0;
  }
  for (int j = 0; j < setup_option::kNamedFlagCount; ++j) {
    options.flags[setup_option::kDesktopLink + j] =
        IsDlgButtonChecked(dialog, IDC_SHORTCUT_DESKTOP + j) != BST_UNCHECKED ? 1 : 0;
  }
}

void SelectAllExtensions(HWND dialog) {
  for (int i = 0; i < setup_option::kExtensionGroupCount; ++i) {
    (void)CheckDlgButton(dialog, IDC_ASSOC_KVX + i, BST_CHECKED);  // as above
  }
}

void EnableDialogItem(HWND dialog, int id, bool enable) {
  // Returns the state before, not an outcome; the tick stays either way.
  (void)EnableWindow(GetDlgItem(dialog, id), enable ? TRUE : FALSE);
}
