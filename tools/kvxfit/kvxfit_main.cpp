// kvxfit: checks that the setup job's three dialogs hold their texts at this
// system's DPI (tools/kvxfit/dialog_fit_win.h says what is checked).
// The dialogs run in this process through the program's own dialog code, with
// their templates taken from the module named on the command line (the
// shipped uninstall.exe for the Chinese dialogs, kvxlng.dll for the English
// ones), driven by the test dialog driver and cancelled, so nothing is applied.
// Its manifest is the program's, so it gets the program's DPI awareness.
//
//   kvxfit.exe [gtest flags] MODULE [DPI]
//
// DPI, when given, is the LogPixels the caller set: the run fails when the
// system reports another, so a setting that did not take cannot pass as
// checked. scripts/screenshots runs it at every DPI it takes pictures at,
// scripts/check-language-fit at the DPIs a translator names; both run the
// checker's own tests (kvxfit_tests) there first.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/dialog_driver_win.h"
#include "common/wine_helpers.h"
#include "lang/local_strings.h"
#include "resources/resource_ids.h"
#include "setup/setup_dialogs.h"
#include "tools/kvxfit/dialog_fit_win.h"

namespace {

using dialog_fit::CheckDialog;
using dialog_fit::CheckPlace;
using dialog_fit::CheckText;
using dialog_fit::ControlCheck;
using dialog_fit::Listing;
using dialog_fit::SystemDpi;
using testing_support::Command;
using testing_support::DialogDriver;
using testing_support::DialogScript;
using testing_support::Inspect;

std::string g_modulePath;
int g_expectedDpi = 0;

class ProgramDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(g_modulePath.empty()) << "no module named on the command line";
    module_ = LoadLibraryExA(g_modulePath.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module_, nullptr) << g_modulePath << ": cannot be loaded, error " << GetLastError();
    ASSERT_NE(LoadLibraryA("riched32.dll"), nullptr);
    saved_ = g_resourceModule;
    g_resourceModule = module_;
    // The thanks line's bold font, as the program's entry makes it.
    boldFont_ = CreateThanksFont();
  }
  void TearDown() override {
    g_resourceModule = saved_;
    if (boldFont_ != nullptr) DeleteObject(boldFont_);
    if (module_ != nullptr) FreeLibrary(module_);
  }

  // Runs `run` with `scripts` driving its dialogs, every step of them.
  template <typename Run>
  void Drive(std::vector<DialogScript> scripts, int steps, Run run) {
    DialogDriver driver(std::move(scripts), 20000);
    ASSERT_TRUE(driver.Ready());
    run();
    EXPECT_FALSE(driver.TimedOut());
    EXPECT_EQ(driver.StepsRun(), steps);
  }

  // An Inspect step that runs `check` over the dialog it runs in and
  // reports the dialog's size and place.
  testing_support::DialogStep Check(const char* name, ControlCheck check) {
    return Inspect([this, name, check](HWND dialog) {
      checked_.push_back(name);
      RECT window;
      GetWindowRect(dialog, &window);
      RECT work;
      SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
      std::printf("%s: %ldx%ld at (%ld,%ld) on a work area of %ldx%ld\n", name,
                  window.right - window.left, window.bottom - window.top, window.left, window.top,
                  work.right - work.left, work.bottom - work.top);
      EXPECT_EQ(Listing(CheckDialog(dialog, check)), "") << name << " at " << SystemDpi()
                                                         << " DPI";
    });
  }

  // SETUPDLG, CONTEXTITEMS opened from it, both cancelled; then DONEDLG;
  // `check` run over each.
  void CheckEveryDialog(ControlCheck check) {
    const InstallationPlace place = testing_support::OwnPlace();
    const SetupEnvironment environment = {false, nullptr, boldFont_, &place, groupFolder_};
    Drive({{Check("SETUPDLG", check), testing_support::ClickOpening(IDC_CONTEXT_ITEMS),
            Command(IDCANCEL)},
           {Check("CONTEXTITEMS", check), Command(IDCANCEL)}},
          5, [&] { EXPECT_EQ(RunSetupDialog(environment), 0); });
    Drive({{Check("DONEDLG", check), Command(IDOK)}}, 2,
          [&] { EXPECT_EQ(RunDoneDialog(environment), 1); });
    EXPECT_EQ(checked_, (std::vector<std::string>{"SETUPDLG", "CONTEXTITEMS", "DONEDLG"}));
  }

  HMODULE module_ = nullptr;
  HINSTANCE saved_ = nullptr;
  HFONT boldFont_ = nullptr;
  char groupFolder_[MAX_PATH] = "";
  std::vector<std::string> checked_;
};

TEST_F(ProgramDialogs, EveryTextFits) { CheckEveryDialog(CheckText); }

TEST_F(ProgramDialogs, EveryControlLiesInsideADialogOnTheScreen) {
  CheckEveryDialog(CheckPlace);
}

TEST(SystemDpi, IsTheOneSet) {
  if (g_expectedDpi == 0) GTEST_SKIP() << "no DPI named on the command line";
  EXPECT_EQ(SystemDpi(), g_expectedDpi);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc >= 2) g_modulePath = argv[1];
  if (argc >= 3) g_expectedDpi = std::atoi(argv[2]);
  std::printf("system DPI %d, code page %u\n", SystemDpi(), GetACP());
  return RUN_ALL_TESTS();
}
