// The system state the setup, program, cleanup and link tests change, in one
// place: every registry key and value setup may write (setup_registry.h),
// every place a link of setup may be, the new-file templates beside the test
// programs, and the previous owners of extensions that a test plants.
// SystemState captures all of it, clears what is the product's, and puts
// everything back exactly at the end.
#pragma once

#include <windows.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/registry_helpers.h"
#include "common/setup_registry.h"
#include "common/wine_helpers.h"

namespace testing_support {

// Every place setup may put a link, and the two a translated link name that
// climbs out of the group would reach. The special folders are made when
// missing; a name is empty when the shell has no such folder.
struct LinkPlaces {
  LinkPlaces();
  std::string desktop;        // the folders the links lie in
  std::string startMenu;
  std::string programs;
  std::string commonPrograms;
  std::string desktopLink;    // setup's own four places
  std::string startMenuLink;
  std::string userGroup;
  std::string commonGroup;
  std::string userStartupHelp;  // where "..\Startup\Help" would lead
  std::string commonStartupHelp;
  // Setup's own four places.
  std::vector<std::string> Own() const { return {desktopLink, startMenuLink, userGroup, commonGroup}; }
  // Those and the two a climbing name would reach.
  std::vector<std::string> All() const;
};

// The new-file templates setup writes beside the program that runs it (for
// the in-process tests, this test program).
std::vector<std::string> TemplateFiles();

// Other programs' owners of extensions, as setup finds them before it ever
// ran. The first two are given back exactly as they were; the others are
// given back differently on purpose: a key without a default gets an empty
// one, and the volume extensions setup took follow .kvx's previous class.
struct PreviousOwner {
  const char* extension;
  const char* type;         // the default value; null: none
  const char* contentType;  // null: none
  const char* shellNew;     // ShellNew's FileName; "" for NullFile; null: no ShellNew
};
extern const PreviousOwner kPreviousOwners[4];
constexpr size_t kOwnersGivenBackExactly = 2;
// Plants the first `count` owners.
void PlantPreviousOwners(size_t count = sizeof(kPreviousOwners) / sizeof(kPreviousOwners[0]));

// A file or folder as the exports show it: missing, or its names and sizes.
std::string DescribePath(const std::string& path);

// Everything above captured at construction: the registry lists cleared,
// the product's own links, groups and templates removed, so that a test
// starts from a system setup never touched; all of it put back exactly at
// the end. Valid() is false when a place could not be captured.
class SystemState {
 public:
  SystemState();
  SystemState(const SystemState&) = delete;
  SystemState& operator=(const SystemState&) = delete;

  bool Valid() const;
  const LinkPlaces& Links() const { return links_; }

  // Every key and value of the registry lists (keys for which `skip`
  // answers true left out), then every link place and, when asked for,
  // the template files.
  std::string Export(const std::function<bool(const SetupKey&)>& skip = nullptr,
                     bool templates = true) const;

 private:
  std::vector<std::string> Paths() const;

  SavedSetupRegistry registry_;
  LinkPlaces links_;
  std::vector<std::unique_ptr<SavedPath>> files_;
};

}  // namespace testing_support
