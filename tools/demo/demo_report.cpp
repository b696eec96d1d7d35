// kvxdemo.exe, the Windows side of scripts/demo. It plants previous owners of
// a few extensions, starts setup and uninstall as an installer and the list of
// installed programs start them, and prints what the registry and the folders
// hold. It reads through the wide API and prints UTF-8, so the program's texts
// show as they are whatever the ANSI code page.
//
//   kvxdemo plant                            previous owners, installer's choices
//   kvxdemo setup FOLDER                     "FOLDER\uninstall.exe" /setup /s in FOLDER
//   kvxdemo report before|setup|after FOLDER the tables; "after" also checks
//   kvxdemo uninstall                        the uninstall entry's command + " /s"
//
// Exit code 0, or 1 when a run failed or a check after the uninstall did not
// hold; 2 for a wrong command line.
#include <shlobj.h>
#include <shobjidl.h>
#include <windows.h>

#include <string>
#include <vector>

#include "support/product.h"

namespace {

using std::wstring;

// ---------------------------------------------------------------- output

std::string Utf8(const wstring& text) {
  // The empty case returns before any call. Otherwise there are two passes: the first call, with
  // no buffer, returns the byte count, and the second fills a string of exactly that size. No
  // terminator is written, because the source length is given explicitly.
  if (text.empty()) return std::string();
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string out(size, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], size,
                      nullptr, nullptr);
  return out;
}

// UTF-8 bytes into a pipe or a file (scripts/demo reads them so); a console,
// when run by hand from a terminal, takes the text itself.
void Print(const wstring& line = wstring()) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD written = 0, mode = 0;
  // GetConsoleMode succeeds only for a console handle. Output redirected into a pipe or a file
  // falls through to the UTF-8 path below, which is the form scripts/demo reads.
  if (GetConsoleMode(out, &mode)) {
    const wstring text = line + L"\n";
    // WriteConsoleW takes UTF-16 directly, so a console shows the text whatever the ANSI code page
    // is.
    WriteConsoleW(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    return;
  }
  // Only a line feed is appended, so a reader of the pipe gets lines ending in "\n", not "\r\n".
  const std::string bytes = Utf8(line) + "\n";
  WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

// Terminal columns: East Asian wide characters take two.
int Columns(const wstring& text) {
  // Counts UTF-16 code units, each inside the listed ranges as two columns and every other as one.
  // For example, "ab" followed by U+AC00 gives 1 + 1 + 2 = 4. A surrogate pair counts as two
  // single columns.
  int columns = 0;
  for (wchar_t c : text) {
    const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
                      (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                      (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                      (c >= 0xFFE0 && c <= 0xFFE6);
    columns += wide ? 2 : 1;
  }
  return columns;
}

// Collects rows of cells and prints them as aligned columns. Rows may have different lengths, and
// each column is padded to its widest non-final cell plus two spaces.
class Table {
 public:
  void Add(std::vector<wstring> row) { rows_.push_back(std::move(row)); }
  // Makes two passes over the rows, widths first and then output. The global Print is called with
  // :: because this member hides it. Trailing spaces are trimmed from every line, so a row whose
  // last cells are empty ends cleanly.
  void Print(const wstring& indent) const {
    std::vector<int> widths;
    for (const auto& row : rows_) {
      for (size_t i = 0; i < row.size(); ++i) {
        // The widths grow to the length of the longest row seen, so a short row followed by a long
        // one still gets a width for every column.
        if (widths.size() <= i) widths.push_back(0);
        // A row's last cell never widens its column, since nothing follows it. With rows
        // {"ext","HKCR"} and {".zip","OtherZip","x"}, column 0 gets width 4 and column 1 gets
        // width 8, taken only from the second row.
        if (i + 1 < row.size() && Columns(row[i]) > widths[i]) widths[i] = Columns(row[i]);
      }
    }
    for (const auto& row : rows_) {
      wstring line = indent;
      for (size_t i = 0; i < row.size(); ++i) {
        line += row[i];
        // Padding is the column width minus the cell's own columns plus two. For width 4 and cell
        // "ext" (3 columns), that is 3 spaces.
        if (i + 1 < row.size()) line += wstring(widths[i] - Columns(row[i]) + 2, L' ');
      }
      while (!line.empty() && line.back() == L' ') line.pop_back();
      ::Print(line);
    }
  }

 private:
  std::vector<std::vector<wstring>> rows_;
};

// Puts a blank line before each section title.
void Heading(const wstring& text) {
  Print();
  Print(text);
}

wstring Number(unsigned long long n) { return std::to_wstring(n); }

// Renders each byte as two uppercase hex digits, separated by single spaces; the bytes 0x50 and
// 0x4B give "50 4B". A count of 0 gives an empty string.
wstring Hex(const BYTE* bytes, size_t count) {
  static const wchar_t digits[] = L"0123456789ABCDEF";
  wstring out;
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) out += L' ';
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

// ---------------------------------------------------------------- registry

const wchar_t kSettingsKey[] = L"" KVX_SETTINGS_KEY;
// Placing L"" next to the macro's string literal joins the two into one wide literal, so these
// constants are wchar_t arrays.
const wchar_t kAppPathKey[] = L"" KVX_APP_PATH_KEY;
const wchar_t kUninstallKey[] = L"" KVX_UNINSTALL_KEY;
const wchar_t kApprovedKey[] = L"" KVX_APPROVED_KEY;
const wchar_t kId32[] = L"" KVX_CLASS_ID_32;
const wchar_t kId64[] = L"" KVX_CLASS_ID_64;
// The product's file-type class names. IsProductClass, FileTypes and CheckAfter all go through
// this list, so a class added here is reported and checked everywhere.
const wchar_t* const kClasses[] = {L"" KVX_ARCHIVE_CLASS, L"" KVX_ZIP_CLASS, L"" KVX_RECOVERY_CLASS};

// The extensions of the 14 groups, in the order of the setup dialog.
const wchar_t* const kExtensions[] = {
    L".kvx", L".zip", L".cab",  L".arj", L".lzh", L".lha", L".ace", L".7z",
    L".tar", L".gz",  L".tgz",  L".uue", L".xxe", L".uu",  L".bz2", L".tbz2",
    L".bz",  L".tbz", L".jar",  L".iso", L".z",   L".taz"};

// Previous owners planted before setup; every other extension has no key.
struct Owner {
  // Used both as a subkey name under HKCR and as the value compared against in CheckAfter.
  const wchar_t* extension;
  // The default value of HKCR\<extension>, which is the class the extension points to.
  const wchar_t* type;
  const wchar_t* contentType;  // or null
  const wchar_t* template_;    // ShellNew FileName, or null
};
// Plant writes exactly these, and CheckAfter expects exactly these back. Only .zip carries the
// optional Content Type and ShellNew values, so it alone tests their restoration.
const Owner kOwners[] = {
    {L".zip", L"OtherZip", L"application/x-other-zip", L"C:\\windows\\ShellNew\\OtherZip.zip"},
    {L".cab", L"CabFolder", nullptr, nullptr},
    {L".iso", L"Windows.IsoFile", nullptr, nullptr},
};

struct Value {
  // True only when both registry queries succeeded. Callers test this flag, not the byte count,
  // because an empty text or a zero-length binary is still a value.
  bool present = false;
  DWORD type = REG_NONE;
  std::vector<BYTE> bytes;
};

// view is KEY_WOW64_64KEY, KEY_WOW64_32KEY or 0; 0 reads the view that belongs to this process's
// own bitness. Any failure gives null, which every caller treats as "no key".
HKEY Open(HKEY root, const wstring& key, REGSAM view = 0) {
  HKEY handle = nullptr;
  if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ | view, &handle) != ERROR_SUCCESS) return nullptr;
  return handle;
}

// Opens and immediately closes the key. This separates a missing key from a key that exists but
// lacks the value asked for.
bool HasKey(HKEY root, const wstring& key, REGSAM view = 0) {
  HKEY handle = Open(root, key, view);
  if (handle == nullptr) return false;
  RegCloseKey(handle);
  return true;
}

Value QueryValue(HKEY handle, const wchar_t* name) {
  Value value;
  DWORD size = 0;
  // The first call passes no buffer and only learns the type and size; a failure here, such as a
  // missing value, leaves present false.
  if (RegQueryValueExW(handle, name, nullptr, &value.type, nullptr, &size) != ERROR_SUCCESS)
    return value;
  value.bytes.resize(size);
  // A zero-size value passes a null buffer, so an empty binary value still counts as present.
  if (RegQueryValueExW(handle, name, nullptr, &value.type, size ? value.bytes.data() : nullptr,
                       &size) != ERROR_SUCCESS)
    return value;
  // Trims to the size the second call reports. If the value grew between the calls, that call
  // fails with ERROR_MORE_DATA and the Value stays not present.
  value.bytes.resize(size);
  value.present = true;
  return value;
}

// Passing L"" as the name reads the key's default value. A missing key and a missing value both
// give a Value with present false.
Value Read(HKEY root, const wstring& key, const wchar_t* name, REGSAM view = 0) {
  HKEY handle = Open(root, key, view);
  if (handle == nullptr) return Value();
  Value value = QueryValue(handle, name);
  RegCloseKey(handle);
  return value;
}

wstring Text(const Value& value) {
  // Text types lose their stored terminating nulls; "OtherZip" is stored as 18 bytes, which is 9
  // wchar_t, which becomes 8 after trimming. A DWORD is shown in decimal only when it has exactly
  // 4 bytes.
  switch (value.type) {
    case REG_SZ:
    case REG_EXPAND_SZ: {
      wstring text(reinterpret_cast<const wchar_t*>(value.bytes.data()),
                   value.bytes.size() / sizeof(wchar_t));
      while (!text.empty() && text.back() == L'\0') text.pop_back();
      return text;
    }
    case REG_DWORD:
      if (value.bytes.size() == 4) return Number(*reinterpret_cast<const DWORD*>(value.bytes.data()));
      break;
    default:
      break;
  }
  // Everything else shows at most its first 8 bytes in hex, then " ..." when longer, then the full
  // size. A 10-byte binary gives eight hex pairs, " ...", and " (10 bytes)". A missing value gives
  // " (0 bytes)".
  return Hex(value.bytes.data(), value.bytes.size() < 8 ? value.bytes.size() : 8) +
         (value.bytes.size() > 8 ? L" ..." : L"") + L" (" + Number(value.bytes.size()) + L" bytes)";
}

// "-" for no value, "" for an empty text.
wstring Show(const Value& value) {
  // Separates a value that does not exist ("-") from an empty text (""), two states that a table
  // cell would otherwise show the same way.
  if (!value.present) return L"-";
  const wstring text = Text(value);
  return text.empty() ? L"\"\"" : text;
}

wstring TypeName(DWORD type) {
  switch (type) {
    case REG_SZ: return L"REG_SZ";
    case REG_EXPAND_SZ: return L"REG_EXPAND_SZ";
    case REG_DWORD: return L"REG_DWORD";
    case REG_BINARY: return L"REG_BINARY";
    // Any other type appears as its number, for example "type 7" for REG_MULTI_SZ.
    default: return L"type " + Number(type);
  }
}

struct Named {
  wstring name;
  Value value;
};

// Returns every value of the key with its name, or an empty list when the key cannot be opened.
std::vector<Named> AllValues(HKEY root, const wstring& key, REGSAM view = 0) {
  std::vector<Named> values;
  HKEY handle = Open(root, key, view);
  if (handle == nullptr) return values;
  // Enumerates by index until RegEnumValueW reports anything other than success, normally
  // ERROR_NO_MORE_ITEMS. Each value is then read again by name through QueryValue.
  for (DWORD i = 0;; ++i) {
    wchar_t name[16384];
    // A value name can be up to 16383 characters, so 16384 leaves room for the terminator. length
    // is reset on every pass because the call overwrites it.
    DWORD length = 16384;
    if (RegEnumValueW(handle, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      break;
    values.push_back({name, QueryValue(handle, name)});
  }
  RegCloseKey(handle);
  return values;
}

// The default value of a key as a cell: "(no key)", "(no default)", or the text.
wstring DefaultCell(HKEY root, const wstring& key, REGSAM view = 0) {
  // The three outcomes are kept apart, so a table shows whether a key was deleted or only its
  // default value was cleared.
  if (!HasKey(root, key, view)) return L"(no key)";
  const Value value = Read(root, key, L"", view);
  return value.present ? Show(value) : L"(no default)";
}

// Compares case-insensitively, because HKCR keys and values may be stored with any casing. The
// argument may also be a placeholder cell such as "(no key)", which never matches.
bool IsKelvoxClass(const wstring& name) {
  for (const wchar_t* cls : kClasses) {
    if (lstrcmpiW(name.c_str(), cls) == 0) return true;
  }
  return false;
}

bool SetText(HKEY root, const wstring& key, const wchar_t* name, const wstring& text) {
  HKEY handle = nullptr;
  // RegCreateKeyExW opens the key if it exists and otherwise creates it along with any missing
  // parents, so Plant needs no prior keys.
  if (RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle, nullptr) !=
      ERROR_SUCCESS)
    return false;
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

// ---------------------------------------------------------------- files

bool Exists(const wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Returns an empty string when the folder cannot be resolved. Callers then test a path that starts
// with a backslash, which reads as absent.
wstring SpecialFolder(int id) {
  wchar_t path[MAX_PATH] = L"";
  if (!SHGetSpecialFolderPathW(nullptr, path, id, FALSE)) return wstring();
  return path;
}

wstring TempFolder() {
  wchar_t path[MAX_PATH + 1] = L"";
  // GetTempPathW returns the folder with a trailing backslash, so callers append names directly.
  // MAX_PATH + 1 is the buffer size that call accepts.
  GetTempPathW(MAX_PATH + 1, path);
  return path;
}

// The self-removal script, in a folder of its own in the temporary folder
// (KvxUninstall- and 16 hex digits); empty when there is none.
wstring ScriptPath() {
  WIN32_FIND_DATAW found;
  // The wildcard matches files as well as folders. Only a folder that actually holds
  // Uninstall_Kvx.Bat is accepted below.
  const HANDLE search = FindFirstFileW((TempFolder() + L"KvxUninstall-*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return L"";
  wstring script;
  do {
    const wstring candidate = TempFolder() + found.cFileName + L"\\Uninstall_Kvx.Bat";
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
        GetFileAttributesW(candidate.c_str()) != INVALID_FILE_ATTRIBUTES)
      script = candidate;
  } while (script.empty() && FindNextFileW(search, &found));
  FindClose(search);
  return script;
}

struct Entry {
  wstring name;
  bool folder;
  unsigned long long size;
};

// The names in `folder`, sorted as the file system gives them.
std::vector<Entry> Entries(const wstring& folder) {
  // Uses a single FindFirstFileW/FindNextFileW pass, with no sorting and no descent into
  // subfolders.
  std::vector<Entry> entries;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return entries;
  do {
    const wstring name = data.cFileName;
    // Skips the "." and ".." entries that every folder listing returns; otherwise they would count
    // in the single-entry check in CheckAfter.
    if (name == L"." || name == L"..") continue;
    // The 64-bit size is rebuilt from the two 32-bit halves, high half shifted left by 32.
    entries.push_back({name, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                       (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) |
                           data.nFileSizeLow});
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return entries;
}

// Uninstall.lst as the program reads it: bytes in the ANSI code page, one
// entry a line, trailing blanks and carriage returns not part of it.
std::vector<wstring> ListEntries(const wstring& folder) {
  std::vector<wstring> entries;
  // The broad sharing flags let the list be read even while another process has it open, including
  // for deletion.
  HANDLE file = CreateFileW((folder + L"\\Uninstall.lst").c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  // A missing list gives an empty vector, so every entry in the folder then shows as "not in
  // Uninstall.lst".
  if (file == INVALID_HANDLE_VALUE) return entries;
  std::string bytes;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got > 0) bytes.append(buffer, got);
  CloseHandle(file);
  size_t start = 0;
  // Splits on line feeds only. Carriage returns, spaces and tabs at the end of a line are stripped
  // below, so "a.dll \r" yields "a.dll".
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
      line.pop_back();
    // Blank lines are skipped. The ANSI conversion uses the same two-pass sizing as Utf8.
    if (!line.empty()) {
      const int size = MultiByteToWideChar(CP_ACP, 0, line.data(), static_cast<int>(line.size()),
                                           nullptr, 0);
      wstring wide(size, L'\0');
      MultiByteToWideChar(CP_ACP, 0, line.data(), static_cast<int>(line.size()), &wide[0], size);
      entries.push_back(wide);
    }
    // After the last line, end equals bytes.size(), so start moves past the end and the loop
    // stops; a final line with no line feed is still taken.
    start = end + 1;
  }
  return entries;
}

struct Link {
  // False when COM, the IPersistFile interface or Load failed; the two texts are meaningful only
  // when this is true.
  bool loaded = false;
  wstring target;
  wstring description;
};

Link ReadLink(const wstring& path) {
  Link link;
  IShellLinkW* shellLink = nullptr;
  // This needs COM initialised on the thread, which main does before any report runs.
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&shellLink))))
    return link;
  IPersistFile* file = nullptr;
  if (SUCCEEDED(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
    if (SUCCEEDED(file->Load(path.c_str(), STGM_READ))) {
      wchar_t text[1024] = L"";
      // SLGP_RAWPATH asks for the path as stored in the link, without environment strings
      // expanded.
      shellLink->GetPath(text, 1024, nullptr, SLGP_RAWPATH);
      link.target = text;
      // The buffer is cleared so that a GetDescription call that writes nothing leaves an empty
      // description, not the target path.
      text[0] = L'\0';
      shellLink->GetDescription(text, 1024);
      link.description = text;
      link.loaded = true;
    }
    file->Release();
  }
  shellLink->Release();
  return link;
}

// ---------------------------------------------------------------- running

struct WindowSearch {
  // The process whose windows are collected. texts receives one line per top-level window,
  // followed by its child texts.
  DWORD processId;
  std::vector<wstring> texts;
};

// Records each child window that has a non-empty text, such as a button or a label. Returning TRUE
// keeps the enumeration going.
BOOL CALLBACK CollectChildText(HWND window, LPARAM parameter) {
  wchar_t text[512] = L"";
  GetWindowTextW(window, text, 512);
  if (text[0] != L'\0') reinterpret_cast<WindowSearch*>(parameter)->texts.push_back(text);
  return TRUE;
}

// Only visible top-level windows of the one process count. Hidden helper windows would add noise
// to the timeout report.
BOOL CALLBACK CollectWindow(HWND window, LPARAM parameter) {
  WindowSearch* search = reinterpret_cast<WindowSearch*>(parameter);
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  if (processId != search->processId || !IsWindowVisible(window)) return TRUE;
  wchar_t text[512] = L"";
  GetWindowTextW(window, text, 512);
  search->texts.push_back(wstring(L"window \"") + text + L"\"");
  EnumChildWindows(window, CollectChildText, parameter);
  return TRUE;
}

// What a started program and the programs it starts write to their standard
// output and error (the self-removal script's interpreter echoes every line),
// read through a pipe until the last of them has ended.
class ChildOutput {
 public:
  // Creates an inheritable pipe and then makes its read end non-inheritable. Children therefore
  // receive only the writing end, and this process alone reads.
  ChildOutput() {
    InitializeCriticalSection(&lock_);
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    if (CreatePipe(&read_, &write_, &inherit, 0)) {
      SetHandleInformation(read_, HANDLE_FLAG_INHERIT, 0);
    } else {
      // On failure both ends are null. Run then sets no standard handles for the child, and
      // Started starts no reader.
      read_ = write_ = nullptr;
    }
  }
  // The writing end is closed first, so a reader can reach end-of-pipe once the children have also
  // closed theirs.
  ~ChildOutput() {
    CloseWrite();
    // A reader still waiting for a writer would use the handle and the lock
    // later: those two are left to the end of the process then.
    if (thread_ != nullptr && WaitForSingleObject(thread_, 0) != WAIT_OBJECT_0) {
      // The thread handle is closed but the thread keeps running. read_ and lock_ are deliberately
      // not released while it may still use them.
      CloseHandle(thread_);
      return;
    }
    if (thread_ != nullptr) CloseHandle(thread_);
    if (read_ != nullptr) CloseHandle(read_);
    DeleteCriticalSection(&lock_);
  }
  // Null after Started or the destructor has closed it; Run checks for that before redirecting.
  HANDLE Write() const { return write_; }
  // After the program started: only the programs hold the writing end now.
  void Started() {
    // ReadFile reports end-of-pipe only when every writing handle is closed. If this process kept
    // its copy, the reader would wait forever, even after the last child had ended.
    CloseWrite();
    // Started may run even when the process failed to start. With no writer left, the reader then
    // ends at once.
    if (read_ != nullptr) thread_ = CreateThread(nullptr, 0, ReadAll, this, 0, nullptr);
  }
  // Waits until every writer has ended, at most `timeoutMs`.
  bool Finish(DWORD timeoutMs) {
    // True when there is no reader at all, or when the reader ended within the time, meaning every
    // writer closed its end. False leaves the reader running.
    return thread_ == nullptr || WaitForSingleObject(thread_, timeoutMs) == WAIT_OBJECT_0;
  }
  // The bytes so far, in the ANSI code page, as lines.
  std::vector<wstring> Lines() {
    // Copies the bytes under the lock and converts outside it, so the reader thread is held up
    // only for the copy.
    EnterCriticalSection(&lock_);
    const std::string bytes = bytes_;
    LeaveCriticalSection(&lock_);
    // An ANSI conversion never produces more UTF-16 units than there are input bytes, so the byte
    // count is a large enough buffer. The resize then trims the string to the count actually
    // written.
    wstring text(bytes.size(), L'\0');
    text.resize(MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()),
                                    &text[0], static_cast<int>(text.size())));
    std::vector<wstring> lines;
    size_t start = 0;
    // Splits and trims exactly as ListEntries does, but on the converted text, and drops lines
    // left empty.
    while (start < text.size()) {
      size_t end = text.find(L'\n', start);
      if (end == wstring::npos) end = text.size();
      wstring line = text.substr(start, end - start);
      while (!line.empty() && (line.back() == L'\r' || line.back() == L' ')) line.pop_back();
      if (!line.empty()) lines.push_back(line);
      start = end + 1;
    }
    return lines;
  }

 private:
  void CloseWrite() {
    // Safe to call more than once, because the handle is set to null after closing.
    if (write_ != nullptr) CloseHandle(write_);
    write_ = nullptr;
  }
  static DWORD WINAPI ReadAll(void* parameter) {
    ChildOutput* self = static_cast<ChildOutput*>(parameter);
    char buffer[4096];
    DWORD got = 0;
    // The loop ends when ReadFile fails, which happens with a broken pipe once all writers have
    // closed, or when it returns 0 bytes. The thread then exits, which is what Finish waits for.
    while (ReadFile(self->read_, buffer, sizeof(buffer), &got, nullptr) && got > 0) {
      EnterCriticalSection(&self->lock_);
      self->bytes_.append(buffer, got);
      LeaveCriticalSection(&self->lock_);
    }
    return 0;
  }

  // Guards bytes_, which the reader thread appends to while Lines copies it.
  CRITICAL_SECTION lock_;
  HANDLE read_ = nullptr;
  HANDLE write_ = nullptr;
  HANDLE thread_ = nullptr;
  std::string bytes_;
};

HANDLE NulDevice() {
  // Opened as an inheritable handle to NUL and used as the children's standard input, so any
  // program reading input gets end-of-file at once instead of waiting for a console.
  SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
  return CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                     OPEN_EXISTING, 0, nullptr);
}

// Starts `command` exactly as given, in `folder` (null: this one), with its
// output into `output`, and waits; a program that is still running after the
// time is described and ended.
bool Run(const wstring& command, const wchar_t* folder, DWORD timeoutMs, ChildOutput* output,
         DWORD* exitCode, DWORD* milliseconds) {
  // CreateProcessW may write into its command-line buffer, so it is given a writable,
  // null-terminated copy. No quoting is added: the command is passed exactly as given.
  std::vector<wchar_t> line(command.begin(), command.end());
  line.push_back(L'\0');
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  HANDLE input = NulDevice();
  // The child's standard handles are redirected only when both the pipe and NUL are available.
  if (output->Write() != nullptr && input != INVALID_HANDLE_VALUE) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = startup.hStdError = output->Write();
  }
  PROCESS_INFORMATION info = {};
  // bInheritHandles is TRUE so that the NUL and pipe handles reach the child, and from it any
  // program the child starts.
  const BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      folder, &startup, &info);
  // The error code is taken right away, before CloseHandle and Started can replace it.
  const DWORD error = GetLastError();
  if (input != INVALID_HANDLE_VALUE) CloseHandle(input);
  // Called whether or not the start succeeded, so the writing end is always closed and a later
  // Finish never waits on a pipe this process still holds.
  output->Started();
  if (!started) {
    Print(L"  could not start it (error " + Number(error) + L")");
    return false;
  }
  const DWORD start = GetTickCount();
  // The unsigned tick difference stays correct across a GetTickCount wrap.
  const bool ended = WaitForSingleObject(info.hProcess, timeoutMs) == WAIT_OBJECT_0;
  *milliseconds = GetTickCount() - start;
  if (!ended) {
    // Before the process is ended, its visible windows and their texts are listed; a dialog still
    // waiting for an answer shows up this way.
    WindowSearch search = {info.dwProcessId, {}};
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&search));
    Print(L"  it had not ended after " + Number(timeoutMs / 1000) + L" s; its windows:");
    for (const wstring& text : search.texts) Print(L"    " + text);
    if (search.texts.empty()) Print(L"    (none)");
    TerminateProcess(info.hProcess, 1);
    // Termination is asynchronous, so the exit code is read only after waiting up to 5 s for it to
    // take effect. A terminated process reports exit code 1.
    WaitForSingleObject(info.hProcess, 5000);
  }
  GetExitCodeProcess(info.hProcess, exitCode);
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  // False on a timeout even though exitCode has been filled; callers then skip their exit-code
  // line.
  return ended;
}

// Prints nothing, not even the title, when the programs wrote no non-empty line.
void PrintOutput(const wstring& title, ChildOutput* output) {
  const std::vector<wstring> lines = output->Lines();
  if (lines.empty()) return;
  Print(title);
  for (const wstring& line : lines) Print(L"  | " + line);
}

wstring Seconds(DWORD milliseconds) {
  wchar_t text[32];
  // Hundredths are truncated, not rounded: 1234 ms becomes "1.23 s", and 5 ms becomes "0.00 s".
  wsprintfW(text, L"%lu.%02lu s", milliseconds / 1000, (milliseconds % 1000) / 10);
  return text;
}

int Plant() {
  // Every write is attempted even after one fails, and the &= keeps any failure. The result is
  // exit code 1 and a single message.
  bool ok = true;
  for (const Owner& owner : kOwners) {
    // The empty name sets the default value, making the extension point to the owner's class.
    ok &= SetText(HKEY_CLASSES_ROOT, owner.extension, L"", owner.type);
    if (owner.contentType) ok &= SetText(HKEY_CLASSES_ROOT, owner.extension, L"Content Type", owner.contentType);
    if (owner.template_) {
      ok &= SetText(HKEY_CLASSES_ROOT, wstring(owner.extension) + L"\\ShellNew", L"FileName",
                    owner.template_);
    }
  }
  // What an installer's own page would have stored: both optional links on.
  const wstring links = wstring(kSettingsKey) + L"\\Setup\\Links";
  // Both settings go under the program's HKCU settings key. CheckAfter expects that whole key to
  // be gone after the uninstall.
  ok &= SetNumber(HKEY_CURRENT_USER, links, L"Desktop", 1);
  ok &= SetNumber(HKEY_CURRENT_USER, links, L"StartMenu", 1);
  if (!ok) Print(L"kvxdemo: could not plant everything");
  return ok ? 0 : 1;
}

int RunSetup(const wstring& folder) {
  // The quotes keep a folder name that contains spaces as a single program path.
  const wstring command = L"\"" + folder + L"\\uninstall.exe\" /setup /s";
  Print(L"Command line: " + command);
  Print(L"Current folder: " + folder);
  DWORD exitCode = 0, milliseconds = 0;
  ChildOutput output;
  // The child starts in the installation folder itself, with a 60 s limit.
  const bool ended = Run(command, folder.c_str(), 60000, &output, &exitCode, &milliseconds);
  // Called after the process has ended, to pick up output from any programs it started that are
  // still writing, waiting at most 5 s more.
  output.Finish(5000);
  PrintOutput(L"Its output:", &output);
  // On a timeout, Run has already described and ended the program, so only the failure code
  // remains to return.
  if (!ended) return 1;
  Print(L"Ended after " + Seconds(milliseconds) + L" with exit code " + Number(exitCode));
  return exitCode == 0 ? 0 : 1;
}

// The program path inside a command line: the quoted first word, or all of it.
wstring ProgramOf(const wstring& command) {
  if (!command.empty() && command[0] == L'"') {
    const size_t close = command.find(L'"', 1);
    return command.substr(1, close == wstring::npos ? wstring::npos : close - 1);
  }
  return command;
}

int RunUninstall() {
  // The installed-programs list reads both registry views: a 32-bit
  // program's entry is in the 32-bit one.
  Value stored = Read(HKEY_LOCAL_MACHINE, kUninstallKey, L"UninstallString", KEY_WOW64_64KEY);
  // Falls back to the 32-bit view only when the 64-bit view has no UninstallString.
  if (!stored.present) {
    stored = Read(HKEY_LOCAL_MACHINE, kUninstallKey, L"UninstallString", KEY_WOW64_32KEY);
  }
  if (!stored.present) {
    Print(L"kvxdemo: there is no UninstallString under HKLM\\" + wstring(kUninstallKey));
    return 1;
  }
  // The stored string is used verbatim, with only " /s" appended, so any quoting it carries
  // reaches CreateProcessW unchanged.
  const wstring command = Text(stored) + L" /s";
  Print(L"UninstallString: " + Text(stored));
  Print(L"Command line:    " + command);
  DWORD exitCode = 0, milliseconds = 0;
  ChildOutput output;
  // A null folder makes the uninstaller start in this process's current folder, not the
  // installation folder.
  if (!Run(command, nullptr, 60000, &output, &exitCode, &milliseconds)) return 1;
  Print(L"uninstall.exe ended after " + Seconds(milliseconds) + L" with exit code " +
        Number(exitCode));
  // The self-removal script pauses two seconds (a run of the program with
  // /wait), deletes the program and the folder, then itself.
  // At its exit the program has renamed itself to uninstall.exe.0.tmp, the
  // file the script deletes.
  const wstring program = ProgramOf(Text(stored));
  // The name the program takes when it renames itself at exit; the wait below needs both names
  // gone.
  const wstring aside = program + L".0.tmp";
  // Captured before the wait, since the script's folder is expected to disappear during it.
  const wstring script = ScriptPath();
  const DWORD start = GetTickCount();
  bool finished = false;
  // Polls up to 600 times at 100 ms, about 60 s. It is finished only when the script folder, the
  // program and its renamed file are all gone.
  for (int i = 0; i < 600 && !finished; ++i) {
    finished = ScriptPath().empty() && !Exists(program) && !Exists(aside);
    if (!finished) Sleep(100);
  }
  // The interpreter ends right after the script's last line.
  output.Finish(10000);
  PrintOutput(L"What the interpreter printed (it echoes each line of the script; code page " +
                  Number(GetACP()) + L"):",
              &output);
  // Tells apart which of the script and the program was still present when the time ran out.
  if (!finished) {
    Print(L"The self-removal script had not finished after 60 s: " +
          wstring(!ScriptPath().empty() ? L"it is still there" : L"it is gone") +
          L", and the program " +
          (Exists(program) || Exists(aside) ? L"is still there" : L"is gone"));
    return 1;
  }
  // The time is measured from the start of polling, that is, from the uninstaller's exit.
  Print(L"The self-removal script " + script + L" finished " + Seconds(GetTickCount() - start) +
        L" later");
  // A finished self-removal still fails the run when the uninstaller's own exit code was not 0.
  return exitCode == 0 ? 0 : 1;
}

// ---------------------------------------------------------------- report

enum class Stage { Before, Setup, After };

// .k00 to .k99 as runs of equal default values.
void VolumeExtensions() {
  // Groups .k00 to .k99 into runs of consecutive names that share a default cell. If all are
  // absent, the result is ".k00-.k99 (no key)".
  wstring line;
  int first = 0;
  wstring current = DefaultCell(HKEY_CLASSES_ROOT, L".k00");
  auto name = [](int n) {
    wchar_t text[8];
    wsprintfW(text, L".k%02d", n);
    return wstring(text);
  };
  // n = 100 is a sentinel: its empty cell never continues a run, so the last run is always written
  // out.
  for (int n = 1; n <= 100; ++n) {
    const wstring cell = n < 100 ? DefaultCell(HKEY_CLASSES_ROOT, name(n)) : L"";
    if (n < 100 && cell == current) continue;
    if (!line.empty()) line += L";  ";
    // A one-name run prints only that name. For example, .k00 to .k04 as X and the rest absent
    // give ".k00-.k04 X;  .k05-.k99 (no key)".
    line += name(first) + (n - 1 > first ? L"-" + name(n - 1) : L"") + L" " + current;
    first = n;
    current = cell;
  }
  Print(L"  volume extensions of .kvx: " + line);
}

wstring ShellNewCell(const wstring& extension) {
  const wstring key = extension + L"\\ShellNew";
  // "-" means there is no ShellNew key; "(key, no values)" means an empty key.
  if (!HasKey(HKEY_CLASSES_ROOT, key)) return L"-";
  wstring cell;
  for (const Named& value : AllValues(HKEY_CLASSES_ROOT, key)) {
    if (!cell.empty()) cell += L"; ";
    cell += value.name + L"=" + Show(value.value);
  }
  return cell.empty() ? L"(key, no values)" : cell;
}

void Associations(Stage stage) {
  // After setup, the table adds what the installer saved about each previous owner. The generic
  // table further down is used only for the other stages.
  if (stage == Stage::Setup) {
    Heading(L"Associations: HKCR\\<ext>, and the previous owner saved under "
            L"HKCU\\Software\\Kelvox\\Setup\\<ext>");
    Table table;
    table.Add({L"ext", L"HKCR\\<ext>", L"Content Type", L"saved: Exist", L"Type", L"Content",
               L"ShellNew"});
    std::vector<wstring> untaken;
    // .rev is not one of the 14 groups' extensions but belongs to the product's recovery class, so
    // it is reported with them.
    std::vector<const wchar_t*> all(std::begin(kExtensions), std::end(kExtensions));
    all.push_back(L".rev");
    for (const wchar_t* extension : all) {
      const wstring saved = wstring(kSettingsKey) + L"\\Setup\\" + extension;
      const wstring cls = DefaultCell(HKEY_CLASSES_ROOT, extension);
      // Any cell that is not one of kClasses counts as not taken over, including "(no key)" and
      // "(no default)".
      if (!IsKelvoxClass(cls)) untaken.push_back(wstring(extension) + L" (" + cls + L")");
      table.Add({extension, cls, Show(Read(HKEY_CLASSES_ROOT, extension, L"Content Type")),
                 Show(Read(HKEY_CURRENT_USER, saved, L"Exist")),
                 Show(Read(HKEY_CURRENT_USER, saved, L"Type")),
                 Show(Read(HKEY_CURRENT_USER, saved, L"Content")),
                 Show(Read(HKEY_CURRENT_USER, saved, L"ShellNew"))});
    }
    table.Print(L"  ");
    VolumeExtensions();
    wstring line;
    for (const wstring& item : untaken) line += L" " + item;
    Print(L"  not taken over:" + (line.empty() ? L" none" : line));
    Print(L"  (- no such value;  \"\" an empty text)");

    Heading(L"New-file templates: HKCR\\<ext>\\ShellNew");
    bool any = false;
    for (const wchar_t* extension : kExtensions) {
      const wstring key = wstring(extension) + L"\\ShellNew";
      for (const Named& value : AllValues(HKEY_CLASSES_ROOT, key)) {
        wstring line = L"  " + wstring(extension) + L"  " + value.name + L" = " + Show(value.value);
        if (value.name == L"FileName") {
          const wstring path = Text(value.value);
          // The template file is opened only to show its size and first bytes, which confirms that
          // the path in FileName resolves.
          HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
          if (file == INVALID_HANDLE_VALUE) {
            line += L"  (no such file)";
          } else {
            BYTE head[4];
            DWORD got = 0;
            // A file shorter than 4 bytes yields fewer bytes, and Hex prints only the bytes read.
            ReadFile(file, head, sizeof(head), &got, nullptr);
            line += L"  (" + Number(GetFileSize(file, nullptr)) + L" bytes: " + Hex(head, got) +
                    L" ...)";
            CloseHandle(file);
          }
        }
        Print(line);
        any = true;
      }
    }
    if (!any) Print(L"  none");
    // The template section is printed only in this stage; the other stages show ShellNew inside
    // the main table.
    return;
  }

  Heading(stage == Stage::Before ? L"Associations (HKCR\\<ext>) planted before setup"
                                 : L"Associations (HKCR\\<ext>)");
  Table table;
  table.Add({L"ext", L"HKCR\\<ext>", L"Content Type", L"ShellNew"});
  wstring missing;
  std::vector<const wchar_t*> all(std::begin(kExtensions), std::end(kExtensions));
  all.push_back(L".rev");
  for (const wchar_t* extension : all) {
    // Missing extensions are gathered on one line instead of filling the table with empty rows.
    if (!HasKey(HKEY_CLASSES_ROOT, extension)) {
      missing += L" ";
      missing += extension;
      continue;
    }
    table.Add({extension, DefaultCell(HKEY_CLASSES_ROOT, extension),
               Show(Read(HKEY_CLASSES_ROOT, extension, L"Content Type")), ShellNewCell(extension)});
  }
  table.Print(L"  ");
  Print(L"  no key:" + (missing.empty() ? L" -" : missing));
  VolumeExtensions();
}

void Options(Stage stage) {
  const wstring setup = wstring(kSettingsKey) + L"\\Setup";
  // After the uninstall, only the presence of the key matters, and CheckAfter tests it again.
  if (stage == Stage::After) {
    Heading(L"Product settings and saved owners: HKCU\\Software\\Kelvox " +
            wstring(HasKey(HKEY_CURRENT_USER, kSettingsKey) ? L"(still there)" : L"(no key)"));
    return;
  }
  Heading(stage == Stage::Before ? L"The installer's choices (HKCU\\Software\\Kelvox)"
                                 : L"Options stored (HKCU\\Software\\Kelvox)");
  Table table;
  // Only these two keys are listed. The per-extension subkeys under Setup are summarised
  // separately below.
  for (const wstring& key : {setup, setup + L"\\Links"}) {
    for (const Named& value : AllValues(HKEY_CURRENT_USER, key)) {
      // Drops the settings key and its backslash from the name, so "...\Setup\Links" shows as
      // "Setup\Links".
      table.Add({key.substr(wcslen(kSettingsKey) + 1), value.name, Show(value.value)});
    }
  }
  if (stage == Stage::Setup) {
    wstring set;
    for (const wchar_t* extension : kExtensions) {
      const Value value = Read(HKEY_CURRENT_USER, setup + L"\\" + extension, L"Set");
      // Collects each extension's Set value into one row, e.g. ".kvx=1 .zip=1", and leaves out
      // extensions without the value.
      if (value.present) set += wstring(set.empty() ? L"" : L" ") + extension + L"=" + Show(value);
    }
    table.Add({L"Setup\\<ext>", L"Set", set});
  }
  table.Print(L"  ");
}

void FileTypes() {
  Heading(L"File types (HKCR)");
  Table table;
  for (const wchar_t* cls : kClasses) {
    if (!HasKey(HKEY_CLASSES_ROOT, cls)) {
      table.Add({cls, L"(no key)"});
      continue;
    }
    table.Add({cls, L"description", Show(Read(HKEY_CLASSES_ROOT, cls, L""))});
    table.Add({L"", L"open command",
               Show(Read(HKEY_CLASSES_ROOT, wstring(cls) + L"\\shell\\open\\command", L""))});
    const Value icon = Read(HKEY_CLASSES_ROOT, wstring(cls) + L"\\DefaultIcon", L"");
    wstring iconCell = Show(icon);
    const wstring iconText = Text(icon);
    const size_t comma = iconText.rfind(L',');
    if (icon.present && comma != wstring::npos) {
      const wstring file = iconText.substr(0, comma);
      const int index = _wtoi(iconText.c_str() + comma + 1);
      // An index of -1 makes ExtractIconExW return the number of icons in the file.
      const UINT count = ExtractIconExW(file.c_str(), -1, nullptr, nullptr, 0);
      HICON large = nullptr;
      // The icon counts as found only when 0 <= index < count and one large icon is actually
      // extracted. A negative index fails the first test.
      const bool found = index >= 0 && static_cast<UINT>(index) < count &&
                         ExtractIconExW(file.c_str(), index, &large, nullptr, 1) == 1 && large;
      if (large) DestroyIcon(large);
      iconCell += L"  (" + wstring(found ? L"found" : L"NOT found") + L"; the file holds " +
                  Number(count) + L" icons)";
    }
    table.Add({L"", L"icon", iconCell});
  }
  table.Print(L"  ");
}

void ShellExtension(const wstring& folder) {
  Heading(L"Shell extension (HKCR\\CLSID\\{id}, in both registry views)");
  // Which views the program writes depends on whether it runs under WOW64.
  DWORD binary = 0;
  // GetBinaryTypeW reads the executable's header. When it fails, the explanatory line is simply
  // left out.
  if (GetBinaryTypeW((folder + L"\\uninstall.exe").c_str(), &binary)) {
    Print(binary == SCS_64BIT_BINARY
              ? L"  uninstall.exe is a 64-bit program: not under WOW64, it registers kvxext.dll "
                L"in its own (64-bit) view and kvxext64.dll not at all"
              : L"  uninstall.exe is a 32-bit program: under WOW64 it registers kvxext.dll in the "
                L"32-bit view and kvxext64.dll in the 64-bit view");
  }
  Table table;
  table.Add({L"class id", L"view", L"CLSID\\{id}", L"InprocServer32", L"ThreadingModel"});
  std::vector<wstring> modules;
  // Each class id is looked for in both views, giving four rows in all.
  for (const wchar_t* id : {kId32, kId64}) {
    const struct {
      const wchar_t* name;
      REGSAM view;
    } views[] = {{L"64-bit", KEY_WOW64_64KEY}, {L"32-bit (Wow6432Node)", KEY_WOW64_32KEY}};
    for (const auto& view : views) {
      const wstring key = wstring(L"CLSID\\") + id;
      const wstring server = key + L"\\InprocServer32";
      if (!HasKey(HKEY_CLASSES_ROOT, key, view.view)) {
        table.Add({id, view.name, L"(no key)"});
        continue;
      }
      table.Add({id, view.name, DefaultCell(HKEY_CLASSES_ROOT, key, view.view),
                 DefaultCell(HKEY_CLASSES_ROOT, server, view.view),
                 Show(Read(HKEY_CLASSES_ROOT, server, L"ThreadingModel", view.view))});
      const Value module = Read(HKEY_CLASSES_ROOT, server, L"", view.view);
      // The pointer size gives this process's own view. A module registered in the other view has
      // the other bitness and cannot load here, so it is not tried.
      const REGSAM own = sizeof(void*) == 8 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;
      if (module.present && view.view == own) modules.push_back(Text(module));
    }
  }
  table.Print(L"  ");
  // The stand-in modules of this process's size, asked as a shell would ask
  // them (the other size does not load here; a shell of that size loads it).
  for (const wstring& module : modules) {
    // Loading runs the module's initialisation in this process; it is freed again below.
    HMODULE library = LoadLibraryW(module.c_str());
    if (library == nullptr) {
      Print(L"  " + module + L": does not load (error " + Number(GetLastError()) + L")");
      continue;
    }
    typedef HRESULT(WINAPI * GetClassObject)(REFCLSID, REFIID, void**);
    const GetClassObject get = reinterpret_cast<GetClassObject>(
        reinterpret_cast<void*>(GetProcAddress(library, "DllGetClassObject")));
    if (get == nullptr) {
      Print(L"  " + module + L": loads, but exports no DllGetClassObject");
    } else {
      CLSID id;
      // Each module is asked for the class kId32, and its raw HRESULT is printed.
      CLSIDFromString(const_cast<wchar_t*>(kId32), &id);
      void* object = nullptr;
      const HRESULT answer = get(id, IID_IClassFactory, &object);
      wchar_t result[16];
      // The HRESULT is printed as 8 uppercase hex digits.
      wsprintfW(result, L"0x%08lX", static_cast<unsigned long>(answer));
      Print(L"  " + module + L": loads; DllGetClassObject answers " + result +
            (answer == CLASS_E_CLASSNOTAVAILABLE ? L" (CLASS_E_CLASSNOTAVAILABLE)" : L""));
    }
    FreeLibrary(library);
  }

  Heading(L"Shell extension handlers (HKCR) and approval (HKLM)");
  // Five prefixes for each of the two ids, plus eight fixed keys, give 18 handler keys.
  std::vector<wstring> keys;
  for (const wchar_t* id : {kId32, kId64}) {
    for (const wchar_t* prefix :
         {L"Kelvox\\shellex\\ContextMenuHandlers\\", L"Kelvox\\shellex\\PropertySheetHandlers\\",
          L"Kelvox.ZIP\\shellex\\ContextMenuHandlers\\",
          L"Kelvox.ZIP\\shellex\\PropertySheetHandlers\\",
          L"exefile\\shellex\\PropertySheetHandlers\\"}) {
      keys.push_back(wstring(prefix) + id);
    }
  }
  for (const wchar_t* key :
       {L"Kelvox\\shellex\\DropHandler", L"Kelvox.ZIP\\shellex\\DropHandler",
        L"*\\shellex\\ContextMenuHandlers\\Kelvox", L"Folder\\shellex\\ContextMenuHandlers\\Kelvox",
        L"Folder\\shellex\\DragDropHandlers\\Kelvox", L"Drive\\shellex\\DragDropHandlers\\Kelvox",
        L"Directory\\shellex\\ContextMenuHandlers\\Kelvox",
        L"Directory\\shellex\\DragDropHandlers\\Kelvox"}) {
    keys.push_back(key);
  }
  Table handlers;
  int absent = 0;
  // Only existing keys are listed; the rest are just counted, so the table stays short.
  for (const wstring& key : keys) {
    if (!HasKey(HKEY_CLASSES_ROOT, key)) {
      ++absent;
      continue;
    }
    const Value value = Read(HKEY_CLASSES_ROOT, key, L"");
    handlers.Add({key, value.present ? Show(value) : L"(key, no default value)"});
  }
  handlers.Print(L"  ");
  Print(L"  (no key: " + Number(absent) + L" more of the " + Number(keys.size()) +
        L" handler keys looked for)");
}

// What a 64-bit program (Explorer, the Run dialog, a 64-bit installer) and a
// 32-bit one read of each kind of entry: the keys under Software\Classes
// (but CLSID) and the application path are one key in both views; the class
// keys, the approvals and the uninstall entry are kept apart.
void RegistryViews() {
  // Every entry below is read through each view explicitly, so the result does not depend on this
  // process's bitness.
  Heading(L"Where each entry lands: the 64-bit and the 32-bit registry view");
  const wstring command = L"Kelvox\\shell\\open\\command";
  const struct {
    const wchar_t* what;
    HKEY root;
    wstring key;
    const wchar_t* name;
  } entries[] = {
      {L".zip association (HKCR)", HKEY_CLASSES_ROOT, L".zip", L""},
      {L"file type command (HKCR)", HKEY_CLASSES_ROOT, command, L""},
      {L"context menu handler (HKCR)", HKEY_CLASSES_ROOT, L"*\\shellex\\ContextMenuHandlers\\Kelvox", L""},
      {L"32-bit module class (HKCR\\CLSID)", HKEY_CLASSES_ROOT,
       wstring(L"CLSID\\") + kId32 + L"\\InprocServer32", L""},
      {L"64-bit module class (HKCR\\CLSID)", HKEY_CLASSES_ROOT,
       wstring(L"CLSID\\") + kId64 + L"\\InprocServer32", L""},
      {L"32-bit module approval (HKLM)", HKEY_LOCAL_MACHINE, kApprovedKey, kId32},
      {L"64-bit module approval (HKLM)", HKEY_LOCAL_MACHINE, kApprovedKey, kId64},
      {L"application path (HKLM)", HKEY_LOCAL_MACHINE, kAppPathKey, L""},
      {L"uninstall entry (HKLM)", HKEY_LOCAL_MACHINE, kUninstallKey, L"UninstallString"},
  };
  Table table;
  table.Add({L"entry", L"64-bit view", L"32-bit view"});
  for (const auto& entry : entries) {
    // The same key and value are read once per view; the table shows whether they are shared or
    // separate.
    const Value in64 = Read(entry.root, entry.key, entry.name, KEY_WOW64_64KEY);
    const Value in32 = Read(entry.root, entry.key, entry.name, KEY_WOW64_32KEY);
    table.Add({entry.what, in64.present ? Show(in64) : L"-", in32.present ? Show(in32) : L"-"});
  }
  table.Print(L"  ");
  // A note is added only when this process is 64-bit.
  if (sizeof(void*) == 8) {
    Print(L"  (read by a 64-bit process, to which Wine shows no shared key through the 32-bit "
          L"view; a 32-bit program sees them)");
  }
}

void KeyValues(const wstring& title, HKEY root, const wstring& key) {
  Heading(title);
  // A missing key prints "(no key)" so that it cannot be confused with an empty key.
  if (!HasKey(root, key)) {
    Print(L"  (no key)");
    return;
  }
  Table table;
  for (const Named& value : AllValues(root, key)) {
    // The default value has an empty name and is shown as "(default)".
    table.Add({value.name.empty() ? L"(default)" : value.name, TypeName(value.value.type),
               Show(value.value)});
  }
  table.Print(L"  ");
}

void Links() {
  Heading(L"Links");
  const struct {
    const wchar_t* place;
    int id;
    const wchar_t* name;  // a link, or the program group folder
  } places[] = {
      {L"Desktop", CSIDL_DESKTOPDIRECTORY, L"Kelvox.lnk"},
      {L"Start menu", CSIDL_STARTMENU, L"Kelvox.lnk"},
      {L"Program group, this user", CSIDL_PROGRAMS, L"Kelvox"},
      {L"Program group, all users", CSIDL_COMMON_PROGRAMS, L"Kelvox"},
  };
  std::vector<wstring> descriptions;
  // Each place is either a single link or a program group folder; the file attributes decide
  // which.
  for (const auto& place : places) {
    const wstring folder = SpecialFolder(place.id);
    const wstring path = folder + L"\\" + place.name;
    Print(L"  " + wstring(place.place) + L": " + path);
    std::vector<wstring> links;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      Print(L"      (none)");
      continue;
    }
    Table table;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
      // Every entry in a program group is read as a link. One that fails to load is shown as "(not
      // a link)" and adds no description.
      for (const Entry& entry : Entries(path)) {
        const Link link = ReadLink(path + L"\\" + entry.name);
        table.Add({entry.name, link.loaded ? L"-> " + link.target : L"(not a link)"});
        if (link.loaded) descriptions.push_back(link.description);
      }
    } else {
      const Link link = ReadLink(path);
      table.Add({place.name, link.loaded ? L"-> " + link.target : L"(not a link)"});
      if (link.loaded) descriptions.push_back(link.description);
    }
    table.Print(L"      ");
  }
  // same is true only when at least one link loaded and every description equals the first.
  // Otherwise each description is printed.
  bool same = !descriptions.empty();
  for (const wstring& d : descriptions) same &= d == descriptions[0];
  if (same) {
    Print(L"  description of every link: " + descriptions[0]);
  } else {
    for (const wstring& d : descriptions) Print(L"  description: " + d);
  }
}

void InstallationFolder(const wstring& folder) {
  Heading(L"Installation folder " + folder);
  // "(gone)" is shown when the folder path no longer exists.
  if (!Exists(folder)) {
    Print(L"  (gone)");
    return;
  }
  const std::vector<wstring> listed = ListEntries(folder);
  Table table;
  for (const Entry& entry : Entries(folder)) {
    bool named = false;
    // Matched case-insensitively against every line of Uninstall.lst, the same way file names
    // compare on the file system.
    for (const wstring& item : listed) named |= lstrcmpiW(item.c_str(), entry.name.c_str()) == 0;
    table.Add({entry.name, entry.folder ? L"<folder>" : Number(entry.size) + L" bytes",
               named ? L"in Uninstall.lst" : L"not in Uninstall.lst"});
  }
  table.Print(L"  ");
}

// ---------------------------------------------------------------- checks

int g_failures = 0;

// Every failure increments g_failures, which Report turns into exit code 1.
void Check(bool ok, const wstring& what) {
  Print(wstring(ok ? L"  ok    " : L"  FAIL  ") + what);
  if (!ok) ++g_failures;
}

// Matches case-insensitively; returns null for an extension that had no planted owner.
const Owner* PlantedOwner(const wchar_t* extension) {
  for (const Owner& owner : kOwners) {
    if (lstrcmpiW(owner.extension, extension) == 0) return &owner;
  }
  return nullptr;
}

// Each Check is an independent pass or fail, so one failure does not hide the others.
void CheckAfter(const wstring& folder) {
  Heading(L"Checks");
  bool restored = true, removed = true;
  std::vector<const wchar_t*> all(std::begin(kExtensions), std::end(kExtensions));
  all.push_back(L".rev");
  for (const wchar_t* extension : all) {
    const Owner* owner = PlantedOwner(extension);
    if (owner == nullptr) {
      // An extension that had no owner before setup must have no key at all. An empty key left
      // behind also fails.
      removed &= !HasKey(HKEY_CLASSES_ROOT, extension);
      continue;
    }
    const Value content = Read(HKEY_CLASSES_ROOT, extension, L"Content Type");
    const Value shellNew = Read(HKEY_CLASSES_ROOT, wstring(extension) + L"\\ShellNew", L"FileName");
    // A missing default value comes out of Text as " (0 bytes)", which never equals a class name,
    // so a lost owner fails here.
    restored &= Text(Read(HKEY_CLASSES_ROOT, extension, L"")) == owner->type;
    // When the owner had no Content Type, one that is present now fails the check; when it had
    // one, the value must match exactly.
    restored &= owner->contentType ? content.present && Text(content) == owner->contentType
                                   : !content.present;
    restored &= owner->template_ ? shellNew.present && Text(shellNew) == owner->template_
                                 : !shellNew.present;
  }
  bool volumes = true;
  // Each of the 100 names .k00 to .k99 is tested; any remaining key fails the check.
  for (int n = 0; n < 100; ++n) {
    wchar_t name[8];
    wsprintfW(name, L".k%02d", n);
    volumes &= !HasKey(HKEY_CLASSES_ROOT, name);
  }
  Check(restored, L"previous owners given back: .zip (class, Content Type, ShellNew), .cab, .iso");
  Check(removed, L"the extensions that had no key before setup have none again, .rev included");
  Check(volumes, L"no volume extension .k00-.k99");
  bool classes = true;
  for (const wchar_t* cls : kClasses) classes &= !HasKey(HKEY_CLASSES_ROOT, cls);
  Check(classes, L"file types Kelvox, Kelvox.ZIP, Kelvox.REV removed");
  bool clsid = true;
  for (const wchar_t* id : {kId32, kId64}) {
    // Both class ids are tested in both registry views, four keys in all.
    for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
      clsid &= !HasKey(HKEY_CLASSES_ROOT, wstring(L"CLSID\\") + id, view);
    }
  }
  bool approvals = true, appPath = true, entry = true;
  for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
    for (const wchar_t* id : {kId32, kId64}) {
      // Approvals are named values, so each id's value is checked in both views.
      approvals &= !Read(HKEY_LOCAL_MACHINE, kApprovedKey, id, view).present;
    }
    appPath &= !HasKey(HKEY_LOCAL_MACHINE, kAppPathKey, view);
    entry &= !HasKey(HKEY_LOCAL_MACHINE, kUninstallKey, view);
  }
  Check(clsid && approvals, L"shell extension unregistered and its approvals removed, in both views");
  Check(appPath, L"application path removed (both views)");
  Check(entry, L"uninstall entry removed (both views)");
  Check(!HasKey(HKEY_CURRENT_USER, kSettingsKey),
        L"HKCU\\Software\\Kelvox (options, saved owners) removed");
  Check(!Exists(SpecialFolder(CSIDL_DESKTOPDIRECTORY) + L"\\Kelvox.lnk") &&
            !Exists(SpecialFolder(CSIDL_STARTMENU) + L"\\Kelvox.lnk") &&
            !Exists(SpecialFolder(CSIDL_PROGRAMS) + L"\\Kelvox") &&
            !Exists(SpecialFolder(CSIDL_COMMON_PROGRAMS) + L"\\Kelvox"),
        L"links and program groups removed");
  const std::vector<Entry> left = Entries(folder);
  // The folder must hold exactly one entry, and its name must match case-sensitively; "." and ".."
  // were already excluded by Entries.
  Check(left.size() == 1 && left[0].name == L"My notes.txt",
        L"the folder stays, holding only the user's own file \"My notes.txt\"");
  Check(ScriptPath().empty(), L"the self-removal script deleted itself");
}

int Report(Stage stage, const wstring& folder) {
  wchar_t line[160];
  // wine_get_version is exported only by Wine's ntdll. On Windows, GetProcAddress returns null and
  // the line reads "Windows".
  typedef const char*(CDECL * WineVersion)();
  const WineVersion wine = reinterpret_cast<WineVersion>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll"), "wine_get_version")));
  BOOL wow64 = FALSE;
  IsWow64Process(GetCurrentProcess(), &wow64);
  // %hs inserts the narrow strings into the wide output.
  wsprintfW(line, L"(%hs%hs, ANSI code page %u, a %d-bit process%s)", wine ? "Wine " : "Windows",
            wine ? wine() : "", GetACP(), static_cast<int>(sizeof(void*) * 8),
            wow64 ? L" under WOW64" : L"");
  Print(line);
  Associations(stage);
  Options(stage);
  // Before setup, only associations, choices and the folder are shown; the sections listing what
  // setup writes are skipped.
  if (stage != Stage::Before) {
    FileTypes();
    ShellExtension(folder);
    RegistryViews();
    KeyValues(L"Application path: HKLM\\" + wstring(kAppPathKey), HKEY_LOCAL_MACHINE, kAppPathKey);
    KeyValues(L"Uninstall entry: HKLM\\" + wstring(kUninstallKey), HKEY_LOCAL_MACHINE,
              kUninstallKey);
    Links();
  }
  InstallationFolder(folder);
  if (stage == Stage::After) {
    const wstring script = ScriptPath();
    Heading(L"Self-removal script" + (script.empty() ? wstring(L": gone") : L" " + script + L": still there"));
    CheckAfter(folder);
  }
  // Only CheckAfter increments g_failures, so the before and setup reports always return 0.
  return g_failures == 0 ? 0 : 1;
}

int Usage() {
  Print(L"usage: kvxdemo plant | setup FOLDER | report before|setup|after FOLDER | uninstall");
  // Exit code 2 marks a wrong command line, separate from the 1 of a failed run.
  return 2;
}

}  // namespace

int main() {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  // arguments[0] is the program itself. Returning here means COM was never initialised, so it is
  // not uninitialised either.
  if (arguments == nullptr || count < 2) return Usage();
  const wstring command = arguments[1];
  // COM is needed for the shell links read by the Links section.
  if (FAILED(CoInitialize(nullptr))) return 1;
  // Stays 2 when no command matches its expected argument count, or when the report stage is
  // unknown; the usage line is then printed.
  int result = 2;
  if (command == L"plant" && count == 2) {
    result = Plant();
  } else if (command == L"setup" && count == 3) {
    result = RunSetup(arguments[2]);
  } else if (command == L"uninstall" && count == 2) {
    result = RunUninstall();
  } else if (command == L"report" && count == 4) {
    const wstring stage = arguments[2];
    if (stage == L"before") result = Report(Stage::Before, arguments[3]);
    if (stage == L"setup") result = Report(Stage::Setup, arguments[3]);
    if (stage == L"after") result = Report(Stage::After, arguments[3]);
  }
  if (result == 2) Usage();
  CoUninitialize();
  // The array from CommandLineToArgvW is a single allocation and is released with LocalFree.
  LocalFree(arguments);
  return result;
}
