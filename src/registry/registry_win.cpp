#include "registry/registry.h"

#include <cstring>

#include "support/config.h"
#include "support/handles.h"
#include "support/shortfall.h"
#include "support/system.h"
#include "support/text.h"

namespace {

bool OpenRegKeyForWrite(HKEY root, const char* path, KeyHandle& key, REGSAM view = 0) {
  char mapped[config::kRegPathSize];
  if (!MakeRegPath(root, path, mapped, sizeof(mapped))) return false;
  return RegCreateKeyExA(root, mapped, 0, nullptr, 0, KEY_WRITE | view, nullptr, key.Receive(),
                         nullptr) == ERROR_SUCCESS;
}

bool OpenRegKeyForRead(HKEY root, const char* path, KeyHandle& key) {
  char mapped[config::kRegPathSize];
  if (!MakeRegPath(root, path, mapped, sizeof(mapped))) return false;
  return RegOpenKeyExA(root, mapped, 0, KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS,
                       key.Receive()) == ERROR_SUCCESS;
}

bool SetRegValue(HKEY root, const char* path, const char* name, DWORD type, const void* bytes,
                 DWORD count, REGSAM view = 0) {
  KeyHandle key;
  if (!OpenRegKeyForWrite(root, path, key, view) ||
      RegSetValueExA(key.Get(), name, 0, type, static_cast<const BYTE*>(bytes), count) !=
          ERROR_SUCCESS) {
    shortfall::Count();
    return false;
  }
  return true;
}

// Whether a key is still there after a deletion failed: one that cannot be
// opened for any reason but its absence is taken to be there.
bool KeyStays(HKEY root, const char* mapped, REGSAM view = 0) {
  KeyHandle key;
  return RegOpenKeyExA(root, mapped, 0, KEY_QUERY_VALUE | view, key.Receive()) !=
         ERROR_FILE_NOT_FOUND;
}

// The same for one value: only a missing key or value counts as gone.
bool ValueStays(HKEY root, const char* mapped, const char* name, REGSAM view) {
  KeyHandle key;
  const LONG opened = RegOpenKeyExA(root, mapped, 0, KEY_QUERY_VALUE | view, key.Receive());
  if (opened == ERROR_FILE_NOT_FOUND) return false;
  if (opened != ERROR_SUCCESS) return true;
  return RegQueryValueExA(key.Get(), name, nullptr, nullptr, nullptr, nullptr) !=
         ERROR_FILE_NOT_FOUND;
}

// One pass: depth first, each key deleted after its children. A deleted child
// moves its later siblings down one index, so a pass may leave some behind.
// Returns how many keys it deleted.
int DeleteRegTreeWalk(HKEY root, const char* path) {
  if (path[0] == '\0') return 0;
  KeyHandle key;
  if (RegOpenKeyExA(root, path, 0, KEY_READ, key.Receive()) != ERROR_SUCCESS) return 0;
  int deleted = 0;
  char name[config::kRegSubkeyNameSize];
  for (DWORD index = 0;; ++index) {
    DWORD nameLength = sizeof(name);
    if (RegEnumKeyExA(key.Get(), index, name, &nameLength, nullptr, nullptr, nullptr,
                      nullptr) != ERROR_SUCCESS) {
      break;
    }
    char child[config::kRegChildPathSize];
    // A child path that would not fit is skipped, so that subkey stays.
    if (!ComposeRegKey(child, sizeof(child), path, "\\", name)) continue;
    deleted += DeleteRegTreeWalk(root, child);
  }
  (void)key.Close();  // only its handle: the key is deleted by name
  // A key that stays is found by the caller's check of the top key.
  if (RegDeleteKeyA(root, path) == ERROR_SUCCESS) ++deleted;
  return deleted;
}

// Deleting in another view needs RegDeleteKeyExA, which systems without
// WOW64 lack; there the view is the only one anyway.
LONG DeleteKeyInView(HKEY root, const char* path, REGSAM view) {
  if (view != 0) {
    typedef LONG(WINAPI * DeleteKeyEx)(HKEY, LPCSTR, REGSAM, DWORD);
    const DeleteKeyEx deleteKeyEx = SystemFunction<DeleteKeyEx>("advapi32", "RegDeleteKeyExA");
    if (deleteKeyEx != nullptr) return deleteKeyEx(root, path, view, 0);
  }
  return RegDeleteKeyA(root, path);
}

}  // namespace

bool MakeRegPath(HKEY root, const char* path, char* out, int capacity) {
  return MakeRegPath(root == HKEY_CURRENT_USER ? RegRootKind::CurrentUser : RegRootKind::Other,
                     path, out, capacity);
}

bool SetRegString(HKEY root, const char* path, const char* name, const char* text,
                  REGSAM view) {
  // The terminator is stored too: the empty text becomes one byte.
  return SetRegValue(root, path, name, REG_SZ, text, static_cast<DWORD>(std::strlen(text) + 1),
                     view);
}

bool SetRegDword(HKEY root, const char* path, const char* name, DWORD value) {
  return SetRegValue(root, path, name, REG_DWORD, &value, sizeof(value));
}

bool SetRegBinary(HKEY root, const char* path, const char* name, const void* bytes,
                  DWORD count) {
  return SetRegValue(root, path, name, REG_BINARY, bytes, count);
}

bool GetRegString(HKEY root, const char* path, const char* name, char* destination,
                  const char* defaultText, int size) {
  if (size <= 0) return false;
  bool read = false;
  KeyHandle key;
  if (OpenRegKeyForRead(root, path, key)) {
    DWORD got = static_cast<DWORD>(size);
    // Any stored type is taken as bytes; the terminator is ours to ensure.
    if (RegQueryValueExA(key.Get(), name, nullptr, nullptr, reinterpret_cast<BYTE*>(destination),
                         &got) == ERROR_SUCCESS) {
      if (got < static_cast<DWORD>(size)) {
        destination[got] = '\0';
        read = true;
      } else if (destination[size - 1] == '\0') {
        read = true;
      }
      // Else a full buffer without terminator: the text would need one byte
      // more than offered, so it counts as too large.
    }
  }
  if (!read) CopyText(destination, size, defaultText);
  return read;
}

bool GetRegTypedValue(HKEY root, const char* path, const char* name, DWORD* type, void* bytes,
                      DWORD* size) {
  KeyHandle key;
  if (!OpenRegKeyForRead(root, path, key)) return false;
  return RegQueryValueExA(key.Get(), name, nullptr, type, static_cast<BYTE*>(bytes), size) ==
         ERROR_SUCCESS;
}

DWORD GetRegDword(HKEY root, const char* path, const char* name, DWORD defaultValue) {
  KeyHandle key;
  if (!OpenRegKeyForRead(root, path, key)) return defaultValue;
  DWORD value = 0;  // A shorter stored value fills only its own bytes.
  DWORD got = sizeof(value);
  if (RegQueryValueExA(key.Get(), name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value),
                       &got) != ERROR_SUCCESS) {
    return defaultValue;
  }
  return value;
}

bool SetRegString(const char* path, const char* name, const char* text) {
  return SetRegString(HKEY_CURRENT_USER, path, name, text);
}

bool SetRegDword(const char* path, const char* name, DWORD value) {
  return SetRegDword(HKEY_CURRENT_USER, path, name, value);
}

bool GetRegString(const char* path, const char* name, char* destination,
                  const char* defaultText, int size) {
  return GetRegString(HKEY_CURRENT_USER, path, name, destination, defaultText, size);
}

DWORD GetRegDword(const char* path, const char* name, DWORD defaultValue) {
  return GetRegDword(HKEY_CURRENT_USER, path, name, defaultValue);
}

// A path too long to map names nothing this program ever wrote: deleting it
// has nothing to miss.
void DeleteRegKey(HKEY root, const char* path, REGSAM view) {
  char mapped[config::kRegPathSize];
  if (!MakeRegPath(root, path, mapped, sizeof(mapped))) return;
  // An empty mapped path would name the root itself.
  if (mapped[0] == '\0') return;
  if (DeleteKeyInView(root, mapped, view) != ERROR_SUCCESS && KeyStays(root, mapped, view)) {
    shortfall::Count();
  }
}

void DeleteRegKeyIfEmpty(HKEY root, const char* path) {
  char mapped[config::kRegPathSize];
  if (!MakeRegPath(root, path, mapped, sizeof(mapped)) || mapped[0] == '\0') return;
  KeyHandle key;
  const LONG opened = RegOpenKeyExA(root, mapped, 0, KEY_QUERY_VALUE, key.Receive());
  if (opened == ERROR_FILE_NOT_FOUND) return;
  DWORD subkeys = 1;
  DWORD values = 1;
  // A key that cannot be looked into may be an empty one that stays.
  if (opened != ERROR_SUCCESS ||
      RegQueryInfoKeyA(key.Get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                       nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
    shortfall::Count();
    return;
  }
  (void)key.Close();  // only its handle: the key is deleted by name
  if (subkeys == 0 && values == 0 && RegDeleteKeyA(root, mapped) != ERROR_SUCCESS &&
      KeyStays(root, mapped)) {
    shortfall::Count();
  }
}

void DeleteRegTree(HKEY root, const char* path) {
  char mapped[config::kRegPathSize];
  if (!MakeRegPath(root, path, mapped, sizeof(mapped))) return;
  // The 9x family deletes a whole tree in one call.
  if (NtMajorVersion() == 0 && mapped[0] != '\0' && RegDeleteKeyA(root, mapped) == ERROR_SUCCESS) {
    return;
  }
  while (DeleteRegTreeWalk(root, mapped) > 0) {
  }
  // Whatever the passes could not delete keeps the top key too.
  if (mapped[0] != '\0' && KeyStays(root, mapped)) shortfall::Count();
}

void DeleteRegValue(HKEY root, const char* path, const char* name, REGSAM view) {
  char mapped[config::kRegPathSize];
  if (!MakeRegPath(root, path, mapped, sizeof(mapped))) return;
  KeyHandle key;
  const LONG opened = RegOpenKeyExA(root, mapped, 0, KEY_WRITE | view, key.Receive());
  if (opened == ERROR_FILE_NOT_FOUND) return;
  if ((opened != ERROR_SUCCESS || RegDeleteValueA(key.Get(), name) != ERROR_SUCCESS) &&
      ValueStays(root, mapped, name, view)) {
    shortfall::Count();
  }
}

bool RegKeyExists(HKEY root, const char* path, REGSAM view) {
  char mapped[config::kRegPathSize];
  if (!MakeRegPath(root, path, mapped, sizeof(mapped))) return false;
  KeyHandle key;
  return RegOpenKeyExA(root, mapped, 0, KEY_QUERY_VALUE | view, key.Receive()) == ERROR_SUCCESS;
}

bool RegKeyUnreadable(HKEY root, const char* path) {
  char mapped[config::kRegPathSize];
  if (!MakeRegPath(root, path, mapped, sizeof(mapped))) return false;
  KeyHandle key;
  const LONG opened = RegOpenKeyExA(root, mapped, 0, KEY_QUERY_VALUE, key.Receive());
  return opened != ERROR_SUCCESS && opened != ERROR_FILE_NOT_FOUND;
}
