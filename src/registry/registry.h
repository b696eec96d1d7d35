// The one layer through which every registry read, write and delete passes.
// Key handles never leave it: each call opens its key, does one thing and
// closes it. A read that fails yields the caller's default. A write that does
// not take effect, and a delete whose key or value stays, is counted in the
// job's shortfall (support/shortfall.h); a key or value that was not there to
// delete is no failure.
#pragma once

#include <windows.h>

#include "registry/reg_path.h"

// MakeRegPath for a real root; `capacity` is always config::kRegPathSize.
bool MakeRegPath(HKEY root, const char* path, char* out, int capacity);

// `view` (KEY_WOW64_32KEY or KEY_WOW64_64KEY, 0 for the process's own) picks
// the registry view on 64-bit Windows, for keys that each view holds apart.

// Create the key when missing and write one value. True when the value was
// written; otherwise false, and counted.
bool SetRegString(HKEY root, const char* path, const char* name, const char* text,
                  REGSAM view = 0);
bool SetRegDword(HKEY root, const char* path, const char* name, DWORD value);
bool SetRegBinary(HKEY root, const char* path, const char* name, const void* bytes,
                  DWORD count);

// Reads a value of any stored type into `destination` (`size` bytes). True when
// read; false when the default was copied instead (missing key or value, a
// value larger than `size`). The destination always ends up terminated, at
// most `size` bytes long, even for a stored value without its terminator.
bool GetRegString(HKEY root, const char* path, const char* name, char* destination,
                  const char* defaultText, int size);
// A value as stored: its type, and its bytes into `bytes` (`*size` bytes,
// replaced by the count read). False when it cannot be read or does not fit.
bool GetRegTypedValue(HKEY root, const char* path, const char* name, DWORD* type, void* bytes,
                      DWORD* size);
// The stored 32-bit value, or `defaultValue` when missing or longer than 4
// bytes; a shorter value fills the low bytes, the rest are zero.
DWORD GetRegDword(HKEY root, const char* path, const char* name, DWORD defaultValue);

// Shorthands on HKEY_CURRENT_USER, relative to the product settings key.
bool SetRegString(const char* path, const char* name, const char* text);
bool SetRegDword(const char* path, const char* name, DWORD value);
bool GetRegString(const char* path, const char* name, char* destination,
                  const char* defaultText, int size);
DWORD GetRegDword(const char* path, const char* name, DWORD defaultValue);

// Deletes one key; on the NT family a key that still has subkeys stays (and
// is counted).
void DeleteRegKey(HKEY root, const char* path, REGSAM view = 0);
// Deletes one key only when it holds neither values nor subkeys.
void DeleteRegKeyIfEmpty(HKEY root, const char* path);
// Deletes a key with all its subkeys.
void DeleteRegTree(HKEY root, const char* path);
void DeleteRegValue(HKEY root, const char* path, const char* name, REGSAM view = 0);
// True when the key can be opened for querying values.
bool RegKeyExists(HKEY root, const char* path, REGSAM view = 0);
// True when the key is there but cannot be opened for querying values (an
// access list refuses): what it holds cannot be known.
bool RegKeyUnreadable(HKEY root, const char* path);
