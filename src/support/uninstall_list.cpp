#include "support/uninstall_list.h"

#include <cstdlib>
#include <cstring>

#include "support/paths.h"
#include "support/text.h"

namespace {

// "..", "...", ". ." and the like: the system drops trailing dots and blanks
// of a component, so every one of them may end up as "..".
bool ClimbsOut(const char* start, const char* end) {
  int dots = 0;
  for (const char* p = start; p < end; ++p) {
    if (*p == '.') ++dots;
    else if (*p != ' ') return false;
  }
  return dots >= 2;
}

// How many continuation bytes the UTF-8 lead byte `lead` takes, and the
// range of the first of them in `low`..`high` (the rest are 0x80-0xBF): the
// shortest forms only, no surrogates, nothing past U+10FFFF. -1 for a byte
// that leads nothing.
int Utf8Continuations(unsigned char lead, unsigned char* low, unsigned char* high) {
  *low = 0x80;
  *high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) {
    if (lead == 0xE0) *low = 0xA0;
    if (lead == 0xED) *high = 0x9F;
    return 2;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    if (lead == 0xF0) *low = 0x90;
    if (lead == 0xF4) *high = 0x8F;
    return 3;
  }
  return -1;
}

}  // namespace

void ListText::Start() {
  started_ = true;
  encoding_ = ListEncoding::kAnsi;
  // Up to three bytes decide; a short first read is read on.
  while (inUsed_ < 3 && !rawEnded_) {
    const int got = raw_.Read(in_ + inUsed_, static_cast<int>(sizeof(in_)) - inUsed_);
    if (got <= 0) {
      rawEnded_ = true;
      if (got < 0) broken_ = true;
      break;
    }
    inUsed_ += got;
  }
  if (inUsed_ >= 3 && in_[0] == 0xEF && in_[1] == 0xBB && in_[2] == 0xBF) {
    encoding_ = ListEncoding::kUtf8;
    inPosition_ = 3;
  } else if (inUsed_ >= 2 && in_[0] == 0xFF && in_[1] == 0xFE) {
    encoding_ = ListEncoding::kUtf16Le;
    inPosition_ = 2;
  } else if (inUsed_ >= 2 && in_[0] == 0xFE && in_[1] == 0xFF) {
    encoding_ = ListEncoding::kUtf16Be;
    inPosition_ = 2;
  }
}

int ListText::NextRawByte() {
  if (inPosition_ == inUsed_) {
    if (rawEnded_) return -1;
    const int got = raw_.Read(in_, sizeof(in_));
    if (got <= 0) {
      // A read error ends the list like its end, and the list is broken.
      rawEnded_ = true;
      if (got < 0) broken_ = true;
      return -1;
    }
    inUsed_ = got;
    inPosition_ = 0;
  }
  return in_[inPosition_++];
}

void ListText::TakeUtf8Byte(unsigned char byte) {
  if (due_ > 0) {
    if (byte >= low_ && byte <= highest_) {
      --due_;
      low_ = 0x80;
      highest_ = 0xBF;
      return;
    }
    broken_ = true;
    due_ = 0;
  }
  if (byte < 0x80) return;
  due_ = Utf8Continuations(byte, &low_, &highest_);
  if (due_ < 0) {
    broken_ = true;
    due_ = 0;
  }
}

void ListText::Emit(unsigned long c) {
  pendingPosition_ = 0;
  if (c < 0x80) {
    pending_[0] = static_cast<unsigned char>(c);
    pendingUsed_ = 1;
  } else if (c < 0x800) {
    pending_[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
    pending_[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    pendingUsed_ = 2;
  } else if (c < 0x10000) {
    pending_[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
    pending_[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
    pending_[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    pendingUsed_ = 3;
  } else {
    pending_[0] = static_cast<unsigned char>(0xF0 | (c >> 18));
    pending_[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
    pending_[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
    pending_[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    pendingUsed_ = 4;
  }
}

void ListText::TakeUtf16Unit(unsigned unit) {
  if (unit >= 0xDC00 && unit <= 0xDFFF) {
    if (high_ == 0) {
      // A low surrogate alone is no character: a NUL keeps its line from
      // being taken for an entry.
      broken_ = true;
      Emit(0);
      return;
    }
    Emit(0x10000ul + ((static_cast<unsigned long>(high_) - 0xD800) << 10) + (unit - 0xDC00));
    high_ = 0;
    return;
  }
  if (high_ != 0) {
    broken_ = true;
    high_ = 0;
  }
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    high_ = unit;
    return;
  }
  if (unit == 0) broken_ = true;
  Emit(unit);
}

int ListText::Read(void* buffer, int count) {
  if (!started_) Start();
  unsigned char* out = static_cast<unsigned char*>(buffer);
  int written = 0;
  while (written < count) {
    if (pendingPosition_ < pendingUsed_) {
      out[written++] = pending_[pendingPosition_++];
      continue;
    }
    const int first = NextRawByte();
    if (first < 0) break;
    if (encoding_ == ListEncoding::kAnsi || encoding_ == ListEncoding::kUtf8) {
      const unsigned char byte = static_cast<unsigned char>(first);
      if (byte == 0) broken_ = true;
      if (encoding_ == ListEncoding::kUtf8) TakeUtf8Byte(byte);
      out[written++] = byte;
      continue;
    }
    const int second = NextRawByte();
    if (second < 0) {
      broken_ = true;  // half a character
      break;
    }
    TakeUtf16Unit(encoding_ == ListEncoding::kUtf16Le
                      ? static_cast<unsigned>(first) | static_cast<unsigned>(second) << 8
                      : static_cast<unsigned>(first) << 8 | static_cast<unsigned>(second));
  }
  if (rawEnded_ && pendingPosition_ == pendingUsed_ && (high_ != 0 || due_ > 0)) {
    // The text ends inside a character.
    broken_ = true;
    high_ = 0;
    due_ = 0;
  }
  return written;
}

void ListText::Rewind() {
  raw_.Rewind();
  inUsed_ = 0;
  inPosition_ = 0;
  rawEnded_ = false;
  started_ = false;
  pendingUsed_ = 0;
  pendingPosition_ = 0;
  high_ = 0;
  due_ = 0;
  low_ = 0x80;
  highest_ = 0xBF;
}

bool ListTextIsWhole(ListText& text) {
  char block[1024];
  while (text.Read(block, sizeof(block)) > 0) {
  }
  const bool whole = !text.Broken();
  text.Rewind();
  return whole;
}

bool LooksLikeUtf8(const char* line) {
  bool beyondAscii = false;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(line); *p;) {
    const unsigned char lead = *p++;
    if (lead < 0x80) continue;
    beyondAscii = true;
    unsigned char low = 0x80, high = 0xBF;
    int due = Utf8Continuations(lead, &low, &high);
    if (due < 0) return false;
    for (; due > 0; --due, ++p) {
      if (*p < low || *p > high) return false;
      low = 0x80;
      high = 0xBF;
    }
  }
  return beyondAscii;
}

bool ListLines::Next(char* line, int size, bool* whole) {
  int length = 0;
  bool fits = true;
  bool any = false;
  for (;;) {
    if (position_ == used_) {
      if (ended_) break;
      const int got = source_.Read(block_, sizeof(block_));
      if (got <= 0) {
        // A read error ends the list like its end: nothing more is deleted.
        ended_ = true;
        break;
      }
      used_ = got;
      position_ = 0;
    }
    any = true;
    const char c = block_[position_++];
    if (c == '\n') break;
    if (c == '\0') fits = false;
    if (length < size - 1) {
      line[length++] = c;
    } else if (!IsSpaceOrTab(c) && c != '\r') {
      fits = false;
    }
  }
  if (size > 0) line[length] = '\0';
  *whole = fits && size > 0;
  return any;
}

void ListLines::Rewind() {
  source_.Rewind();
  used_ = 0;
  position_ = 0;
  ended_ = false;
}

bool IsEntryInsideFolder(const char* entry) {
  if (IsPathSeparator(entry[0])) return false;
  const char* start = entry;
  for (const char* p = entry;; p = NextChar(g_leadBytes, p)) {
    if (*p == ':') return false;
    if (*p == '\0' || IsPathSeparator(*p)) {
      if (ClimbsOut(start, p)) return false;
      if (*p == '\0') return true;
      start = p + 1;
    }
  }
}




bool FormEntryName(char* name, int size, const char* folder, const char* entry) {
  if (size <= 0) return false;
  name[0] = '\0';
  return AppendWhole(name, size, folder) && AppendWhole(name, size, entry);
}

bool FormListedEntryName(char* name, int size, const char* prefix, char* line, bool whole) {
  if (!whole) return false;
  TrimTrailingBlanks(line);
  // A quote is no part of any file name: a quoted line names nothing as it
  // stands.
  return line[0] != '\0' && std::strchr(line, '"') == nullptr && IsEntryInsideFolder(line) &&
         !IsDeviceName(line) && FormEntryName(name, size, prefix, line);
}


SettledLines::~SettledLines() { std::free(bits_); }

bool SettledLines::IsSettled(int line) const {
  if (line < 0 || line / 8 >= bytes_) return false;
  return (bits_[line / 8] >> (line % 8)) & 1;
}

void SettledLines::Settle(int line) {
  if (line < 0) return;
  const int byte = line / 8;
  if (byte >= bytes_) {
    // Grows by half again, at least 4 KB: a long list settles line by line.
    int wanted = bytes_ + bytes_ / 2;
    if (wanted < 4096) wanted = 4096;
    if (wanted <= byte) wanted = byte + 1;
    void* grown = std::realloc(bits_, static_cast<size_t>(wanted));
    if (!grown) return;
    bits_ = static_cast<unsigned char*>(grown);
    std::memset(bits_ + bytes_, 0, static_cast<size_t>(wanted - bytes_));
    bytes_ = wanted;
  }
  bits_[byte] = static_cast<unsigned char>(bits_[byte] | (1u << (line % 8)));
}
