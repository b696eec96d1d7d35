// Context help of the setup dialogs: F1 (typed on the keyboard) and the Help
// buttons reach the help viewer, here a stand-in window of the viewer's class
// that records each request WinHelpA hands it.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "setup/setup_test_support.h"

using namespace setup_testing;

namespace {

const char kSetupTitle[] = "Kelvox setup";
const char kItemsTitle[] = "Context menu items";

std::string Describe(const std::vector<HelpCall>& calls) {
  std::string text;
  for (const HelpCall& call : calls) {
    if (!text.empty()) text += ", ";
    text += std::to_string(call.command) + " " + std::to_string(call.data) + " " + call.file;
  }
  return text;
}

class DialogHelp : public DialogTest {};

TEST_F(DialogHelp, EachDialogOpensItsOwnTopicOnce) {
  struct Case {
    const char* name;
    SetupDialogKind kind;
    std::vector<DialogScript> scripts;
    INT_PTR result;
    // Requests as "command data file"; HELP_CONTEXT is 1, HELP_FINDER 11.
    const char* calls;
    // The dialogs that received WM_HELP.
    std::vector<std::string> helpReceivers;
  };
  const Case cases[] = {
      {"SETUPDLG Help button", SetupDialogKind::Setup,
       {{Click(IDHELP), Command(IDCANCEL)}}, 0, "1 4288 kelvox.hlp", {}},
      {"SETUPDLG F1", SetupDialogKind::Setup,
       {{TypeKey(VK_F1), Command(IDCANCEL)}}, 0, "1 4288 kelvox.hlp", {kSetupTitle}},
      {"CONTEXTITEMS Help button", SetupDialogKind::Setup,
       {{ClickOpening(IDC_CONTEXT_ITEMS), Command(IDCANCEL)}, {Click(IDHELP), Click(IDCANCEL)}},
       0, "1 4976 kelvox.hlp", {}},
      {"CONTEXTITEMS F1", SetupDialogKind::Setup,
       {{ClickOpening(IDC_CONTEXT_ITEMS), Command(IDCANCEL)}, {TypeKey(VK_F1), Click(IDCANCEL)}},
       0, "1 4976 kelvox.hlp", {kItemsTitle}},
      {"DONEDLG F1", SetupDialogKind::Done, {{TypeKey(VK_F1), Click(IDOK)}}, 1, "",
       {kSetupTitle}},
      {"DONEDLG Read the help", SetupDialogKind::Done,
       {{Click(IDC_DONE_READ_HELP), Click(IDOK)}}, 1, "11 0 kelvox.hlp", {}},
  };
  const std::string system = system_.Export();
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    help_.Clear();
    const DialogRun run = RunDialog(row.kind, row.scripts);
    ASSERT_TRUE(run.driven);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(row.result, run.result);
    EXPECT_EQ(row.calls, Describe(help_.Calls()));
    EXPECT_EQ(0, help_.Malformed());
    // F1 did reach the dialog (so no request is no request), and the items
    // dialog kept it from its owner.
    EXPECT_EQ(row.helpReceivers, run.helpReceivers);
  }
  EXPECT_EQ(0u, UserRootCounts().subkeys);
  EXPECT_EQ(system, system_.Export());
}

}  // namespace
