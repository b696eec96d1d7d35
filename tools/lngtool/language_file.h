// A language file read as the program reads it, with each line's number in
// the file kept, so that what the program sees can be told back to the
// translator line by line. The section itself is loaded by the program's own
// MessageSection; this only finds the marker the way the program does and
// pairs the section's lines with the file's.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "lang/message_section.h"
#include "tools/lngtool/code_page.h"

namespace lngtool {

enum class LinePlace {
  BeforeSection,  // before the marker: never read
  InSection,      // loaded
  CutOff,         // starts in the section, ends past its last loaded byte
  AfterSection,   // past the 65536 bytes read, or after a NUL byte
};

struct FileLine {
  int number;  // 1-based, as an editor counts lines
  LinePlace place;
  std::string raw;   // the bytes as written, without the line end
  std::string text;  // as the program reads it (escapes resolved); raw outside the section
};

struct LanguageFile {
  bool hasMarker = false;
  int markerLine = 0;
  // The line holding a NUL byte that ends the section early, or 0.
  int nulLine = 0;
  // The number of the section's last line when no line end follows it, or 0:
  // the program reads such a line only up to a fixed span.
  int openLastLine = 0;
  // What says the file was saved as UTF-8.
  Utf8Sign utf8 = Utf8Sign::None;
  // Non-empty lines; a form feed ends a line for the program as a line end does.
  std::vector<FileLine> lines;
  // The loaded section, or null without a marker.
  std::unique_ptr<MessageSection> section;
};

// Parses the file's bytes as a system of `codePage` reads them (its
// double-byte characters are whole to the escape pass). False, with `error`,
// only when the section cannot be loaded at all (memory) or the line pairing
// fails, which would be a fault of this tool; a file without a marker gives
// true with hasMarker false.
bool ReadLanguageFile(const std::string& bytes, int codePage, LanguageFile* out,
                      std::string* error);

// Where the program would find the marker: blocks of 8192 bytes overlapping
// by 16, at most 64 of them. -1 when it would find none.
long FindSectionMarker(const std::string& bytes);

}  // namespace lngtool
