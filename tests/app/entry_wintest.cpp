// The entry function's start-up and tear-down in this process, with an
// answer of the system switched where Wine cannot give it.
#include <gtest/gtest.h>
#include <ole2.h>
#include <windows.h>

#include <memory>

#include "app/entry.h"
#include "common/import_hook.h"
#include "lang/local_strings.h"

using testing_support::ImportHook;

namespace {

int g_uninitialised = 0;
void(WINAPI* g_realUninitialize)() = nullptr;

HRESULT WINAPI FailOleInitialize(LPVOID) { return E_OUTOFMEMORY; }

void WINAPI CountOleUninitialize() {
  ++g_uninitialised;
  g_realUninitialize();
}

// OLE is torn down exactly when it was set up: an unpaired OleUninitialize
// would tear down what somebody else on the thread set up.
TEST(Entry, OleIsUninitialisedOnlyAfterItWasInitialised) {
  for (const bool fails : {true, false}) {
    SCOPED_TRACE(fails ? "OleInitialize fails" : "OleInitialize succeeds");
    const HINSTANCE savedResource = ResourceModule;
    const HINSTANCE savedInstance = ProgramInstance;
    g_uninitialised = 0;
    {
      const ImportHook uninitialize("OleUninitialize",
                                    reinterpret_cast<void*>(CountOleUninitialize));
      ASSERT_TRUE(uninitialize.Ready());
      g_realUninitialize = reinterpret_cast<void(WINAPI*)()>(uninitialize.Original());
      std::unique_ptr<ImportHook> initialize;
      if (fails) {
        initialize = std::make_unique<ImportHook>("OleInitialize",
                                                  reinterpret_cast<void*>(FailOleInitialize));
        ASSERT_TRUE(initialize->Ready());
      }
      // An unrecognised switch: start-up and tear-down, no job.
      EXPECT_EQ(0, ProgramMain(GetModuleHandleA(nullptr), "/sx"));
    }
    EXPECT_EQ(fails ? 0 : 1, g_uninitialised);
    ResourceModule = savedResource;
    ProgramInstance = savedInstance;
  }
}

}  // namespace
