// The dialog scale rules worked out plainly, for the fuzz targets to compare
// the code under test with: numbers through the C library's strtoll, products
// in 128 bits.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "support/config.h"

namespace fuzz {

// atol's reading (blanks, a sign, decimal digits, 0 without any), held at the
// 32-bit bounds. strtoll saturates at its own bounds, which lie beyond.
FUZZ_ORACLE inline int32_t AtolHeld(const char* text) {
  const long long v = std::strtoll(text, nullptr, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

struct ScaleOracle {
  int32_t width = 100;
  int32_t height = 100;
  bool scaled = false;
};

FUZZ_ORACLE inline ScaleOracle ParseScaleOracle(const char* entry) {
  ScaleOracle s;
  const char* asterisk = std::strchr(entry, '*');
  if (!asterisk) return s;
  s.width = AtolHeld(entry);
  s.height = AtolHeld(asterisk + 1);
  s.scaled = s.width != 100 || s.height != 100;
  return s;
}

// value * percent / 100 truncated toward zero, then held within [low, high].
FUZZ_ORACLE inline int ScaledHeld(__int128 value, int32_t percent, int low, int high) {
  const __int128 q = value * percent / 100;  // C++ division truncates toward zero
  if (q > high) return high;
  if (q < low) return low;
  return static_cast<int>(q);
}

FUZZ_ORACLE inline int CoordinateOracle(__int128 value, int32_t percent) {
  return ScaledHeld(value, percent, -config::kWindowCoordinateLimit,
                    config::kWindowCoordinateLimit);
}

FUZZ_ORACLE inline int SizeOracle(__int128 value, int32_t percent) {
  return ScaledHeld(value, percent, 0, config::kWindowCoordinateLimit);
}

}  // namespace fuzz
