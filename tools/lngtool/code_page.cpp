/*
 * Converts text between UTF-16, UTF-8 and the two code pages lngtool handles, 936 and 1252,
 * through iconv, and renders bytes printable for messages. Convert is the one iconv loop; it
 * either converts all of its input or returns false with an empty result. FromUtf16 turns program
 * texts into code page bytes and refuses any that do not convert back unchanged. ToDisplay shows
 * bytes or UTF-16 text as UTF-8, escaping control bytes and bytes that do not convert as \xNN.
 * UseLeadBytesOf stores a code page's lead-byte table in g_leadBytes, state that any other reader
 * of g_leadBytes shares.
 */
#include "tools/lngtool/code_page.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "support/text.h"

namespace lngtool {

namespace {

// Any other page has no name, so FromUtf16 fails for it and ToDisplay escapes every byte from 0x80
// up.
const char* IconvName(int codePage) {
  switch (codePage) {
    case 936: return "CP936";
    case 1252: return "CP1252";
    default: return nullptr;
  }
}

// Converts all of `in` or fails; no partial result, no replacement.
bool Convert(const char* to, const char* from, const std::string& in, std::string* out) {
  out->clear();
  iconv_t cd = iconv_open(to, from);
  // iconv_open reports failure as (iconv_t)-1, not null.
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::string result;
  char buffer[4096];
  char* source = const_cast<char*>(in.data());
  size_t left = in.size();
  bool ok = true;
  // The final call with no input flushes any pending shift state.
  for (bool flushing = false;;) {
    char* target = buffer;
    size_t room = sizeof(buffer);
    const size_t done = flushing ? iconv(cd, nullptr, nullptr, &target, &room)
                                 : iconv(cd, &source, &left, &target, &room);
    result.append(buffer, static_cast<size_t>(target - buffer));
    if (done == static_cast<size_t>(-1)) {
      // E2BIG means only the 4096-byte buffer was full; its converted part was appended and source
      // and left have advanced, so the loop continues with an empty buffer. Any other error, an
      // invalid or incomplete sequence, fails the whole conversion.
      if (errno == E2BIG) continue;
      ok = false;
      break;
    }
    if (flushing) break;
    if (left == 0) flushing = true;
  }
  iconv_close(cd);
  // `out` was cleared at the start, so on failure it stays empty.
  if (ok) *out = result;
  return ok;
}

// Low byte first, to match the "UTF-16LE" name given to iconv: u'A' (0x0041) gives 0x41, 0x00.
std::string Utf16Bytes(const std::u16string& text) {
  std::string bytes;
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return bytes;
}

// Four characters plus the terminator fit in 8: 0x1B gives "\x1B".
std::string Hex(unsigned char byte) {
  char hex[8];
  std::snprintf(hex, sizeof(hex), "\\x%02X", byte);
  return hex;
}

}  // namespace

// Exact text only: "0936" and " 936" both give 0.
int ParseCodePage(const std::string& text) {
  if (text == "936") return 936;
  if (text == "1252") return 1252;
  return 0;
}

// Up to five digits, at most 65535: "01252" gives 1252, "65536" gives 0. A text of "0" gives 0,
// the same as a failure.
int ParseCodePageNumber(const std::string& text) {
  if (text.empty() || text.size() > 5) return 0;
  int number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    number = number * 10 + (c - '0');
  }
  return number <= 65535 ? number : 0;
}

std::string RouteFor(int codePage) {
  const std::string page = std::to_string(codePage);
  return "lngtool writes and checks language files for systems of code page 936 (the "
         "program's own texts) and 1252, not " + page + ".\n"
         "For code page " + page + " systems, translate the language module instead: copy "
         "resources/kvxlng.rc, translate its texts\n"
         "and build it with scripts/build-language-module (docs/translating.md, \"Routes\").\n";
}

// Utf8Text needs at least one multi-byte sequence and every non-ASCII byte to start a complete
// one: "\xC3\xA9" qualifies, while a lone 0xB0 or a lead byte cut off at the end makes the text
// None, or MarkOnly after a byte order mark.
Utf8Sign DetectUtf8(const std::string& bytes) {
  const bool mark = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0;
  bool multiByte = false;
  for (size_t i = mark ? 3 : 0; i < bytes.size();) {
    const unsigned char b = static_cast<unsigned char>(bytes[i]);
    size_t more = 0;
    if (b < 0x80) {
      ++i;
      continue;
    }
    if (b >= 0xC2 && b <= 0xDF) more = 1;
    else if (b >= 0xE0 && b <= 0xEF) more = 2;
    else if (b >= 0xF0 && b <= 0xF4) more = 3;
    else return mark ? Utf8Sign::MarkOnly : Utf8Sign::None;
    if (i + more >= bytes.size()) return mark ? Utf8Sign::MarkOnly : Utf8Sign::None;
    for (size_t k = 1; k <= more; ++k) {
      if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80)
        return mark ? Utf8Sign::MarkOnly : Utf8Sign::None;
    }
    multiByte = true;
    i += more + 1;
  }
  if (multiByte) return Utf8Sign::Utf8Text;
  return mark ? Utf8Sign::MarkOnly : Utf8Sign::None;
}

bool FromUtf16(const std::u16string& text, int codePage, std::string* out) {
  const char* name = IconvName(codePage);
  if (!name) return false;
  const std::string wide = Utf16Bytes(text);
  std::string bytes;
  std::string back;
  // The round trip rules out any mapping that is not one to one.
  if (!Convert(name, "UTF-16LE", wide, &bytes) || !Convert("UTF-16LE", name, bytes, &back) ||
      back != wide)
    return false;
  *out = bytes;
  return true;
}

// In 936, a byte 0x81–0xFE and its successor convert as one pair; if the pair fails, width drops
// to 1 so only the lead byte is escaped and the next byte is shown on its own.
std::string ToDisplay(const std::string& bytes, int codePage) {
  const char* name = IconvName(codePage);
  std::string shown;
  std::string piece;
  // Character by character, so one bad byte spoils only itself.
  for (size_t i = 0; i < bytes.size();) {
    const unsigned char b = static_cast<unsigned char>(bytes[i]);
    size_t width = 1;
    if (codePage == 936 && b >= 0x81 && b <= 0xFE && i + 1 < bytes.size()) width = 2;
    if (b >= 0x20 && b < 0x7F) {
      shown.push_back(static_cast<char>(b));
    } else if (b < 0x20 || b == 0x7F) {
      shown += Hex(b);
    } else if (name && Convert("UTF-8", name, bytes.substr(i, width), &piece)) {
      shown += piece;
    } else {
      width = 1;
      shown += Hex(b);
    }
    i += width;
  }
  return shown;
}

// If iconv rejects the text, ASCII code units are kept and every other unit shows as '?'.
std::string ToDisplay(const std::u16string& text) {
  std::string shown;
  if (Convert("UTF-8", "UTF-16LE", Utf16Bytes(text), &shown)) return shown;
  for (char16_t c : text) shown.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return shown;
}

// 936 marks 0x81 through 0xFE as lead bytes; every other page, 1252 included, gets a table with
// none.
LeadByteTable LeadBytesOf(int codePage) {
  LeadByteTable table;
  if (codePage == 936) {
    FillLeadByteRange(table, 0x81, 0xFE);
  } else {
    ClearLeadByteTable(table);
  }
  return table;
}

void UseLeadBytesOf(int codePage) { g_leadBytes = LeadBytesOf(codePage); }

}  // namespace lngtool
