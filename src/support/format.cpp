/*
 * Builds texts from editable message formats without printf. IsOneStringFormat vets a format.
 * FormatOneString then walks it once, appending literal characters, percent signs and the argument
 * through AppendText, which reports any cut. FormatDate writes its digits by hand.
 */
#include "support/format.h"

#include <cstring>

#include "support/text.h"

bool IsOneStringFormat(const char* format) {
  int strings = 0;
  for (const char* p = format; *p;) {
    if (*p != '%') {
      p = NextChar(g_leadBytes, p);
      continue;
    }
    if (p[1] == '%') {
      p += 2;
    } else if (p[1] == 's') {
      ++strings;
      p += 2;
    } else {
      // Any other percent sequence, a trailing lone '%' among them, makes the format unusable.
      return false;
    }
  }
  return strings == 1;
}

bool FormatOneString(char* destination, int size, const char* format, const char* fallback,
                     const char* argument) {
  if (size <= 0) return false;
  destination[0] = '\0';
  if (!IsOneStringFormat(format)) format = fallback;
  if (!IsOneStringFormat(format)) return AppendText(destination, size, argument);

  // Literal runs are appended piece by piece so that a double-byte
  // character is never split when the text is cut.
  for (const char* p = format; *p;) {
    if (*p == '%') {
      const bool fits = p[1] == 's' ? AppendText(destination, size, argument)
                                    : AppendText(destination, size, "%");
      if (!fits) return false;
      p += 2;
      continue;
    }
    const char* next = NextChar(g_leadBytes, p);
    // NextChar steps over one single- or double-byte character, so at most two bytes are copied
    // and the third stays the terminator.
    char character[3] = {0, 0, 0};
    std::memcpy(character, p, static_cast<size_t>(next - p));
    if (!AppendText(destination, size, character)) return false;
    p = next;
  }
  return true;
}

bool FormatDate(unsigned year, unsigned month, unsigned day, char* destination, int size) {
  if (size <= 0) return false;
  destination[0] = '\0';
  if (size < 9 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31) return false;
  // Year 987, month 6, day 5 pack into 9870605, written right to left as "09870605".
  unsigned number = year * 10000 + month * 100 + day;
  for (int i = 7; i >= 0; --i, number /= 10) destination[i] = static_cast<char>('0' + number % 10);
  destination[8] = '\0';
  return true;
}
