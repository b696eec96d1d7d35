/*
 * Fills in the link places from the shell's special folders, plants other programs' extension
 * owners, renders files and folders as text, and builds SystemState. The members are made in
 * declaration order, so links_ is ready before the constructor body runs. The body captures every
 * path in Paths() as a SavedPath before it deletes anything, so the SavedPath destructors can
 * restore what was removed. Export writes the registry, the link places and the templates in a
 * fixed order, so two exports compare line by line.
 */
#include "common/system_state.h"
#include "support/product.h"

#include <shlobj.h>

namespace testing_support {

LinkPlaces::LinkPlaces()
    : desktop(SpecialFolder(CSIDL_DESKTOPDIRECTORY, true)),
      startMenu(SpecialFolder(CSIDL_STARTMENU, true)),
      programs(SpecialFolder(CSIDL_PROGRAMS, true)),
      commonPrograms(SpecialFolder(CSIDL_COMMON_PROGRAMS, true)),
      desktopLink(desktop + "\\" KVX_LINK_NAME),
      startMenuLink(startMenu + "\\" KVX_LINK_NAME),
      userGroup(programs + "\\" KVX_GROUP_NAME),
      commonGroup(commonPrograms + "\\" KVX_GROUP_NAME),
      userStartupHelp(programs + "\\Startup\\Help.lnk"),
      commonStartupHelp(commonPrograms + "\\Startup\\Help.lnk") {}

// Own's four places come first and the two Startup\Help places after, which is the order Export
// writes them in.
std::vector<std::string> LinkPlaces::All() const {
  std::vector<std::string> all = Own();
  all.push_back(userStartupHelp);
  all.push_back(commonStartupHelp);
  return all;
}

std::vector<std::string> TemplateFiles() {
  return {TestFolder() + KVX_OWN_TEMPLATE_FILE, TestFolder() + KVX_ZIP_TEMPLATE_FILE};
}

const PreviousOwner kPreviousOwners[4] = {
    {".zip", "OtherZip", "application/x-other-zip", "C:\\other\\empty.zip"},
    {".cab", "CabFolder", nullptr, nullptr},
    {".arj", nullptr, "application/x-arj", nullptr},
    {".kvx", "OldKvx", nullptr, ""},
};

// The loop stops at the smaller of count and the table's four rows, so a larger count plants all
// four. A null field writes nothing. An empty shellNew writes an empty NullFile value instead of
// FileName: .kvx gets NullFile, while .zip gets FileName "C:\other\empty.zip".
void PlantPreviousOwners(size_t count) {
  for (size_t i = 0; i < count && i < sizeof(kPreviousOwners) / sizeof(kPreviousOwners[0]); ++i) {
    const PreviousOwner& owner = kPreviousOwners[i];
    const std::string key = owner.extension;
    if (owner.type) WriteRawString(HKEY_CLASSES_ROOT, key, "", owner.type);
    if (owner.contentType) WriteRawString(HKEY_CLASSES_ROOT, key, "Content Type", owner.contentType);
    if (owner.shellNew) {
      if (*owner.shellNew) {
        WriteRawString(HKEY_CLASSES_ROOT, key + "\\ShellNew", "FileName", owner.shellNew);
      } else {
        WriteRawString(HKEY_CLASSES_ROOT, key + "\\ShellNew", "NullFile", "");
      }
    }
  }
}

// A missing path gives one line, and a file gives its byte count, e.g. "X: 12 bytes". A folder
// gives a line for itself and then one line for each name NamesBelow lists, in that sorted order,
// so equal trees export equal text.
std::string DescribePath(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return path + ": missing\n";
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return path + ": " + std::to_string(ReadFileBytes(path).size()) + " bytes\n";
  }
  std::string out = path + ": folder\n";
  for (const std::string& name : NamesBelow(path)) {
    const std::string below = path + "\\" + name;
    const DWORD kind = GetFileAttributesA(below.c_str());
    out += below + ((kind != INVALID_FILE_ATTRIBUTES && (kind & FILE_ATTRIBUTE_DIRECTORY))
                        ? std::string(": folder\n")
                        : ": " + std::to_string(ReadFileBytes(below).size()) + " bytes\n");
  }
  return out;
}

SystemState::SystemState() {
  // Capturing comes first: each SavedPath records its path before the removals below, so its
  // destructor can bring back what they take.
  for (const std::string& path : Paths()) {
    files_.push_back(std::make_unique<SavedPath>(path));
  }
  // Only the product's own names go; what a climbing link name would reach
  // is captured, never cleared: it is not the product's.
  const std::pair<std::string, std::string> own[] = {
      {links_.desktop, links_.desktopLink},
      {links_.startMenu, links_.startMenuLink},
      {links_.programs, links_.userGroup},
      {links_.commonPrograms, links_.commonGroup}};
  // An empty folder is skipped because the shell has none there, and RemoveTreeBelow removes only
  // below a root.
  for (const auto& [folder, path] : own) {
    if (!folder.empty()) RemoveTreeBelow(folder, path);
  }
  // A missing template makes DeleteFileA fail, and that failure is ignored; the copy saved in
  // files_ brings any deleted template back at the end.
  for (const std::string& file : TemplateFiles()) DeleteFileA(file.c_str());
}

// False when any of the four special folders is empty, or when any SavedPath failed to capture its
// path.
bool SystemState::Valid() const {
  for (const std::string* folder :
       {&links_.desktop, &links_.startMenu, &links_.programs, &links_.commonPrograms}) {
    if (folder->empty()) return false;
  }
  for (const auto& file : files_) {
    if (!file->Valid()) return false;
  }
  return true;
}

std::string SystemState::Export(const std::function<bool(const SetupKey&)>& skip,
                                bool templates) const {
  std::string out = SavedSetupRegistry::Export(skip);
  for (const std::string& path : links_.All()) out += DescribePath(path);
  if (templates) {
    for (const std::string& file : TemplateFiles()) out += DescribePath(file);
  }
  return out;
}

// The paths captured are every link place, the climbing ones included, and both templates.
std::vector<std::string> SystemState::Paths() const {
  std::vector<std::string> paths = links_.All();
  for (const std::string& file : TemplateFiles()) paths.push_back(file);
  return paths;
}

}  // namespace testing_support
