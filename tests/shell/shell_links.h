// Reading a shell link back through the real shell-link object.
#pragma once

#include <windows.h>
#include <shlobj.h>

#include <string>

namespace shell_testing {

struct LinkSeen {
  bool loaded = false;
  std::wstring target;
  std::wstring description;
};

// The link's target (as stored, unresolved) and description; `loaded` false
// when the file is no link. COM must be initialised on this thread.
inline LinkSeen ReadLink(const std::wstring& path) {
  LinkSeen seen;
  IShellLinkW* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link)))) {
    return seen;
  }
  IPersistFile* file = nullptr;
  if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
    if (SUCCEEDED(file->Load(path.c_str(), STGM_READ))) {
      wchar_t text[MAX_PATH] = L"";
      seen.loaded = true;
      link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH);
      seen.target = text;
      text[0] = L'\0';
      link->GetDescription(text, MAX_PATH);
      seen.description = text;
    }
    file->Release();
  }
  link->Release();
  return seen;
}

}  // namespace shell_testing
