// The translatable resources of a Windows program read straight from its
// file, on any host: the resource directory of a PE32 or PE32+ image, its
// string tables and its dialog templates (DIALOG and DIALOGEX). Every offset
// and count in the file is checked before it is followed, so a damaged or
// hostile file gives an error, never a read outside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lngtool {

struct ResourceString {
  uint32_t id;
  std::u16string text;
};

struct DialogControl {
  int32_t id;  // DIALOG items carry 16 bits: IDC_STATIC reads as -1
  // False when the template gives no text (an empty one is stored the same
  // way) or an ordinal (an icon's resource id): nothing to translate.
  bool hasText;
  std::u16string text;
  std::u16string className;  // predefined classes by name ("BUTTON", ...)
};

struct DialogResource {
  // Dialogs named by a string; one named by a number has an empty name.
  std::u16string name;
  uint32_t ordinal;
  bool extended;  // DIALOGEX
  std::u16string title;
  std::vector<DialogControl> controls;
};

struct ProgramResources {
  std::vector<ResourceString> strings;  // by id, empty strings left out
  std::vector<DialogResource> dialogs;  // in the directory's order
};

// Reads the strings and dialogs of a PE image. Of a resource present in
// several languages the first in the directory is taken. False, with a
// message in `error`, when the file is no PE image or its resources are
// damaged; a file without resources gives empty lists.
bool ReadProgramResources(const std::vector<unsigned char>& file, ProgramResources* out,
                          std::string* error);

// One RT_STRING block: block number `block` holds ids (block - 1) * 16 to
// (block - 1) * 16 + 15. Appends the non-empty strings.
bool ParseStringBlock(const unsigned char* data, size_t size, uint32_t block,
                      std::vector<ResourceString>* out, std::string* error);

// One RT_DIALOG resource, DIALOG or DIALOGEX. Fills title and controls.
bool ParseDialogTemplate(const unsigned char* data, size_t size, DialogResource* out,
                         std::string* error);

// Reads a whole file; false with a message when it cannot be read or is
// larger than `limit` bytes.
bool ReadWholeFile(const std::string& path, size_t limit, std::vector<unsigned char>* out,
                   std::string* error);

}  // namespace lngtool
