// The entry function's start-up and tear-down in this process, with an
// answer of the system switched where Wine cannot give it.
#include <gtest/gtest.h>
#include <ole2.h>
#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>

#include "app/entry.h"
#include "support/exit_codes.h"
#include "common/import_hook.h"
#include "common/wine_helpers.h"
#include "lang/local_strings.h"
#include "resources/resource_ids.h"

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
    const HINSTANCE savedResource = g_resourceModule;
    const HINSTANCE savedInstance = g_programInstance;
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
    g_resourceModule = savedResource;
    g_programInstance = savedInstance;
  }
}

std::string g_modulePath;
std::string g_boxes;

DWORD WINAPI LongModulePath(HMODULE, LPSTR path, DWORD size) {
  if (g_modulePath.size() >= size) return 0;
  lstrcpyA(path, g_modulePath.c_str());
  return static_cast<DWORD>(g_modulePath.size());
}

int WINAPI RecordBox(HWND, LPCSTR text, LPCSTR, UINT) {
  g_boxes += std::string(text) + "|";
  return IDOK;
}

// Both jobs in every mode, where they must refuse their place: the exit code
// of /quiet alone, or a message and the 0 of the modes that show one.
struct Refusal {
  const char* arguments;
  int exitCode;
  bool message;
};
const Refusal kRefusals[] = {
    {"/quiet", exit_code::kUnusablePlace, false},
    {"/setup /quiet", exit_code::kUnusablePlace, false},
    {"/s", 0, true},
    {"/setup /s", 0, true},
};

// A program path past the limit of the system's file functions, which Wine
// cannot start a program from: both jobs refuse before they do anything,
// with the message, or under /quiet with the exit code alone.
TEST(Entry, ProgramPathPastTheSystemLimitIsRefused) {
  const std::string folder = "C:\\kvxtest\\" + std::string(240, 'd');
  g_modulePath = folder + "\\uninstall.exe";
  ASSERT_EQ(265u, g_modulePath.size());
  const HINSTANCE savedResource = g_resourceModule;
  const HINSTANCE savedInstance = g_programInstance;
  const ImportHook path("GetModuleFileNameA", reinterpret_cast<void*>(LongModulePath));
  const ImportHook box("MessageBoxA", reinterpret_cast<void*>(RecordBox));
  ASSERT_TRUE(path.Ready());
  ASSERT_TRUE(box.Ready());
  for (const Refusal& c : kRefusals) {
    SCOPED_TRACE(c.arguments);
    g_boxes.clear();
    EXPECT_EQ(c.exitCode, ProgramMain(GetModuleHandleA(nullptr), c.arguments));
    if (c.message) {
      // One box naming the folder, and no question before it.
      EXPECT_EQ(1, std::count(g_boxes.begin(), g_boxes.end(), '|')) << g_boxes;
      EXPECT_NE(std::string::npos, g_boxes.find(folder)) << g_boxes;
    } else {
      EXPECT_EQ("", g_boxes);
    }
  }
  g_resourceModule = savedResource;
  g_programInstance = savedInstance;
}

BOOL WINAPI RefuseFolder(LPCSTR) {
  SetLastError(ERROR_ACCESS_DENIED);
  return FALSE;
}

// A folder the uninstall cannot enter (no rights, a volume gone; Wine lets a
// program's own folder always be entered) is refused with a message of its
// own, in the language module's words, not with the one for a drive root or
// a path too long; /quiet gives the exit code alone. Nothing is done.
TEST(Entry, AFolderThatCannotBeEnteredIsNamedAsSuch) {
  testing_support::ScratchFolder folder("entry-not-entered");
  const std::string build = testing_support::ProgramUnderTest();
  const std::string module = build.substr(0, build.rfind('\\') + 1) + "kvxlng.dll";
  ASSERT_TRUE(CopyFileA(module.c_str(), (folder / "kvxlng.dll").c_str(), FALSE));
  testing_support::WriteFileBytes(folder / "Uninstall.lst", "Uninstall.lst\r\n");
  g_modulePath = folder / "uninstall.exe";
  std::string expected = testing_support::ModuleString(module, IDS_FOLDER_NOT_ENTERED);
  ASSERT_NE(std::string::npos, expected.find("%s"));
  expected.replace(expected.find("%s"), 2, folder.Path());
  const HINSTANCE savedResource = g_resourceModule;
  const HINSTANCE savedInstance = g_programInstance;
  const ImportHook path("GetModuleFileNameA", reinterpret_cast<void*>(LongModulePath));
  const ImportHook enter("SetCurrentDirectoryA", reinterpret_cast<void*>(RefuseFolder));
  const ImportHook box("MessageBoxA", reinterpret_cast<void*>(RecordBox));
  ASSERT_TRUE(path.Ready() && enter.Ready() && box.Ready());
  struct Case {
    const char* arguments;
    int exitCode;
    const char* boxes;  // the boxes' texts, each followed by |
  } const cases[] = {
      {"/quiet", exit_code::kUnusablePlace, ""},
      {"/s", 0, "|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    g_boxes.clear();
    EXPECT_EQ(c.exitCode, ProgramMain(GetModuleHandleA(nullptr), c.arguments));
    EXPECT_EQ(c.boxes[0] == '\0' ? "" : expected + c.boxes, g_boxes);
  }
  g_resourceModule = savedResource;
  g_programInstance = savedInstance;
  EXPECT_TRUE(testing_support::Exists(folder / "Uninstall.lst")) << "the job ran";
}

// A folder whose name the code page cannot spell and which has no short
// name (the volume keeps none; Wine always makes one, so the system's
// answers are switched): both jobs refuse before they do anything, with a
// message of their own naming the folder as the system spells it, or under
// /quiet with the exit code alone.
DWORD WINAPI UnspelledModulePath(HMODULE, LPSTR path, DWORD size) {
  const char spelled[] = "C:\\kvxtest\\Kelvox ??\\uninstall.exe";
  if (sizeof(spelled) > size) return 0;
  lstrcpyA(path, spelled);
  return sizeof(spelled) - 1;
}

DWORD WINAPI UnspelledModulePathW(HMODULE, LPWSTR path, DWORD size) {
  const wchar_t wide[] = L"C:\\kvxtest\\Kelvox \u0E01\u0E02\\uninstall.exe";
  if (sizeof(wide) / sizeof(wchar_t) > size) return 0;
  lstrcpyW(path, wide);
  return sizeof(wide) / sizeof(wchar_t) - 1;
}

DWORD WINAPI NoShortName(LPCWSTR, LPWSTR, DWORD) {
  SetLastError(ERROR_INVALID_PARAMETER);
  return 0;
}

TEST(Entry, AFolderTheCodePageCannotSpellWithoutAShortNameIsRefusedAsSuch) {
  const HINSTANCE savedResource = g_resourceModule;
  const HINSTANCE savedInstance = g_programInstance;
  // The program's own strings: this process is taken for the program.
  const std::string program = testing_support::ProgramUnderTest();
  const HMODULE strings = LoadLibraryExA(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(nullptr, strings);
  std::string expected = testing_support::ModuleString(program, IDS_UNSPELLABLE_PLACE);
  ASSERT_NE(std::string::npos, expected.find("%s"));
  expected.replace(expected.find("%s"), 2, "C:\\kvxtest\\Kelvox ??");
  {
    const ImportHook path("GetModuleFileNameA", reinterpret_cast<void*>(UnspelledModulePath));
    const ImportHook wide("GetModuleFileNameW", reinterpret_cast<void*>(UnspelledModulePathW));
    const ImportHook shortName("GetShortPathNameW", reinterpret_cast<void*>(NoShortName));
    const ImportHook box("MessageBoxA", reinterpret_cast<void*>(RecordBox));
    ASSERT_TRUE(path.Ready() && wide.Ready() && shortName.Ready() && box.Ready());
    for (const Refusal& c : kRefusals) {
      SCOPED_TRACE(c.arguments);
      g_boxes.clear();
      EXPECT_EQ(c.exitCode, ProgramMain(reinterpret_cast<HINSTANCE>(strings), c.arguments));
      EXPECT_EQ(c.message ? expected + "|" : "", g_boxes);
    }
  }
  FreeLibrary(strings);
  g_resourceModule = savedResource;
  g_programInstance = savedInstance;
}

}  // namespace
