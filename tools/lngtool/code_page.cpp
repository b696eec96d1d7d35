#include "tools/lngtool/code_page.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "support/text.h"

namespace lngtool {

namespace {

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
      if (errno == E2BIG) continue;
      ok = false;
      break;
    }
    if (flushing) break;
    if (left == 0) flushing = true;
  }
  iconv_close(cd);
  if (ok) *out = result;
  return ok;
}

std::string Utf16Bytes(const std::u16string& text) {
  std::string bytes;
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return bytes;
}

std::string Hex(unsigned char byte) {
  char hex[8];
  std::snprintf(hex, sizeof(hex), "\\x%02X", byte);
  return hex;
}

}  // namespace

int ParseCodePage(const std::string& text) {
  if (text == "936") return 936;
  if (text == "1252") return 1252;
  return 0;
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

std::string ToDisplay(const std::u16string& text) {
  std::string shown;
  if (Convert("UTF-8", "UTF-16LE", Utf16Bytes(text), &shown)) return shown;
  for (char16_t c : text) shown.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return shown;
}

void UseLeadBytesOf(int codePage) {
  if (codePage == 936) {
    FillLeadByteRange(g_leadBytes, 0x81, 0xFE);
  } else {
    ClearLeadByteTable(g_leadBytes);
  }
}

}  // namespace lngtool
