/*
 * Audits what an uninstall leaves behind and prints an ok or FAIL line for each check. Extension
 * keys in HKEY_CLASSES_ROOT are compared against the kOwners table: an extension with a planted
 * owner must have that owner's class, Content Type and ShellNew template back, and one without
 * must have no key at all. Further checks look for the classes, CLSIDs, approvals, application
 * path and uninstall entry in both registry views, the settings key, links, the folder's remaining
 * entries and the script path. CheckAfter returns true only when every check passed.
 */
#include "tools/demo/checks.h"

#include <shlobj.h>
#include <windows.h>

#include <iterator>
#include <vector>

#include "tools/demo/files.h"
#include "tools/demo/output.h"
#include "tools/demo/registry.h"

namespace kvxdemo {

namespace {

// A linear, case-insensitive search of kOwners; null means the extension had no owner planted
// before setup.
const Owner* PlantedOwner(const wchar_t* extension) {
  for (const Owner& owner : kOwners) {
    if (lstrcmpiW(owner.extension, extension) == 0) return &owner;
  }
  return nullptr;
}

}  // namespace

bool CheckAfter(const wstring& folder) {
  int failures = 0;
  // Each failed check is counted, so one FAIL makes CheckAfter return false.
  auto check = [&failures](bool ok, const wstring& what) {
    Print(wstring(ok ? L"  ok    " : L"  FAIL  ") + what);
    if (!ok) ++failures;
  };
  Heading(L"Checks");
  bool restored = true, removed = true;
  std::vector<const wchar_t*> all(std::begin(kExtensions), std::end(kExtensions));
  all.push_back(L".rev");
  for (const wchar_t* extension : all) {
    const Owner* owner = PlantedOwner(extension);
    if (owner == nullptr) {
      removed &= !HasKey(HKEY_CLASSES_ROOT, extension);
      continue;
    }
    const Value content = Read(HKEY_CLASSES_ROOT, extension, L"Content Type");
    const Value shellNew = Read(HKEY_CLASSES_ROOT, wstring(extension) + L"\\ShellNew", L"FileName");
    // Content Type and ShellNew must match the owner's value when it has one, and be absent when
    // it has none.
    restored &= Text(Read(HKEY_CLASSES_ROOT, extension, L"")) == owner->type;
    restored &= owner->contentType ? content.present && Text(content) == owner->contentType
                                   : !content.present;
    restored &= owner->template_ ? shellNew.present && Text(shellNew) == owner->template_
                                 : !shellNew.present;
  }
  bool volumes = true;
  // "%02d" gives the names .k00 to .k99; for example, n = 7 gives ".k07".
  for (int n = 0; n < 100; ++n) {
    wchar_t name[8];
    wsprintfW(name, L".k%02d", n);
    volumes &= !HasKey(HKEY_CLASSES_ROOT, name);
  }
  check(restored, L"previous owners given back: .zip (class, Content Type, ShellNew), .cab, .iso");
  check(removed, L"the extensions that had no key before setup have none again, .rev included");
  check(volumes, L"no volume extension .k00-.k99");
  bool classes = true;
  for (const wchar_t* cls : kClasses) classes &= !HasKey(HKEY_CLASSES_ROOT, cls);
  check(classes, L"file types Kelvox, Kelvox.ZIP, Kelvox.REV removed");
  bool clsid = true;
  // Both ids are looked up in both the 64-bit and 32-bit views, four lookups in all.
  for (const wchar_t* id : {kId32, kId64}) {
    for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
      clsid &= !HasKey(HKEY_CLASSES_ROOT, wstring(L"CLSID\\") + id, view);
    }
  }
  bool approvals = true, appPath = true, entry = true;
  for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
    for (const wchar_t* id : {kId32, kId64}) {
      approvals &= !Read(HKEY_LOCAL_MACHINE, kApprovedKey, id, view).present;
    }
    appPath &= !HasKey(HKEY_LOCAL_MACHINE, kAppPathKey, view);
    entry &= !HasKey(HKEY_LOCAL_MACHINE, kUninstallKey, view);
  }
  check(clsid && approvals, L"shell extension unregistered and its approvals removed, in both views");
  check(appPath, L"application path removed (both views)");
  check(entry, L"uninstall entry removed (both views)");
  check(!HasKey(HKEY_CURRENT_USER, kSettingsKey),
        L"HKCU\\Software\\Kelvox (options, saved owners) removed");
  check(!Exists(SpecialFolder(CSIDL_DESKTOPDIRECTORY) + L"\\Kelvox.lnk") &&
            !Exists(SpecialFolder(CSIDL_STARTMENU) + L"\\Kelvox.lnk") &&
            !Exists(SpecialFolder(CSIDL_PROGRAMS) + L"\\Kelvox") &&
            !Exists(SpecialFolder(CSIDL_COMMON_PROGRAMS) + L"\\Kelvox"),
        L"links and program groups removed");
  // Exactly one entry may remain, and it must be the user's file.
  const std::vector<Entry> left = Entries(folder);
  check(left.size() == 1 && left[0].name == L"My notes.txt",
        L"the folder stays, holding only the user's own file \"My notes.txt\"");
  // An empty script path counts as the script having removed itself.
  check(ScriptPath().empty(), L"the self-removal script deleted itself");
  return failures == 0;
}

}  // namespace kvxdemo
