// Helpers shared by the fuzz targets: a failed property aborts with a reason,
// buffers are exact heap blocks so AddressSanitizer sees a byte written or
// read past them, and the character boundaries of a text are worked out
// here, independently of the code under test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/text.h"

// A broken property is a finding: say which, then abort so libFuzzer keeps
// the input.
#define FUZZ_CHECK(condition)                                                    \
  do {                                                                           \
    if (!(condition)) {                                                          \
      std::fprintf(stderr, "property failed at %s:%d: %s\n", __FILE__, __LINE__, \
                   #condition);                                                  \
      std::abort();                                                              \
    }                                                                            \
  } while (0)

// Oracles and helpers of the targets: left out of the coverage feedback, so
// that it steers by the code under test alone, and so that their loops cost
// no instrumentation.
#define FUZZ_ORACLE __attribute__((no_sanitize("coverage")))

namespace fuzz {

// Takes the input apart front to back; past its end every read gives 0.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return position_ < size_ ? data_[position_++] : 0; }
  uint16_t Word() {
    const uint16_t low = Byte();
    return static_cast<uint16_t>(low | (Byte() << 8));
  }
  int32_t Int32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(Byte()) << (8 * i);
    return static_cast<int32_t>(v);
  }
  // Up to the next `separator` byte (dropped) or the end.
  std::string Until(uint8_t separator) {
    std::string out;
    while (position_ < size_) {
      const uint8_t b = data_[position_++];
      if (b == separator) break;
      out.push_back(static_cast<char>(b));
    }
    return out;
  }
  std::string Rest() {
    std::string out(reinterpret_cast<const char*>(data_ + position_), size_ - position_);
    position_ = size_;
    return out;
  }
  size_t Left() const { return size_ - position_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
};

// A heap block of exactly `size` bytes (at least one is allocated, so a
// zero-sized buffer still has an address that any access overruns).
class Buffer {
 public:
  explicit Buffer(size_t size) : size_(size), bytes_(static_cast<char*>(std::malloc(size ? size : 1))) {
    if (!bytes_) std::abort();
    std::memset(bytes_, 0x7E, size ? size : 1);
  }
  // A terminated copy of `text`, sized to it.
  static Buffer Of(const std::string& text) {
    Buffer b(text.size() + 1);
    std::memcpy(b.bytes_, text.c_str(), text.size() + 1);
    return b;
  }
  Buffer(Buffer&& other) noexcept : size_(other.size_), bytes_(other.bytes_) { other.bytes_ = nullptr; }
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
  ~Buffer() { std::free(bytes_); }
  char* get() { return bytes_; }
  const char* get() const { return bytes_; }
  int size() const { return static_cast<int>(size_); }
  // True when a terminator lies inside the block.
  bool Terminated() const { return std::memchr(bytes_, '\0', size_) != nullptr; }

 private:
  size_t size_;
  char* bytes_;
};

// The code page the targets run in: single-byte, or code page 936 with lead
// bytes 0x81 to 0xFE, as the native tests set it.
inline void SetCodePage(bool doubleByte) {
  if (doubleByte) FillLeadByteRange(g_leadBytes, 0x81, 0xFE);
  else ClearLeadByteTable(g_leadBytes);
}

FUZZ_ORACLE inline bool IsLead(bool doubleByte, char c) {
  const unsigned char b = static_cast<unsigned char>(c);
  return doubleByte && b >= 0x81 && b <= 0xFE;
}

// Offsets at which a character starts, plus the text's length: a lead byte
// and the byte after it are one character, except that a lead byte right
// before the end is a character of its own.
FUZZ_ORACLE inline void CharStartsInto(bool doubleByte, const std::string& text,
                                       std::vector<size_t>& starts) {
  starts.clear();
  size_t i = 0;
  while (i < text.size()) {
    starts.push_back(i);
    i += (IsLead(doubleByte, text[i]) && i + 1 < text.size()) ? 2 : 1;
  }
  starts.push_back(text.size());
}

FUZZ_ORACLE inline std::vector<size_t> CharStarts(bool doubleByte, const std::string& text) {
  std::vector<size_t> starts;
  starts.reserve(text.size() + 1);
  CharStartsInto(doubleByte, text, starts);
  return starts;
}

FUZZ_ORACLE inline bool IsCharStart(const std::vector<size_t>& starts, size_t offset) {
  for (size_t s : starts) {
    if (s == offset) return true;
    if (s > offset) return false;
  }
  return false;
}

// The characters of a text, each as its bytes.
FUZZ_ORACLE inline std::vector<std::string> Chars(bool doubleByte, const std::string& text) {
  const std::vector<size_t> starts = CharStarts(doubleByte, text);
  std::vector<std::string> out;
  for (size_t k = 0; k + 1 < starts.size(); ++k)
    out.push_back(text.substr(starts[k], starts[k + 1] - starts[k]));
  return out;
}

// The longest prefix of whole characters that fits `room` bytes.
FUZZ_ORACLE inline std::string PrefixThatFits(bool doubleByte, const std::string& text, size_t room) {
  size_t best = 0;
  for (size_t s : CharStarts(doubleByte, text)) {
    if (s <= room) best = s;
  }
  return text.substr(0, best);
}

// Up to the first NUL: what a C function sees of the bytes.
FUZZ_ORACLE inline std::string AsText(const std::string& bytes) { return std::string(bytes.c_str()); }

}  // namespace fuzz
