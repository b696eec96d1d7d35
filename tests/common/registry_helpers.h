// Registry helpers shared by the tests that run under Wine: raw reads and
// writes that bypass the program's registry layer, exports for comparing
// whole trees, and restorers that put back keys and values the tests change
// in the shared prefix. No limit on names, widths or depths.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace testing_support {

// The names of an open key's direct subkeys, all of them, in the registry's order.
std::vector<std::wstring> SubkeyNames(HKEY key);

// One value exactly as stored: name, type and bytes (strings in UTF-16).
struct StoredValue {
  std::wstring name;
  DWORD type = 0;
  std::string bytes;
};
// The values of an open key, all of them, whatever their size.
std::vector<StoredValue> ValuesOf(HKEY key);

// `view` (KEY_WOW64_32KEY or KEY_WOW64_64KEY, 0 for the process's own) picks
// the registry view, for keys each view holds apart.

bool RawKeyExists(HKEY root, const std::string& path, REGSAM view = 0);
// Removes a key with everything below it, relative to each parent, so paths
// longer than the ANSI calls take are reached too.
void RawDeleteTree(HKEY root, const std::string& path, REGSAM view = 0);
// Removes one value, when its key and the value are there.
void RawDeleteValue(HKEY root, const std::string& path, const char* name, REGSAM view = 0);

// The numbers of subkeys and values of a key; `exists` false when it cannot be opened.
struct KeyCounts {
  bool exists = false;
  DWORD subkeys = 0;
  DWORD values = 0;
};
KeyCounts CountsOf(HKEY root, const std::string& path);

// One value as the program's ANSI calls read it.
struct RawValue {
  bool present = false;
  DWORD type = 0;
  std::string bytes;
};
RawValue ReadRaw(HKEY root, const std::string& path, const char* name, REGSAM view = 0);
// A REG_SZ value's text; "<missing>" without the key or value, "<type N>"
// for a value of another type.
std::string ReadText(HKEY root, const std::string& path, const char* name, REGSAM view = 0);

// Today's date in this system's local time as YYYYMMDD, the form of the
// uninstall entry's InstallDate.
std::string LocalDateText();
// What is wrong with a stored InstallDate, or "": it must be REG_SZ, eight
// digits, and one of the two local dates read before and after the setup
// that wrote it (they differ only when the setup ran across midnight).
std::string InstallDateProblem(const RawValue& value, const std::string& before,
                               const std::string& after);

// Creates the key when missing and writes one value, through the ANSI calls.
void WriteRaw(HKEY root, const std::string& path, const char* name, DWORD type,
              const std::string& bytes, REGSAM view = 0);
void WriteRawString(HKEY root, const std::string& path, const char* name,
                    const std::string& text, REGSAM view = 0);

// Every key, value name, type and byte of a tree, in the registry's order;
// "-" when the key does not exist.
std::string Export(HKEY root, const std::string& path, REGSAM view = 0);

// The ancestors of a key path that do not exist yet; removed again when they
// are empty, so a restorer also takes back the parents the test made.
class CreatedAncestors {
 public:
  CreatedAncestors(HKEY root, const std::wstring& path, REGSAM view = 0);
  void RemoveIfEmpty() const;

 private:
  HKEY root_;
  REGSAM view_;
  std::vector<std::wstring> missing_;  // deepest first
};

// A key tree captured at construction and put back exactly at the end: keys,
// values, types and bytes; a key that was missing is removed again, and so
// are its missing ancestors once they are empty.
class SavedTree {
 public:
  SavedTree(HKEY root, const std::string& path, REGSAM view = 0);
  ~SavedTree() { Restore(); }
  SavedTree(const SavedTree&) = delete;
  SavedTree& operator=(const SavedTree&) = delete;
  void Restore() const;

 private:
  struct Entry {
    std::wstring path;
    std::vector<StoredValue> values;
  };
  void Capture(const std::wstring& path);

  HKEY root_;
  std::wstring path_;
  REGSAM view_;
  CreatedAncestors ancestors_;
  std::vector<Entry> entries_;  // empty: the key did not exist
};

// One value captured at construction and put back at the end (removed when
// it was missing, with its key when the key was missing too).
class SavedValue {
 public:
  SavedValue(HKEY root, const std::string& path, const std::wstring& name, REGSAM view = 0);
  ~SavedValue();
  SavedValue(const SavedValue&) = delete;
  SavedValue& operator=(const SavedValue&) = delete;

 private:
  HKEY root_;
  std::wstring path_;
  std::wstring name_;
  REGSAM view_;
  CreatedAncestors ancestors_;
  bool had_ = false;
  StoredValue value_;
};

// While this lives, a key (made when missing, and then left for the caller's
// restorer) has an access list that denies everyone `denied` and allows the
// rest, as a system's administrator may set it; then its own list again.
// Wine checks the list when a key is opened (a deletion it does not check).
class DenyingKey {
 public:
  DenyingKey(HKEY root, const std::string& path, REGSAM denied, REGSAM view = 0);
  ~DenyingKey();
  DenyingKey(const DenyingKey&) = delete;
  DenyingKey& operator=(const DenyingKey&) = delete;
  // True when the list is in place and refuses an opening for `denied`.
  bool Ready() const { return ready_; }

 private:
  HKEY key_ = nullptr;           // held with the rights to read and set the list
  std::vector<char> original_;  // the key's own list, self-relative
  bool ready_ = false;
};

// Points this process's HKEY_CURRENT_USER at a private scratch key, so the
// product settings key of a test cannot meet another test program's, and
// names it to driver runs (DriverUserRoot). The scratch key is deleted at the
// start and at the end.
class ScratchUserRoot {
 public:
  explicit ScratchUserRoot(const std::string& name);
  ~ScratchUserRoot();
  ScratchUserRoot(const ScratchUserRoot&) = delete;
  ScratchUserRoot& operator=(const ScratchUserRoot&) = delete;

 private:
  std::string path_;
  HKEY key_ = nullptr;
};

// In a driver run: the parent's ScratchUserRoot as this process's
// HKEY_CURRENT_USER, for as long as the object lives. Ready() is false
// without one.
class DriverUserRoot {
 public:
  DriverUserRoot();
  ~DriverUserRoot();
  DriverUserRoot(const DriverUserRoot&) = delete;
  DriverUserRoot& operator=(const DriverUserRoot&) = delete;
  bool Ready() const { return key_ != nullptr; }

 private:
  HKEY key_ = nullptr;
};

}  // namespace testing_support
