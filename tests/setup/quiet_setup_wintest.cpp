// /setup /quiet in this process, where the system can be made to refuse
// what Wine never refuses: a user without rights to the machine's keys.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>

#include "app/entry.h"
#include "support/exit_codes.h"
#include "common/import_hook.h"
#include "lang/local_strings.h"
#include "setup/setup_test_support.h"
#include "support/product.h"

using namespace setup_testing;
using testing_support::ImportHook;

namespace {

LONG(WINAPI* g_realCreateKey)(HKEY, LPCSTR, DWORD, LPSTR, DWORD, REGSAM, const SECURITY_ATTRIBUTES*,
                              PHKEY, LPDWORD) = nullptr;

// The machine's keys refuse a write as they do for a user without rights;
// everything else is written as usual.
LONG WINAPI CreateUserKeysOnly(HKEY root, LPCSTR path, DWORD reserved, LPSTR className,
                               DWORD options, REGSAM access, const SECURITY_ATTRIBUTES* security,
                               PHKEY key, LPDWORD disposition) {
  if (root == HKEY_LOCAL_MACHINE) return ERROR_ACCESS_DENIED;
  return g_realCreateKey(root, path, reserved, className, options, access, security, key,
                         disposition);
}

std::string g_modulePath;

DWORD WINAPI ScratchModulePath(HMODULE, LPSTR path, DWORD size) {
  if (g_modulePath.size() >= size) return 0;
  lstrcpyA(path, g_modulePath.c_str());
  return static_cast<DWORD>(g_modulePath.size());
}

class QuietSetup : public DialogTest {};

TEST_F(QuietSetup, SetupWithoutRightsToRegisterTheUninstallerSaysSo) {
  const HINSTANCE savedResource = g_resourceModule;
  const HINSTANCE savedInstance = g_programInstance;
  // Setup works only beside an installation list: this program is taken to
  // be a scratch folder's uninstall.exe, with a list beside it.
  ScratchFolder folder("quiet-setup-rights");
  WriteFileBytes(folder / "Uninstall.lst", "uninstall.exe\r\nUninstall.lst\r\n");
  g_modulePath = folder / "uninstall.exe";
  const ImportHook modulePath("GetModuleFileNameA", reinterpret_cast<void*>(ScratchModulePath));
  ASSERT_TRUE(modulePath.Ready());
  for (const bool rights : {true, false}) {
    SCOPED_TRACE(rights ? "with rights" : "without rights to the machine's keys");
    std::unique_ptr<ImportHook> hook;
    if (!rights) {
      hook = std::make_unique<ImportHook>("RegCreateKeyExA",
                                          reinterpret_cast<void*>(CreateUserKeysOnly));
      ASSERT_TRUE(hook->Ready());
      g_realCreateKey = reinterpret_cast<decltype(g_realCreateKey)>(hook->Original());
    }
    EXPECT_EQ(rights ? exit_code::kDone : exit_code::kSetupIncomplete,
              ProgramMain(GetModuleHandleA(nullptr), "/setup /quiet"));
    EXPECT_EQ(rights, ReadText(HKEY_LOCAL_MACHINE, KVX_UNINSTALL_KEY, "UninstallString") !=
                          "<missing>");
    hook.reset();
    RawDeleteTree(HKEY_LOCAL_MACHINE, KVX_UNINSTALL_KEY);
  }
  g_resourceModule = savedResource;
  g_programInstance = savedInstance;
}

}  // namespace
