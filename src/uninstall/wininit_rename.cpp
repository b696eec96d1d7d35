/*
 * Adds a "NUL=<value>" line to wininit.ini text held in the caller's buffer, and writes the result
 * to a file. AddRenameEntry scans the lines for a [Rename] header and for the next header after
 * it. Insert then shifts the tail up and splices the pieces into the gap, so every other byte
 * keeps its place. RewriteWhole writes only from the first differing byte and puts the old text
 * back if the write falls short.
 */
#include "uninstall/wininit_rename.h"

#include <cstring>

#include "support/text.h"

namespace {

// The line [begin, end) without its line end, blanks around it ignored.
bool IsSectionHeader(const char* begin, const char* end, const char* name) {
  while (begin < end && IsSpaceOrTab(*begin)) ++begin;
  while (end > begin && (IsSpaceOrTab(end[-1]) || end[-1] == '\r')) --end;
  // A blank line, or one not starting with '[', is no header; a null name accepts any header,
  // which is how the end of [Rename] is found.
  if (begin == end || *begin != '[') return false;
  if (name == nullptr) return true;
  const size_t nameLength = std::strlen(name);
  // The length must be the name plus both brackets: "[Rename]" is 8 bytes for 6 letters, so
  // "[Renamed]" fails.
  if (static_cast<size_t>(end - begin) != nameLength + 2 || end[-1] != ']') return false;
  for (size_t i = 0; i < nameLength; ++i) {
    if (AsciiLower(begin[1 + i]) != AsciiLower(name[i])) return false;
  }
  return true;
}

bool Insert(char* text, int* length, int capacity, int at, const char* const* pieces) {
  size_t extra = 0;
  for (const char* const* p = pieces; *p; ++p) extra += std::strlen(*p);
  // The +1 keeps room for the terminator; on refusal nothing has moved yet.
  if (static_cast<size_t>(*length) + extra + 1 > static_cast<size_t>(capacity)) return false;
  // The tail moves first to open the gap; memmove because source and destination overlap.
  std::memmove(text + at + extra, text + at, static_cast<size_t>(*length - at));
  char* out = text + at;
  for (const char* const* p = pieces; *p; ++p) {
    const size_t n = std::strlen(*p);
    std::memcpy(out, *p, n);
    out += n;
  }
  *length += static_cast<int>(extra);
  text[*length] = '\0';
  return true;
}

}  // namespace

bool AddRenameEntry(char* text, int* length, int capacity, const char* value) {
  if (capacity <= 0 || *length < 0 || *length >= capacity) return false;
  const char* const end = text + *length;
  const char* sectionEnd = nullptr;
  bool inSection = false;
  for (const char* line = text; line < end;) {
    const char* lineEnd = static_cast<const char*>(std::memchr(line, '\n', end - line));
    const char* next = lineEnd ? lineEnd + 1 : end;
    const char* body = lineEnd ? lineEnd : end;
    // Tested before the [Rename] check, so any later header, even a second [Rename], ends the
    // section.
    if (inSection && IsSectionHeader(line, body, nullptr)) {
      sectionEnd = line;
      break;
    }
    if (!inSection && IsSectionHeader(line, body, "Rename")) inSection = true;
    line = next;
  }
  const bool endsInLine = *length == 0 || end[-1] == '\n';
  if (inSection && sectionEnd) {
    const char* pieces[] = {"NUL=", value, "\r\n", nullptr};
    return Insert(text, length, capacity, static_cast<int>(sectionEnd - text), pieces);
  }
  // Text without a final line end gets "\r\n" first, so the new line does not join the last one.
  const char* lineEnd = endsInLine ? "" : "\r\n";
  if (inSection) {
    const char* pieces[] = {lineEnd, "NUL=", value, "\r\n", nullptr};
    return Insert(text, length, capacity, *length, pieces);
  }
  const char* pieces[] = {lineEnd, "[Rename]\r\nNUL=", value, "\r\n", nullptr};
  return Insert(text, length, capacity, *length, pieces);
}

bool RewriteWhole(RewriteTarget& file, const char* original, int originalLength,
                  const char* updated, int length) {
  // The new text only adds to the old one: bytes before the first that
  // differs are the same in both, and only the rest is written.
  int same = 0;
  while (same < originalLength && same < length && original[same] == updated[same]) ++same;
  // For old "ab" and new "abX": same is 2, "X" is written at offset 2, and the end is set at 3.
  if (file.WriteAt(same, updated + same, length - same) && file.EndAt(length)) return true;
  // Short: the old text back, whole, and its old end.
  file.WriteAt(same, original + same, originalLength - same);
  file.EndAt(originalLength);
  return false;
}
