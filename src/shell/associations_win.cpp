#include "shell/associations.h"

#include <windows.h>

#include <cstring>

#include "registry/reg_path.h"
#include "registry/registry.h"
#include "shell/associations_groups.h"
#include "support/config.h"
#include "support/file.h"
#include "support/installation_place.h"
#include "support/shortfall.h"
#include "support/system.h"
#include "support/product.h"

using namespace associations;

namespace {

const char kOwnClass[] = KVX_ARCHIVE_CLASS;
const char kZipClass[] = KVX_ZIP_CLASS;
const char kContentType[] = "Content Type";
const char kFileName[] = "FileName";
const char kNullFile[] = "NullFile";
// Saved ShellNew text standing for "only a NullFile value".
const char kNullFileMark[] = "*";

// Systems before 4.90 (95, 98) read the template bytes from the registry;
// later ones want a file.
bool WantsTemplateFile() {
  const WindowsVersion& version = GetWindowsVersion();
  return version.major > 4 || version.minor > 10;
}

// Writes the template beside the program unless a file is already there.
// True, with its path, when a template file is there afterwards.
bool PrepareTemplateFile(const InstallationPlace& place, const char* name,
                         const unsigned char* bytes, DWORD count, char* path, int size) {
  if (!place.Sibling(name, path, size)) return false;
  // CREATE_NEW: an existing file, whatever it holds, is never rewritten.
  FileHandle file(CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                              nullptr));
  if (file.IsValid()) {
    const bool written = WriteWhole(file.Get(), bytes, count);
    if (file.Close() && written) return true;
    // A short template would be kept for good, since an existing file is
    // never rewritten: it goes, and the next setup tries again. Should it
    // stay, it is still no template: the caller counts it either way.
    (void)DeleteFileA(path);
    return false;
  }
  // Not made: only a file already there serves; a folder of that name, a
  // full disk or a folder without rights leaves none.
  const DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void RegisterTemplate(const InstallationPlace& place, const char* newKey, bool ownFormat) {
  unsigned char bytes[kLargestTemplateSize];
  const DWORD count = static_cast<DWORD>(TemplateBytes(ownFormat, bytes, sizeof(bytes)));
  DeleteRegKey(HKEY_CLASSES_ROOT, newKey);
  if (WantsTemplateFile()) {
    char path[config::kPathSize];
    // Without its file the entry would offer a new archive the shell cannot
    // make: none is written, and the template counts as not made.
    if (PrepareTemplateFile(place, ownFormat ? KVX_OWN_TEMPLATE_FILE : KVX_ZIP_TEMPLATE_FILE, bytes, count, path,
                            sizeof(path))) {
      SetRegString(HKEY_CLASSES_ROOT, newKey, kFileName, path);
    } else {
      shortfall::Count();
    }
  } else {
    SetRegBinary(HKEY_CLASSES_ROOT, newKey, "Data", bytes, count);
  }
}

// True only when the record is written and reads back as written: a record
// the give-back cannot read would leave the extension with an empty owner.
bool SaveOwner(const char* extension, const char* newKey, const char* savedKey) {
  char type[config::kRegTextSize];
  char content[config::kRegTextSize];
  char fileName[config::kPathSize];
  char nullFile[config::kNullFileSize];
  GetRegString(HKEY_CLASSES_ROOT, extension, "", type, "", sizeof(type));
  GetRegString(HKEY_CLASSES_ROOT, extension, kContentType, content, "", sizeof(content));
  GetRegString(HKEY_CLASSES_ROOT, newKey, kFileName, fileName, "", sizeof(fileName));
  const bool hasNullFile =
      GetRegString(HKEY_CLASSES_ROOT, newKey, kNullFile, nullFile, "", sizeof(nullFile));
  const DWORD exist = RegKeyExists(HKEY_CLASSES_ROOT, extension) ? 1 : 0;
  const char* shellNew = fileName[0] == '\0' && hasNullFile ? kNullFileMark : fileName;
  if (!SetRegDword(savedKey, "Exist", exist) || !SetRegString(savedKey, "Type", type) ||
      !SetRegString(savedKey, "Content", content) ||
      !SetRegString(savedKey, "ShellNew", shellNew)) {
    return false;
  }
  char stored[config::kPathSize];
  return GetRegDword(savedKey, "Exist", ~exist) == exist &&
         GetRegString(savedKey, "Type", stored, "", sizeof(stored)) &&
         std::strcmp(stored, type) == 0 &&
         GetRegString(savedKey, "Content", stored, "", sizeof(stored)) &&
         std::strcmp(stored, content) == 0 &&
         GetRegString(savedKey, "ShellNew", stored, "", sizeof(stored)) &&
         std::strcmp(stored, shellNew) == 0;
}

void TakeOver(const char* extension, const char* newKey, const char* savedKey,
              const ExtensionChoice& choice, const InstallationPlace& place) {
  const bool ownFormat = choice.ownFormat;
  const bool zip = choice.zip;
  // Saved once, at the first take-over: later setups keep that record. An
  // owner that could not be recorded could never be given back: its
  // extension is left to it.
  if (!IsOwnedExtension(extension) && !SaveOwner(extension, newKey, savedKey)) {
    shortfall::Count();
    return;
  }
  SetRegString(HKEY_CLASSES_ROOT, extension, "", zip ? kZipClass : kOwnClass);
  DeleteRegValue(HKEY_CLASSES_ROOT, extension, kContentType);
  if (ownFormat) {
    const int volumes =
        NtMajorVersion() != 0 ? config::kVolumeExtensionsNt : config::kVolumeExtensions9x;
    for (int n = 0; n < volumes; ++n) {
      char volume[5];
      FormatVolumeExtension(n, volume);
      SetRegString(HKEY_CLASSES_ROOT, volume, "", kOwnClass);
      DeleteRegValue(HKEY_CLASSES_ROOT, volume, kContentType);
    }
  }
  if (choice.shellIntegration && (zip || ownFormat)) RegisterTemplate(place, newKey, ownFormat);
}

void GiveBack(const char* extension, const char* newKey, const char* savedKey, bool ownFormat) {
  // Somebody else owns it now: not ours to change.
  if (!IsOwnedExtension(extension)) return;
  // A record that is there but cannot be read is given back as an empty
  // one, like a missing record; the previous owner's association may be
  // lost with it, and the job must not end as done.
  if (RegKeyUnreadable(HKEY_CURRENT_USER, savedKey)) shortfall::Count();
  // A missing record counts as a key that existed with nothing in it.
  const bool existed = GetRegDword(savedKey, "Exist", 1) != 0;
  char type[config::kRegTextSize];
  char content[config::kRegTextSize];
  GetRegString(savedKey, "Type", type, "", sizeof(type));
  GetRegString(savedKey, "Content", content, "", sizeof(content));
  if (IsProductClassName(type)) type[0] = '\0';

  if (existed) {
    SetRegString(HKEY_CLASSES_ROOT, extension, "", type);
    if (content[0] != '\0') {
      SetRegString(HKEY_CLASSES_ROOT, extension, kContentType, content);
    } else {
      DeleteRegValue(HKEY_CLASSES_ROOT, extension, kContentType);
    }
    char shellNew[config::kPathSize];
    char ourFileName[config::kPathSize];
    GetRegString(savedKey, "ShellNew", shellNew, "", sizeof(shellNew));
    const bool hadFileName = GetRegString(HKEY_CLASSES_ROOT, newKey, kFileName, ourFileName, "",
                                          sizeof(ourFileName));
    DeleteRegValue(HKEY_CLASSES_ROOT, newKey, kFileName);
    if (shellNew[0] == '*') {
      SetRegString(HKEY_CLASSES_ROOT, newKey, kNullFile, "");
    } else if (shellNew[0] != '\0') {
      SetRegString(HKEY_CLASSES_ROOT, newKey, kFileName, shellNew);
    } else if (hadFileName) {
      // The template entry was all the key held: leave no empty key behind.
      DeleteRegKeyIfEmpty(HKEY_CLASSES_ROOT, newKey);
    }
  } else {
    DeleteRegKey(HKEY_CLASSES_ROOT, newKey);
    DeleteRegKey(HKEY_CLASSES_ROOT, extension);
  }

  if (ownFormat) {
    // Every volume extension a 9x take-over may have set, but only while it
    // is still ours: another program may have taken one over since.
    for (int n = 0; n < config::kVolumeExtensions9x; ++n) {
      char volume[5];
      FormatVolumeExtension(n, volume);
      if (!IsOwnedExtension(volume)) continue;
      if (existed && type[0] != '\0') {
        SetRegString(HKEY_CLASSES_ROOT, volume, "", type);
        if (content[0] != '\0') SetRegString(HKEY_CLASSES_ROOT, volume, kContentType, content);
      } else {
        DeleteRegKey(HKEY_CLASSES_ROOT, volume);
      }
    }
  }
}

}  // namespace

bool IsOwnedExtension(const char* extension) {
  char type[config::kOwnerTypeSize];
  GetRegString(HKEY_CLASSES_ROOT, extension, "", type, "", sizeof(type));
  return IsProductClassName(type);
}

void AssociateExtension(const char* extension, const ExtensionChoice& choice,
                        const InstallationPlace& place) {
  char newKey[config::kRegPathSize];
  char savedKey[config::kRegPathSize];
  // An extension too long for its keys is left alone rather than cut.
  if (!ComposeRegKey(newKey, sizeof(newKey), extension, "\\ShellNew") ||
      !ComposeRegKey(savedKey, sizeof(savedKey), "Setup\\", extension)) {
    return;
  }
  if (choice.associate) {
    TakeOver(extension, newKey, savedKey, choice, place);
  } else {
    GiveBack(extension, newKey, savedKey, choice.ownFormat);
  }
}

void SetAssociations(const SetupOptions& options, const InstallationPlace& place) {
  const bool shellIntegration = options.flags[setup_option::kShellIntegration] != 0;
  for (int group = 0; group < kGroupCount; ++group) {
    const char* rest = kGroupTexts[group];
    while (rest != nullptr) {
      char extension[config::kExtensionSize];
      rest = NextExtension(rest, extension, sizeof(extension));
      const ExtensionChoice choice = {options.flags[group] != 0, shellIntegration,
                                      group == kOwnFormatGroup, group == kZipGroup};
      AssociateExtension(extension, choice, place);
    }
  }
}
