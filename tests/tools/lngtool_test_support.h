// Helpers of the lngtool tests: keys by the plain rule, scratch folders and
// whole files, and the command run in process.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/lngtool/cli.h"

namespace lngtool_testing {

// The key by the plain rule, bit by bit, independent of the code under test.
inline std::string Key(char kind, const std::string& context, const std::string& text) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : std::string(1, kind) + context + text) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  char hex[16];
  std::snprintf(hex, sizeof(hex), "%08x", static_cast<unsigned>(~crc));
  return hex;
}

// A scratch folder of the running test's own, removed afterwards.
class Scratch {
 public:
  Scratch() {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    path_ = std::filesystem::path(testing::TempDir()) /
            ("lngtool-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" +
             std::to_string(::getpid()));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~Scratch() { std::filesystem::remove_all(path_); }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline int RunTool(const std::vector<std::string>& arguments, std::string* out, std::string* err) {
  out->clear();
  err->clear();
  return lngtool::RunLngtool(arguments, out, err);
}

}  // namespace lngtool_testing
