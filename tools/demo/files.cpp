/*
 * Wraps the wide Win32 file and shell calls the demo needs: existence checks, shell folder paths,
 * locating the uninstall script under the temporary folder, listing a folder, reading
 * Uninstall.lst into wide lines, and reading a shell link's target and description. Every function
 * returns an empty or default result when the underlying call fails, so callers test for emptiness
 * or Link::loaded instead of error codes. ReadLink relies on the caller having initialised COM.
 */
#include "tools/demo/files.h"

#include <shlobj.h>
#include <shobjidl.h>
#include <windows.h>

namespace kvxdemo {

namespace {

// GetTempPathW ends the path with a backslash, so callers append names directly; on failure the
// buffer stays empty.
wstring TempFolder() {
  wchar_t path[MAX_PATH + 1] = L"";
  GetTempPathW(MAX_PATH + 1, path);
  return path;
}

}  // namespace

bool Exists(const wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

wstring SpecialFolder(int id) {
  wchar_t path[MAX_PATH] = L"";
  // FALSE means a missing folder is not created; a failed lookup gives an empty string.
  if (!SHGetSpecialFolderPathW(nullptr, path, id, FALSE)) return wstring();
  return path;
}

wstring ScriptPath() {
  WIN32_FIND_DATAW found;
  // Files can match the pattern too, so the loop below keeps only directories.
  const HANDLE search = FindFirstFileW((TempFolder() + L"KvxUninstall-*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return L"";
  wstring script;
  do {
    const wstring candidate = TempFolder() + found.cFileName + L"\\Uninstall_Kvx.Bat";
    // A candidate counts only if it is a directory holding Uninstall_Kvx.Bat; the loop stops at
    // the first one, so the earliest match wins.
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
        GetFileAttributesW(candidate.c_str()) != INVALID_FILE_ATTRIBUTES)
      script = candidate;
  } while (script.empty() && FindNextFileW(search, &found));
  FindClose(search);
  return script;
}

std::vector<Entry> Entries(const wstring& folder) {
  std::vector<Entry> entries;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return entries;
  do {
    const wstring name = data.cFileName;
    // Skips the "." and ".." pseudo-entries so only real children are returned.
    if (name == L"." || name == L"..") continue;
    // Joins the two 32-bit halves of the size; high 1 and low 16 give 4294967312.
    entries.push_back({name, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                       (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) |
                           data.nFileSizeLow});
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return entries;
}

std::vector<wstring> ListEntries(const wstring& folder) {
  std::vector<wstring> entries;
  // The sharing flags let the list be read while another process holds it open for writing or
  // deletion.
  HANDLE file = CreateFileW((folder + L"\\Uninstall.lst").c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return entries;
  std::string bytes;
  char buffer[4096];
  // The whole file is read in 4096-byte chunks until ReadFile fails or reports zero bytes at end
  // of file.
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got > 0) bytes.append(buffer, got);
  CloseHandle(file);
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    // A last line without a newline is still taken.
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    // "a.dll \r" becomes "a.dll"; a line that is blank after trimming is skipped and never yields
    // an entry.
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
      line.pop_back();
    if (!line.empty()) {
      // Two passes: the first call returns the wide length, the second fills the string.
      const int size = MultiByteToWideChar(CP_ACP, 0, line.data(), static_cast<int>(line.size()),
                                           nullptr, 0);
      wstring wide(size, L'\0');
      MultiByteToWideChar(CP_ACP, 0, line.data(), static_cast<int>(line.size()), &wide[0], size);
      entries.push_back(wide);
    }
    // When end is bytes.size(), start passes the end and the loop stops.
    start = end + 1;
  }
  return entries;
}

Link ReadLink(const wstring& path) {
  Link link;
  IShellLinkW* shellLink = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&shellLink))))
    return link;
  IPersistFile* file = nullptr;
  if (SUCCEEDED(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
    // Load fails for a file that is no link, leaving loaded false.
    if (SUCCEEDED(file->Load(path.c_str(), STGM_READ))) {
      wchar_t text[1024] = L"";
      // SLGP_RAWPATH returns the stored path without expanding environment variables.
      shellLink->GetPath(text, 1024, nullptr, SLGP_RAWPATH);
      link.target = text;
      // Clearing the buffer keeps the target from reappearing as the description if GetDescription
      // writes nothing.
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

}  // namespace kvxdemo
