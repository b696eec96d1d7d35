// kvxdemo's registry: the product's keys and the extensions setup takes, the
// previous owners planted before setup, and reading values as report cells.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "support/product.h"

namespace kvxdemo {

using std::wstring;

inline constexpr wchar_t kSettingsKey[] = L"" KVX_SETTINGS_KEY;
inline constexpr wchar_t kAppPathKey[] = L"" KVX_APP_PATH_KEY;
inline constexpr wchar_t kUninstallKey[] = L"" KVX_UNINSTALL_KEY;
inline constexpr wchar_t kApprovedKey[] = L"" KVX_APPROVED_KEY;
inline constexpr wchar_t kId32[] = L"" KVX_CLASS_ID_32;
inline constexpr wchar_t kId64[] = L"" KVX_CLASS_ID_64;
inline constexpr const wchar_t* kClasses[] = {L"" KVX_ARCHIVE_CLASS, L"" KVX_ZIP_CLASS,
                                              L"" KVX_RECOVERY_CLASS};

// The extensions of the 14 groups, in the order of the setup dialog.
inline constexpr const wchar_t* kExtensions[] = {
    L".kvx", L".zip", L".cab",  L".arj", L".lzh", L".lha", L".ace", L".7z",
    L".tar", L".gz",  L".tgz",  L".uue", L".xxe", L".uu",  L".bz2", L".tbz2",
    L".bz",  L".tbz", L".jar",  L".iso", L".z",   L".taz"};

// Previous owners planted before setup; every other extension has no key.
struct Owner {
  const wchar_t* extension;
  const wchar_t* type;
  const wchar_t* contentType;  // or null
  const wchar_t* template_;    // ShellNew FileName, or null
};
inline constexpr Owner kOwners[] = {
    {L".zip", L"OtherZip", L"application/x-other-zip", L"C:\\windows\\ShellNew\\OtherZip.zip"},
    {L".cab", L"CabFolder", nullptr, nullptr},
    {L".iso", L"Windows.IsoFile", nullptr, nullptr},
};

struct Value {
  bool present = false;
  DWORD type = REG_NONE;
  std::vector<BYTE> bytes;
};

struct Named {
  wstring name;
  Value value;
};

// `view` is 0 (this process's own), KEY_WOW64_64KEY or KEY_WOW64_32KEY.
bool HasKey(HKEY root, const wstring& key, REGSAM view = 0);
// Not present when the key or the value cannot be read.
Value Read(HKEY root, const wstring& key, const wchar_t* name, REGSAM view = 0);
// Every value of the key, in the order the registry gives them; none without the key.
std::vector<Named> AllValues(HKEY root, const wstring& key, REGSAM view = 0);

// A text or a number as it reads, anything else as its first bytes in hex.
wstring Text(const Value& value);
// "-" for no value, "" for an empty text.
wstring Show(const Value& value);
wstring TypeName(DWORD type);
// The default value of a key as a cell: "(no key)", "(no default)", or the text.
wstring DefaultCell(HKEY root, const wstring& key, REGSAM view = 0);
bool IsKelvoxClass(const wstring& name);

// kvxdemo plant: the previous owners of .zip, .cab and .iso, and the
// installer's choices; 0, or 1 when something could not be written.
int Plant();

}  // namespace kvxdemo
