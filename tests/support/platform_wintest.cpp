// Each Wine test program runs where CTest says (KVX_EXPECT_WINDOWS): the
// 64-bit build on 64-bit Windows, the shipped 32-bit build under WOW64 and
// on 32-bit Windows. Checked here, so that a prefix that is quietly the
// wrong kind fails instead of passing the WOW64 tests as if there were none.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "support/system.h"

namespace {

bool SystemHasWow64Folder() {
  char folder[MAX_PATH];
  return GetSystemWow64DirectoryA(folder, sizeof(folder)) != 0;
}

TEST(Platform, IsTheWindowsCTestNamed) {
  const char* expected = std::getenv("KVX_EXPECT_WINDOWS");
  if (expected == nullptr) GTEST_SKIP() << "run by hand: KVX_EXPECT_WINDOWS names no Windows";
  const std::string windows = expected;
  struct Row {
    const char* windows;
    size_t pointerSize;
    bool wow64;
    bool sixtyFourBitSystem;
  };
  const Row rows[] = {{"win64", 8, false, true}, {"wow64", 4, true, true}, {"x86", 4, false, false}};
  const Row* row = nullptr;
  for (const Row& candidate : rows) {
    if (windows == candidate.windows) row = &candidate;
  }
  ASSERT_NE(nullptr, row) << "KVX_EXPECT_WINDOWS=" << windows;
  EXPECT_EQ(row->pointerSize, sizeof(void*));
  SetWow64State(Wow64State::Undetermined);
  EXPECT_EQ(row->wow64, IsWow64());
  EXPECT_EQ(row->sixtyFourBitSystem, SystemHasWow64Folder());
}

// Under WOW64 the system redirects HKLM\Software to Wow6432Node for this
// process: the tests that compare registry views rely on it.
TEST(Platform, UnderWow64SoftwareIsRedirected) {
  SetWow64State(Wow64State::Undetermined);
  if (!IsWow64()) GTEST_SKIP() << "not under WOW64";
  const char probe[] = "Software\\KvxPlatformProbe";
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, probe, 0, nullptr, 0, KEY_WRITE,
                                           nullptr, &key, nullptr));
  RegCloseKey(key);
  HKEY seen = nullptr;
  EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Wow6432Node\\KvxPlatformProbe",
                                         0, KEY_READ | KEY_WOW64_64KEY, &seen));
  if (seen != nullptr) RegCloseKey(seen);
  HKEY native = nullptr;
  EXPECT_NE(ERROR_SUCCESS,
            RegOpenKeyExA(HKEY_LOCAL_MACHINE, probe, 0, KEY_READ | KEY_WOW64_64KEY, &native));
  if (native != nullptr) RegCloseKey(native);
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, probe);
}

}  // namespace
