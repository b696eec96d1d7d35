/*
 * Reads registry keys and values in a chosen view, formats them for reports, and writes the
 * entries the plant command needs. Read and AllValues open a key read-only, fetch through
 * QueryValue and close it again; Value::present tells a missing value from an empty one. Text
 * renders strings as text, DWORDs as decimal and anything else as hex of at most eight bytes,
 * while Show and DefaultCell add markers for what is missing. Plant writes under HKEY_CLASSES_ROOT
 * and HKEY_CURRENT_USER, creating keys as needed.
 */
#include "tools/demo/registry.h"

#include "tools/demo/output.h"

namespace kvxdemo {

namespace {

// The view flag is OR-ed into the access mask to pick the 32-bit or 64-bit registry view; any
// failure yields null.
HKEY Open(HKEY root, const wstring& key, REGSAM view) {
  HKEY handle = nullptr;
  if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ | view, &handle) != ERROR_SUCCESS) return nullptr;
  return handle;
}

Value QueryValue(HKEY handle, const wchar_t* name) {
  Value value;
  // The first call gets type and size with no buffer; the second reads into a buffer of that size,
  // with no buffer at all for size 0. Resizing again keeps only the bytes the second call reports,
  // and any failure leaves present false.
  DWORD size = 0;
  if (RegQueryValueExW(handle, name, nullptr, &value.type, nullptr, &size) != ERROR_SUCCESS)
    return value;
  value.bytes.resize(size);
  if (RegQueryValueExW(handle, name, nullptr, &value.type, size ? value.bytes.data() : nullptr,
                       &size) != ERROR_SUCCESS)
    return value;
  value.bytes.resize(size);
  value.present = true;
  return value;
}

bool SetText(HKEY root, const wstring& key, const wchar_t* name, const wstring& text) {
  HKEY handle = nullptr;
  if (RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle, nullptr) !=
      ERROR_SUCCESS)
    return false;
  // The size counts the terminating null: "abc" stores 8 bytes.
  const LONG result = RegSetValueExW(handle, name, 0, REG_SZ,
                                     reinterpret_cast<const BYTE*>(text.c_str()),
                                     static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(handle);
  return result == ERROR_SUCCESS;
}

bool SetNumber(HKEY root, const wstring& key, const wchar_t* name, DWORD number) {
  HKEY handle = nullptr;
  if (RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle, nullptr) !=
      ERROR_SUCCESS)
    return false;
  const LONG result =
      RegSetValueExW(handle, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4);
  RegCloseKey(handle);
  return result == ERROR_SUCCESS;
}

}  // namespace

bool HasKey(HKEY root, const wstring& key, REGSAM view) {
  HKEY handle = Open(root, key, view);
  if (handle == nullptr) return false;
  RegCloseKey(handle);
  return true;
}

Value Read(HKEY root, const wstring& key, const wchar_t* name, REGSAM view) {
  HKEY handle = Open(root, key, view);
  if (handle == nullptr) return Value();
  Value value = QueryValue(handle, name);
  RegCloseKey(handle);
  return value;
}

wstring Text(const Value& value) {
  switch (value.type) {
    case REG_SZ:
    case REG_EXPAND_SZ: {
      // The byte count is halved into characters and trailing nulls are dropped, whether there are
      // none, one or several.
      wstring text(reinterpret_cast<const wchar_t*>(value.bytes.data()),
                   value.bytes.size() / sizeof(wchar_t));
      while (!text.empty() && text.back() == L'\0') text.pop_back();
      return text;
    }
    case REG_DWORD:
      // A REG_DWORD whose data is not exactly 4 bytes falls through to the hex form.
      if (value.bytes.size() == 4) return Number(*reinterpret_cast<const DWORD*>(value.bytes.data()));
      break;
    default:
      break;
  }
  // A 10-byte value shows its first eight bytes in hex, then " ...", then " (10 bytes)".
  return Hex(value.bytes.data(), value.bytes.size() < 8 ? value.bytes.size() : 8) +
         (value.bytes.size() > 8 ? L" ..." : L"") + L" (" + Number(value.bytes.size()) + L" bytes)";
}

wstring Show(const Value& value) {
  if (!value.present) return L"-";
  const wstring text = Text(value);
  // An empty string shows as "" so it differs from a missing value's "-".
  return text.empty() ? L"\"\"" : text;
}

wstring TypeName(DWORD type) {
  switch (type) {
    case REG_SZ: return L"REG_SZ";
    case REG_EXPAND_SZ: return L"REG_EXPAND_SZ";
    case REG_DWORD: return L"REG_DWORD";
    case REG_BINARY: return L"REG_BINARY";
    default: return L"type " + Number(type);
  }
}

std::vector<Named> AllValues(HKEY root, const wstring& key, REGSAM view) {
  std::vector<Named> values;
  HKEY handle = Open(root, key, view);
  if (handle == nullptr) return values;
  // Enumerates by index until RegEnumValueW fails, which ends the list; length is reset each pass
  // because the call overwrites it with the name's length. The buffer holds the longest value name
  // the registry allows.
  for (DWORD i = 0;; ++i) {
    wchar_t name[16384];
    DWORD length = 16384;
    if (RegEnumValueW(handle, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      break;
    // The default value has an empty name and is queried as such.
    values.push_back({name, QueryValue(handle, name)});
  }
  RegCloseKey(handle);
  return values;
}

wstring DefaultCell(HKEY root, const wstring& key, REGSAM view) {
  // Gives three outcomes: no key, a key without a default value, or the default value's text.
  if (!HasKey(root, key, view)) return L"(no key)";
  const Value value = Read(root, key, L"", view);
  return value.present ? Show(value) : L"(no default)";
}

bool IsKelvoxClass(const wstring& name) {
  // The comparison ignores case, so ".KVX" and ".kvx" match alike.
  for (const wchar_t* cls : kClasses) {
    if (lstrcmpiW(name.c_str(), cls) == 0) return true;
  }
  return false;
}

int Plant() {
  bool ok = true;
  // &= keeps going after a failure, so every write is attempted and ok ends false if any failed.
  for (const Owner& owner : kOwners) {
    // The extension key's default value names its owner's type; Content Type and the ShellNew
    // template are written only when the owner has them.
    ok &= SetText(HKEY_CLASSES_ROOT, owner.extension, L"", owner.type);
    if (owner.contentType) ok &= SetText(HKEY_CLASSES_ROOT, owner.extension, L"Content Type", owner.contentType);
    if (owner.template_) {
      ok &= SetText(HKEY_CLASSES_ROOT, wstring(owner.extension) + L"\\ShellNew", L"FileName",
                    owner.template_);
    }
  }
  // What an installer's own page would have stored: both optional links on.
  const wstring links = wstring(kSettingsKey) + L"\\Setup\\Links";
  ok &= SetNumber(HKEY_CURRENT_USER, links, L"Desktop", 1);
  ok &= SetNumber(HKEY_CURRENT_USER, links, L"StartMenu", 1);
  if (!ok) Print(L"kvxdemo: could not plant everything");
  return ok ? 0 : 1;
}

}  // namespace kvxdemo
