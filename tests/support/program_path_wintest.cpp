// The running program's own path, its folder and a sibling's path: whole or
// refused, never cut.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "support/program_path.h"

namespace {

// The string is built from exactly the count GetModuleFileNameA returns, which does not include
// the terminator.
std::string OwnPath() {
  char path[MAX_PATH * 4];
  const DWORD got = GetModuleFileNameA(nullptr, path, sizeof(path));
  return std::string(path, got);
}

TEST(ProgramPath, WholeOrRefusedNeverCut) {
  const std::string own = OwnPath();
  const std::string folder = own.substr(0, own.rfind('\\'));
  const std::string sibling = folder + "\\kvxlng.dll";
  struct Case {
    const char* name;
    bool (*call)(char*, int);
    std::string expected;
  };
  const Case cases[] = {
      {"program", GetProgramPath, own},
      {"folder", GetProgramFolder, folder},
      {"sibling", [](char* out, int size) { return GetSiblingPath("kvxlng.dll", out, size); },
       sibling},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const int exact = static_cast<int>(row.expected.size()) + 1;
    // A call is whole only when size is at least exact. A refusal leaves "" in out, and out[size]
    // keeps its 'x'.
    for (const int size : {exact + 10, exact, exact - 1, 8, 1}) {
      SCOPED_TRACE(size);
      char out[2048];
      std::memset(out, 'x', sizeof(out));
      const bool whole = row.call(out, size);
      EXPECT_EQ(size >= exact, whole);
      EXPECT_STREQ(whole ? row.expected.c_str() : "", out);
      EXPECT_EQ('x', out[size]) << "nothing written past the buffer";
    }
  }
}

}  // namespace
