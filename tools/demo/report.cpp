/*
 * Prints, stage by stage, what the registry and the disk hold for the product, as headed tables
 * and lines built from the registry, file and output helpers. Report prints one line about the
 * platform, then Associations and Options, which each choose their content by stage. The file
 * types, shell extension, registry views, application path, uninstall entry and links sections run
 * only for Setup and After, and the installation folder always comes last. Only the After stage
 * can make the result 1: the self-removal script line and CheckAfter follow the folder listing.
 * The sections share no state; each reads the registry or the disk afresh and prints at once.
 */
#include "tools/demo/report.h"

#include <shlobj.h>
#include <windows.h>

#include <iterator>
#include <vector>

#include "tools/demo/checks.h"
#include "tools/demo/files.h"
#include "tools/demo/output.h"
#include "tools/demo/registry.h"

namespace kvxdemo {

namespace {

// .k00 to .k99 as runs of equal default values.
void VolumeExtensions() {
  // Runs of consecutive numbers whose default cells are equal are joined, with `first` and
  // `current` holding the run still open; the run starts with .k00, already read.
  wstring line;
  int first = 0;
  wstring current = DefaultCell(HKEY_CLASSES_ROOT, L".k00");
  auto name = [](int n) {
    wchar_t text[8];
    wsprintfW(text, L".k%02d", n);
    return wstring(text);
  };
  // n == 100 reads nothing and forces the last run out. For example, with .k00 to .k05 all "(no
  // key)" and .k06 different, n == 6 closes the run as ".k00-.k05 (no key)" and opens one at .k06.
  for (int n = 1; n <= 100; ++n) {
    const wstring cell = n < 100 ? DefaultCell(HKEY_CLASSES_ROOT, name(n)) : L"";
    if (n < 100 && cell == current) continue;
    if (!line.empty()) line += L";  ";
    // A run of one number shows only its own name, such as ".k42 X", with no range.
    line += name(first) + (n - 1 > first ? L"-" + name(n - 1) : L"") + L" " + current;
    first = n;
    current = cell;
  }
  Print(L"  volume extensions of .kvx: " + line);
}

// "-" when there is no ShellNew key, "(key, no values)" when the key exists but holds nothing,
// otherwise every value as name=shown value joined by "; ".
wstring ShellNewCell(const wstring& extension) {
  const wstring key = extension + L"\\ShellNew";
  if (!HasKey(HKEY_CLASSES_ROOT, key)) return L"-";
  wstring cell;
  for (const Named& value : AllValues(HKEY_CLASSES_ROOT, key)) {
    if (!cell.empty()) cell += L"; ";
    cell += value.name + L"=" + Show(value.value);
  }
  return cell.empty() ? L"(key, no values)" : cell;
}

void Associations(Stage stage) {
  if (stage == Stage::Setup) {
    Heading(L"Associations: HKCR\\<ext>, and the previous owner saved under "
            L"HKCU\\Software\\Kelvox\\Setup\\<ext>");
    Table table;
    table.Add({L"ext", L"HKCR\\<ext>", L"Content Type", L"saved: Exist", L"Type", L"Content",
               L"ShellNew"});
    std::vector<wstring> untaken;
    // .rev is checked along with the 22 extensions of the setup dialog, so the loop covers 23
    // names.
    std::vector<const wchar_t*> all(std::begin(kExtensions), std::end(kExtensions));
    all.push_back(L".rev");
    for (const wchar_t* extension : all) {
      const wstring saved = wstring(kSettingsKey) + L"\\Setup\\" + extension;
      const wstring cls = DefaultCell(HKEY_CLASSES_ROOT, extension);
      // An extension whose default is not a product class by IsKelvoxClass is listed with that
      // default, so "(no key)" and "(no default)" count as not taken over too.
      if (!IsKelvoxClass(cls)) untaken.push_back(wstring(extension) + L" (" + cls + L")");
      // The last four columns come from the owner record saved under the settings key's
      // Setup\<ext>, each "-" when that value is absent.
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
        // Only a FileName value leads to a file check. The file is opened read-only and up to its
        // first four bytes are shown in hex with its size; if the read fails, `got` stays 0 and no
        // bytes are shown.
        if (value.name == L"FileName") {
          const wstring path = Text(value.value);
          HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
          if (file == INVALID_HANDLE_VALUE) {
            line += L"  (no such file)";
          } else {
            BYTE head[4];
            DWORD got = 0;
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
    // The Setup stage ends here, so its output never includes the shorter table below.
    return;
  }

  Heading(stage == Stage::Before ? L"Associations (HKCR\\<ext>) planted before setup"
                                 : L"Associations (HKCR\\<ext>)");
  Table table;
  table.Add({L"ext", L"HKCR\\<ext>", L"Content Type", L"ShellNew"});
  wstring missing;
  std::vector<const wchar_t*> all(std::begin(kExtensions), std::end(kExtensions));
  all.push_back(L".rev");
  // An extension without a key gets no row and is listed on the "no key:" line, which reads " -"
  // when every key exists.
  for (const wchar_t* extension : all) {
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
  // After the uninstall only whether the settings key survived is reported, with no values listed.
  if (stage == Stage::After) {
    Heading(L"Product settings and saved owners: HKCU\\Software\\Kelvox " +
            wstring(HasKey(HKEY_CURRENT_USER, kSettingsKey) ? L"(still there)" : L"(no key)"));
    return;
  }
  Heading(stage == Stage::Before ? L"The installer's choices (HKCU\\Software\\Kelvox)"
                                 : L"Options stored (HKCU\\Software\\Kelvox)");
  Table table;
  // Both the Setup key and its Links subkey are listed. The substr removes the settings key and
  // its backslash, so the first column reads "Setup" or "Setup\Links".
  for (const wstring& key : {setup, setup + L"\\Links"}) {
    for (const Named& value : AllValues(HKEY_CURRENT_USER, key)) {
      table.Add({key.substr(wcslen(kSettingsKey) + 1), value.name, Show(value.value)});
    }
  }
  if (stage == Stage::Setup) {
    wstring set;
    // Only extensions whose Set value exists appear, as ext=value separated by spaces; the cell is
    // empty when none has one.
    for (const wchar_t* extension : kExtensions) {
      const Value value = Read(HKEY_CURRENT_USER, setup + L"\\" + extension, L"Set");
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
    // The icon text is split at its last comma into file and index. For example, "C:\p\kvx.exe,2"
    // gives the file "C:\p\kvx.exe" and index 2.
    const size_t comma = iconText.rfind(L',');
    if (icon.present && comma != wstring::npos) {
      const wstring file = iconText.substr(0, comma);
      const int index = _wtoi(iconText.c_str() + comma + 1);
      // With index -1 and no output arrays, ExtractIconExW returns the number of icons in the
      // file.
      const UINT count = ExtractIconExW(file.c_str(), -1, nullptr, nullptr, 0);
      HICON large = nullptr;
      // The icon counts as found only for an index from 0 to count-1 that extracts one icon. A
      // negative index, which names a resource id, is therefore reported as not found.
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
  // Nothing is printed when the binary type cannot be found, for example when uninstall.exe is
  // missing.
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
  for (const wchar_t* id : {kId32, kId64}) {
    const struct {
      const wchar_t* name;
      REGSAM view;
    } views[] = {{L"64-bit", KEY_WOW64_64KEY}, {L"32-bit (Wow6432Node)", KEY_WOW64_32KEY}};
    for (const auto& view : views) {
      const wstring key = wstring(L"CLSID\\") + id;
      const wstring server = key + L"\\InprocServer32";
      // Each of the two class ids is looked up in both views, making four rows. A missing key
      // gives a "(no key)" row with no other cells.
      if (!HasKey(HKEY_CLASSES_ROOT, key, view.view)) {
        table.Add({id, view.name, L"(no key)"});
        continue;
      }
      table.Add({id, view.name, DefaultCell(HKEY_CLASSES_ROOT, key, view.view),
                 DefaultCell(HKEY_CLASSES_ROOT, server, view.view),
                 Show(Read(HKEY_CLASSES_ROOT, server, L"ThreadingModel", view.view))});
      const Value module = Read(HKEY_CLASSES_ROOT, server, L"", view.view);
      // Only modules registered in this process's own view are kept, because a module of the other
      // size cannot be loaded here.
      const REGSAM own = sizeof(void*) == 8 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;
      if (module.present && view.view == own) modules.push_back(Text(module));
    }
  }
  table.Print(L"  ");
  // The stand-in modules of this process's size, asked as a shell would ask
  // them (the other size does not load here; a shell of that size loads it).
  for (const wstring& module : modules) {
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
      // Every loaded module is asked for the class kId32, and the HRESULT is printed in hex, with
      // its name added when it is CLASS_E_CLASSNOTAVAILABLE.
      CLSIDFromString(const_cast<wchar_t*>(kId32), &id);
      void* object = nullptr;
      const HRESULT answer = get(id, IID_IClassFactory, &object);
      wchar_t result[16];
      wsprintfW(result, L"0x%08lX", static_cast<unsigned long>(answer));
      Print(L"  " + module + L": loads; DllGetClassObject answers " + result +
            (answer == CLASS_E_CLASSNOTAVAILABLE ? L" (CLASS_E_CLASSNOTAVAILABLE)" : L""));
    }
    FreeLibrary(library);
  }

  Heading(L"Shell extension handlers (HKCR) and approval (HKLM)");
  std::vector<wstring> keys;
  // Two ids times five handler prefixes give ten keys; with the eight fixed keys below, 18 keys
  // are looked for.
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
  // Only keys that exist get a row; the others are just counted for the closing line.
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
  // Each entry is read once through each view with the same key and value name, so a value present
  // in only one view shows "-" in the other column.
  for (const auto& entry : entries) {
    const Value in64 = Read(entry.root, entry.key, entry.name, KEY_WOW64_64KEY);
    const Value in32 = Read(entry.root, entry.key, entry.name, KEY_WOW64_32KEY);
    table.Add({entry.what, in64.present ? Show(in64) : L"-", in32.present ? Show(in32) : L"-"});
  }
  table.Print(L"  ");
  // This note is added only when the report runs as a 64-bit process.
  if (sizeof(void*) == 8) {
    Print(L"  (read by a 64-bit process, to which Wine shows no shared key through the 32-bit "
          L"view; a 32-bit program sees them)");
  }
}

void KeyValues(const wstring& title, HKEY root, const wstring& key) {
  Heading(title);
  if (!HasKey(root, key)) {
    Print(L"  (no key)");
    return;
  }
  Table table;
  for (const Named& value : AllValues(root, key)) {
    // The unnamed default value is labelled "(default)"; type and contents come from TypeName and
    // Show.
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
    // A folder is the program group: each of its entries is read as a link, and an entry that does
    // not load shows "(not a link)".
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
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
  // `same` needs at least one loaded link with every description equal to the first. With no
  // loaded links it is false and the loop below prints nothing.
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
  if (!Exists(folder)) {
    Print(L"  (gone)");
    return;
  }
  const std::vector<wstring> listed = ListEntries(folder);
  Table table;
  for (const Entry& entry : Entries(folder)) {
    bool named = false;
    // Names are matched case-insensitively against every name ListEntries returns for the folder.
    for (const wstring& item : listed) named |= lstrcmpiW(item.c_str(), entry.name.c_str()) == 0;
    table.Add({entry.name, entry.folder ? L"<folder>" : Number(entry.size) + L" bytes",
               named ? L"in Uninstall.lst" : L"not in Uninstall.lst"});
  }
  table.Print(L"  ");
}

}  // namespace

int Report(Stage stage, const wstring& folder) {
  wchar_t line[160];
  typedef const char*(CDECL * WineVersion)();
  // GetProcAddress finds wine_get_version only under Wine, so a null pointer here means Windows,
  // and the version is printed only when the pointer is set.
  const WineVersion wine = reinterpret_cast<WineVersion>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll"), "wine_get_version")));
  BOOL wow64 = FALSE;
  // If IsWow64Process fails, `wow64` stays FALSE and no "under WOW64" is printed.
  IsWow64Process(GetCurrentProcess(), &wow64);
  wsprintfW(line, L"(%hs%hs, ANSI code page %u, a %d-bit process%s)", wine ? "Wine " : "Windows",
            wine ? wine() : "", GetACP(), static_cast<int>(sizeof(void*) * 8),
            wow64 ? L" under WOW64" : L"");
  Print(line);
  Associations(stage);
  Options(stage);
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
    // The result is 1 only when the After checks fail; every other path gives 0.
    if (!CheckAfter(folder)) return 1;
  }
  return 0;
}

}  // namespace kvxdemo
