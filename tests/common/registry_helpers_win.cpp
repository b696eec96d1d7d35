/*
 * Registry helpers built on the wide calls for enumeration, export and restore, and on the ANSI
 * calls where a value is read or written as a program's ANSI calls see it. SubkeyNames and
 * ValuesOf grow their buffers until every item fits, and the tree walks (export, capture,
 * recursive delete) all rest on them. SavedTree and SavedValue capture at construction and undo at
 * destruction; each holds a CreatedAncestors, measured before the test changes anything, that lets
 * the undo remove parents that were missing. DenyingKey, ScratchUserRoot and DriverUserRoot change
 * an access list or redirect HKEY_CURRENT_USER for their lifetime; the last two meet through an
 * environment variable.
 */
#include "common/registry_helpers.h"

#include <cstdio>

#include "common/wine_helpers.h"

namespace testing_support {

namespace {

// The environment variable through which ScratchUserRoot passes its key path to a DriverUserRoot
// in a process it starts.
constexpr char kUserRootVariable[] = "KVX_DRIVER_USER_ROOT";
// Parent of every scratch key under the real HKEY_CURRENT_USER; each child is named by test name
// and process id, so concurrent test programs get distinct keys.
constexpr char kUserRootsKey[] = "Software\\KvxTestRoots";

HKEY OpenKey(HKEY root, const std::wstring& path, REGSAM access) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, access, &key) != ERROR_SUCCESS) return nullptr;
  return key;
}

void DeleteKey(HKEY parent, const std::wstring& name, REGSAM view) {
  // RegDeleteKeyW cannot name a view, so an explicit view needs RegDeleteKeyExW.
  if (view != 0) RegDeleteKeyExW(parent, name.c_str(), view, 0);
  else RegDeleteKeyW(parent, name.c_str());
}

void DeleteTreeBelow(HKEY parent, const std::wstring& name, REGSAM view) {
  // The key is opened only to list its children. When it cannot be opened, deleting the key itself
  // is still tried, and that fails while it has subkeys.
  if (HKEY key = OpenKey(parent, name, KEY_READ | DELETE | view)) {
    // All names first: each deletion moves the later ones down an index.
    for (const std::wstring& child : SubkeyNames(key)) DeleteTreeBelow(key, child, view);
    RegCloseKey(key);
  }
  DeleteKey(parent, name, view);
}

// Writes "[path]", then one line per value as "name"=type:hex, then recurses by full path from the
// root. A missing key adds nothing, which Export turns into "-". Example: a REG_DWORD (type 4)
// named A holding 1 prints "A"=4:01000000.
void ExportTree(HKEY root, const std::wstring& path, std::string* out, REGSAM view) {
  HKEY key = OpenKey(root, path, KEY_READ | view);
  if (key == nullptr) return;
  *out += "[" + Ansi(path) + "]\n";
  for (const StoredValue& value : ValuesOf(key)) {
    char text[16];
    std::snprintf(text, sizeof(text), "%lu:", static_cast<unsigned long>(value.type));
    *out += "\"" + Ansi(value.name) + "\"=" + text;
    for (unsigned char b : value.bytes) {
      std::snprintf(text, sizeof(text), "%02x", b);
      *out += text;
    }
    *out += "\n";
  }
  // The children are listed and the key closed before recursing, so at most one handle of the walk
  // is open at a time.
  const std::vector<std::wstring> children = SubkeyNames(key);
  RegCloseKey(key);
  for (const std::wstring& child : children) ExportTree(root, path + L"\\" + child, out, view);
}

// The first query passes no buffer and returns only the type and size; the second fills a buffer
// of that size, and the resize trims to what it reported. If the value grows between the two
// calls, the second read fails and false is returned.
bool ReadStored(HKEY root, const std::wstring& path, const std::wstring& name,
                StoredValue* value, REGSAM view = 0) {
  HKEY key = OpenKey(root, path, KEY_QUERY_VALUE | view);
  if (key == nullptr) return false;
  DWORD size = 0;
  bool read = RegQueryValueExW(key, name.c_str(), nullptr, &value->type, nullptr, &size) ==
              ERROR_SUCCESS;
  if (read) {
    value->bytes.assign(size, '\0');
    read = RegQueryValueExW(key, name.c_str(), nullptr, &value->type,
                            reinterpret_cast<BYTE*>(&value->bytes[0]), &size) == ERROR_SUCCESS;
    value->bytes.resize(size);
    value->name = name;
  }
  RegCloseKey(key);
  return read;
}

// The type and bytes go back exactly as captured, so stored terminators and embedded zeros are
// kept.
void WriteStored(HKEY key, const StoredValue& value) {
  RegSetValueExW(key, value.name.c_str(), 0, value.type,
                 reinterpret_cast<const BYTE*>(value.bytes.data()),
                 static_cast<DWORD>(value.bytes.size()));
}

}  // namespace

// The buffer is sized from the longest subkey name plus room for a terminator, and the loop
// enumerates by index until the call stops succeeding. On ERROR_MORE_DATA, for instance a longer
// name added since the size was read or a failed size query that left longest at 0, the buffer
// doubles and the same index is asked again. Example: a longest name of 10 gives 12 characters; a
// 30-character name fails at 12 and at 24, then fits at 48.
std::vector<std::wstring> SubkeyNames(HKEY key) {
  std::vector<std::wstring> names;
  DWORD longest = 0;
  RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, &longest, nullptr, nullptr, nullptr,
                   nullptr, nullptr, nullptr);
  std::vector<wchar_t> name(longest + 2);
  for (DWORD i = 0;; ++i) {
    DWORD length = static_cast<DWORD>(name.size());
    const LONG result =
        RegEnumKeyExW(key, i, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
    if (result == ERROR_MORE_DATA) {
      name.resize(name.size() * 2);
      // The loop's ++i cancels this, so the retry asks for the same index.
      --i;
      continue;
    }
    if (result != ERROR_SUCCESS) break;
    // The returned length excludes the terminator, so each name is built from exactly its own
    // characters.
    names.emplace_back(name.data(), length);
  }
  return names;
}

// Uses the same grow-and-retry scheme as SubkeyNames, but for names and data together, since
// ERROR_MORE_DATA does not say which one was too small. The data buffer also gains 64 bytes per
// step so that one sized from a largest-data of 0 still grows. Example: 2 bytes, then 68, then
// 200.
std::vector<StoredValue> ValuesOf(HKEY key) {
  std::vector<StoredValue> values;
  DWORD longestName = 0;
  DWORD largestData = 0;
  RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                   &longestName, &largestData, nullptr, nullptr);
  std::vector<wchar_t> name(longestName + 2);
  std::string data(largestData + 2, '\0');
  for (DWORD i = 0;; ++i) {
    DWORD nameLength = static_cast<DWORD>(name.size());
    DWORD dataLength = static_cast<DWORD>(data.size());
    DWORD type = 0;
    const LONG result = RegEnumValueW(key, i, name.data(), &nameLength, nullptr, &type,
                                      reinterpret_cast<BYTE*>(&data[0]), &dataLength);
    if (result == ERROR_MORE_DATA) {
      name.resize(name.size() * 2);
      data.resize(data.size() * 2 + 64);
      --i;
      continue;
    }
    if (result != ERROR_SUCCESS) break;
    // substr copies only the reported bytes, so each value keeps its own length even though all
    // values share one buffer.
    values.push_back({std::wstring(name.data(), nameLength), type, data.substr(0, dataLength)});
  }
  return values;
}

bool RawKeyExists(HKEY root, const std::string& path, REGSAM view) {
  HKEY key = OpenKey(root, Wide(path), KEY_READ | view);
  if (key == nullptr) return false;
  RegCloseKey(key);
  return true;
}

void RawDeleteTree(HKEY root, const std::string& path, REGSAM view) {
  // The empty path would name the root itself.
  if (!path.empty()) DeleteTreeBelow(root, Wide(path), view);
}

// Opens and deletes through the ANSI calls; a missing key or value leaves everything as it was.
void RawDeleteValue(HKEY root, const std::string& path, const char* name, REGSAM view) {
  HKEY key;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_SET_VALUE | view, &key) != ERROR_SUCCESS) return;
  RegDeleteValueA(key, name);
  RegCloseKey(key);
}

// Uses only the process's own view. exists stays false when the key opens but the query fails, so
// the counts are meaningful only when it is true.
KeyCounts CountsOf(HKEY root, const std::string& path) {
  KeyCounts counts;
  HKEY key = OpenKey(root, Wide(path), KEY_READ);
  if (key == nullptr) return counts;
  counts.exists = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &counts.subkeys, nullptr,
                                   nullptr, &counts.values, nullptr, nullptr, nullptr,
                                   nullptr) == ERROR_SUCCESS;
  RegCloseKey(key);
  return counts;
}

// Follows the same two-query pattern as ReadStored, but through the ANSI calls, so string data
// comes back in ANSI and its terminator counts in bytes. Only the second query sets present, so a
// value whose size changes between the reads counts as missing.
RawValue ReadRaw(HKEY root, const std::string& path, const char* name, REGSAM view) {
  RawValue value;
  HKEY key;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS) {
    return value;
  }
  DWORD size = 0;
  if (RegQueryValueExA(key, name, nullptr, &value.type, nullptr, &size) == ERROR_SUCCESS) {
    value.bytes.assign(size, '\0');
    value.present = RegQueryValueExA(key, name, nullptr, &value.type,
                                     reinterpret_cast<BYTE*>(&value.bytes[0]),
                                     &size) == ERROR_SUCCESS;
    value.bytes.resize(size);
  }
  RegCloseKey(key);
  return value;
}

std::string ReadText(HKEY root, const std::string& path, const char* name, REGSAM view) {
  const RawValue value = ReadRaw(root, path, name, view);
  if (!value.present) return "<missing>";
  if (value.type != REG_SZ) return "<type " + std::to_string(value.type) + ">";
  // c_str ends the text at the first zero, dropping the stored terminator and anything after an
  // embedded zero.
  return std::string(value.bytes.c_str());
}

// Year, month and day are zero-padded to four, two and two digits, so month 3 and day 5 come out
// as 03 and 05.
std::string LocalDateText() {
  SYSTEMTIME today;
  GetLocalTime(&today);
  char text[16];
  std::snprintf(text, sizeof(text), "%04u%02u%02u", today.wYear, today.wMonth, today.wDay);
  return text;
}

std::string InstallDateProblem(const RawValue& value, const std::string& before,
                               const std::string& after) {
  if (!value.present) return "missing";
  if (value.type != REG_SZ) return "of type " + std::to_string(value.type) + ", not REG_SZ";
  // ReadRaw keeps the stored terminator, so a good date is nine bytes ending in zero; a value
  // without a terminator, or with extra characters, is rejected before the digit check.
  if (value.bytes.size() != 9 || value.bytes[8] != '\0') {
    return "'" + value.bytes + "' is not eight characters and a terminator";
  }
  const std::string text = value.bytes.substr(0, 8);
  for (char c : text) {
    if (c < '0' || c > '9') return "'" + text + "' is not eight digits";
  }
  // When before and after are equal the message names one date, otherwise both.
  if (text != before && text != after) {
    return "'" + text + "' is not today (" + before + (before == after ? "" : " or " + after) + ")";
  }
  return "";
}

// RegCreateKeyExA opens an existing key or creates the missing key and any missing parents; if it
// fails, nothing is written.
void WriteRaw(HKEY root, const std::string& path, const char* name, DWORD type,
              const std::string& bytes, REGSAM view) {
  HKEY key;
  if (RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_WRITE | view, nullptr, &key, nullptr) !=
      ERROR_SUCCESS) {
    return;
  }
  RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                 static_cast<DWORD>(bytes.size()));
  RegCloseKey(key);
}

void WriteRawString(HKEY root, const std::string& path, const char* name,
                    const std::string& text, REGSAM view) {
  // The added terminator counts in the stored size, which is the form InstallDateProblem's
  // nine-byte check expects.
  WriteRaw(root, path, name, REG_SZ, text + std::string(1, '\0'), view);
}

std::string Export(HKEY root, const std::string& path, REGSAM view) {
  std::string out;
  ExportTree(root, Wide(path), &out, view);
  return out.empty() ? "-" : out;
}

// Cuts the path at each backslash from the deepest one upward and records every ancestor that
// cannot be opened, stopping at the first that can. The root is never recorded, and a leading
// backslash ends the walk. Example: "A\B\C" with only A present records "A\B", then stops at A.
CreatedAncestors::CreatedAncestors(HKEY root, const std::wstring& path, REGSAM view)
    : root_(root), view_(view) {
  for (size_t cut = path.rfind(L'\\'); cut != std::wstring::npos && cut > 0;
       cut = path.rfind(L'\\', cut - 1)) {
    const std::wstring ancestor = path.substr(0, cut);
    HKEY key = OpenKey(root, ancestor, KEY_READ | view);
    if (key != nullptr) {
      RegCloseKey(key);
      break;
    }
    missing_.push_back(ancestor);
  }
}

// Deepest first, so a parent can be empty only after its missing child is gone. The walk stops at
// the first ancestor that cannot be opened or is not empty; counts start at 1, so a failed query
// counts as not empty.
void CreatedAncestors::RemoveIfEmpty() const {
  for (const std::wstring& ancestor : missing_) {
    HKEY key = OpenKey(root_, ancestor, KEY_READ | view_);
    if (key == nullptr) return;
    DWORD subkeys = 1;
    DWORD values = 1;
    RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                     nullptr, nullptr, nullptr, nullptr);
    RegCloseKey(key);
    if (subkeys != 0 || values != 0) return;
    DeleteKey(root_, ancestor, view_);
  }
}

// ancestors_ is declared after path_ and so is initialised after it, which lets it use path_; it
// is measured before Capture and before the test changes anything.
SavedTree::SavedTree(HKEY root, const std::string& path, REGSAM view)
    : root_(root), path_(Wide(path)), view_(view), ancestors_(root, path_, view) {
  Capture(path_);
}

// Preorder: each key's entry comes before those of its subkeys, so Restore recreates parents
// first. A key that disappears during the walk is skipped with its whole subtree.
void SavedTree::Capture(const std::wstring& path) {
  HKEY key = OpenKey(root_, path, KEY_READ | view_);
  if (key == nullptr) return;
  entries_.push_back({path, ValuesOf(key)});
  const std::vector<std::wstring> children = SubkeyNames(key);
  RegCloseKey(key);
  for (const std::wstring& child : children) Capture(path + L"\\" + child);
}

// Deletes the current tree, then recreates every captured key with its values, including keys that
// had no values. An empty entries_ means the key did not exist, so only the delete and the
// ancestor cleanup happen. Running it again gives the same result, so an explicit call followed by
// the destructor's call is harmless.
void SavedTree::Restore() const {
  if (!path_.empty()) DeleteTreeBelow(root_, path_, view_);
  for (const Entry& entry : entries_) {
    HKEY key;
    if (RegCreateKeyExW(root_, entry.path.c_str(), 0, nullptr, 0, KEY_WRITE | view_, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
      continue;
    }
    for (const StoredValue& value : entry.values) WriteStored(key, value);
    RegCloseKey(key);
  }
  ancestors_.RemoveIfEmpty();
}

SavedValue::SavedValue(HKEY root, const std::string& path, const std::wstring& name,
                       REGSAM view)
    : root_(root),
      path_(Wide(path)),
      name_(name),
      view_(view),
      ancestors_(root, path_ + L"\\" + name, view) {
  // Ancestors are recorded for path\name, so when the key holding the value is missing it is the
  // first ancestor recorded and can be removed again.
  had_ = ReadStored(root_, path_, name_, &value_, view_);
}

// With had_ true the key existed, so ancestors_ recorded nothing and returning early skips no
// cleanup. Otherwise the value is deleted, and then any missing parents that are now empty are
// removed.
SavedValue::~SavedValue() {
  if (had_) {
    HKEY key;
    if (RegCreateKeyExW(root_, path_.c_str(), 0, nullptr, 0, KEY_WRITE | view_, nullptr, &key,
                        nullptr) == ERROR_SUCCESS) {
      WriteStored(key, value_);
      RegCloseKey(key);
    }
    return;
  }
  if (HKEY key = OpenKey(root_, path_, KEY_SET_VALUE | view_)) {
    RegDeleteValueW(key, name_.c_str());
    RegCloseKey(key);
  }
  ancestors_.RemoveIfEmpty();
}

// Opens or creates the key with only the rights to read and replace its access list, and saves the
// current list in self-relative form. It then sets a two-entry list for Everyone: deny `denied`,
// then allow all. The deny entry comes first because entries are checked in order. ready_ is set
// only when a real open for `denied` is refused, so a list that is not enforced shows up as not
// ready.
DenyingKey::DenyingKey(HKEY root, const std::string& path, REGSAM denied, REGSAM view) {
  if (RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, READ_CONTROL | WRITE_DAC | view, nullptr,
                      &key_, nullptr) != ERROR_SUCCESS) {
    key_ = nullptr;
    return;
  }
  DWORD size = 0;
  // This call has no buffer and only reports the size needed.
  RegGetKeySecurity(key_, DACL_SECURITY_INFORMATION, nullptr, &size);
  original_.resize(size);
  if (size == 0 || RegGetKeySecurity(key_, DACL_SECURITY_INFORMATION, original_.data(), &size) !=
                       ERROR_SUCCESS) {
    original_.clear();
    return;
  }
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  PSID everyone = nullptr;
  if (!AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone))
    return;
  // The list is built in this local buffer; if it is too small, InitializeAcl or an Add call fails
  // and made is false.
  alignas(DWORD) char listBytes[256];
  PACL list = reinterpret_cast<PACL>(listBytes);
  SECURITY_DESCRIPTOR descriptor;
  const bool made = InitializeAcl(list, sizeof(listBytes), ACL_REVISION) &&
                    AddAccessDeniedAce(list, ACL_REVISION, denied, everyone) &&
                    AddAccessAllowedAce(list, ACL_REVISION, KEY_ALL_ACCESS, everyone) &&
                    InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) &&
                    SetSecurityDescriptorDacl(&descriptor, TRUE, list, FALSE);
  if (made && RegSetKeySecurity(key_, DACL_SECURITY_INFORMATION, &descriptor) == ERROR_SUCCESS) {
    HKEY probe = nullptr;
    // The probe is a fresh open from the root rather than a use of key_, because the list is
    // checked when a key is opened.
    ready_ = RegOpenKeyExA(root, path.c_str(), 0, denied | view, &probe) == ERROR_ACCESS_DENIED;
    if (probe != nullptr) RegCloseKey(probe);
  }
  FreeSid(everyone);
}

DenyingKey::~DenyingKey() {
  if (key_ == nullptr) return;
  // An empty original_ means the list was never replaced, so nothing is put back.
  if (!original_.empty()) RegSetKeySecurity(key_, DACL_SECURITY_INFORMATION, original_.data());
  RegCloseKey(key_);
}

// Removes any leftover tree at the path, then creates the key, redirects HKEY_CURRENT_USER to it
// for this process, and publishes the path in the environment. The delete and create run before
// RegOverridePredefKey, while HKEY_CURRENT_USER still names the real user hive.
ScratchUserRoot::ScratchUserRoot(const std::string& name)
    : path_(std::string(kUserRootsKey) + "\\" + name + "-" +
            std::to_string(GetCurrentProcessId())) {
  RawDeleteTree(HKEY_CURRENT_USER, path_);
  RegCreateKeyExA(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_,
                  nullptr);
  RegOverridePredefKey(HKEY_CURRENT_USER, key_);
  SetEnvironmentVariableA(kUserRootVariable, path_.c_str());
}

// The override is lifted and the handle closed before the delete, so the deletion and the parent
// check address the real HKEY_CURRENT_USER rather than the scratch key.
ScratchUserRoot::~ScratchUserRoot() {
  SetEnvironmentVariableA(kUserRootVariable, nullptr);
  RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
  if (key_) RegCloseKey(key_);
  RawDeleteTree(HKEY_CURRENT_USER, path_);
  // The shared parent goes with the last scratch key of any test program.
  const KeyCounts parent = CountsOf(HKEY_CURRENT_USER, kUserRootsKey);
  if (parent.exists && parent.subkeys == 0 && parent.values == 0) {
    RegDeleteKeyA(HKEY_CURRENT_USER, kUserRootsKey);
  }
}

// A missing variable, or a path too long for the 512-byte buffer (the call then returns the size
// needed), leaves key_ null and Ready false. The path is opened under the real HKEY_CURRENT_USER,
// since no override is in place yet in this process.
DriverUserRoot::DriverUserRoot() {
  char path[512];
  const DWORD got = GetEnvironmentVariableA(kUserRootVariable, path, sizeof(path));
  if (got == 0 || got >= sizeof(path)) return;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_ALL_ACCESS, &key_) != ERROR_SUCCESS) {
    key_ = nullptr;
    return;
  }
  RegOverridePredefKey(HKEY_CURRENT_USER, key_);
}

// The override is lifted before the handle it points to is closed.
DriverUserRoot::~DriverUserRoot() {
  if (key_ == nullptr) return;
  RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
  RegCloseKey(key_);
}

}  // namespace testing_support
