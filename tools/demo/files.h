// kvxdemo's files and links: the installation folder, Uninstall.lst as the
// program reads it, the shell's folders, the self-removal script, and what a
// link points at.
#pragma once

#include <string>
#include <vector>

namespace kvxdemo {

using std::wstring;

bool Exists(const wstring& path);

// A CSIDL folder; empty when the shell cannot tell it.
wstring SpecialFolder(int id);

// The self-removal script, in a folder of its own in the temporary folder
// (KvxUninstall- and 16 hex digits); empty when there is none.
wstring ScriptPath();

struct Entry {
  wstring name;
  bool folder;
  unsigned long long size;
};

// The names in `folder`, sorted as the file system gives them.
std::vector<Entry> Entries(const wstring& folder);

// Uninstall.lst as the program reads it: bytes in the ANSI code page, one
// entry a line, trailing blanks and carriage returns not part of it.
std::vector<wstring> ListEntries(const wstring& folder);

struct Link {
  bool loaded = false;
  wstring target;
  wstring description;
};

// Needs COM initialised; not loaded when the file is no link.
Link ReadLink(const wstring& path);

}  // namespace kvxdemo
