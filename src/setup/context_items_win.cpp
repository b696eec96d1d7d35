#include "lang/dialog_hook.h"
#include "lang/local_strings.h"
#include "registry/registry.h"
#include "resources/resource_ids.h"
#include "setup/option_store.h"
#include "setup/setup_dialogs.h"

namespace {

const DWORD kContextItemsHelpTopic = 4976;
const char kMenuItemsKey[] = "Setup\\MenuItems";

struct MenuItem {
  int box;
  const char* value;
  DWORD defaultValue;
};
// Read and written in this order; the shell extension reads them.
const MenuItem kMenuItems[] = {
    {IDC_ITEM_EXTRACT, "ExtrTo", 1},
    {IDC_ITEM_EXTRACT_HERE, "ExtrHere", 1},
    {IDC_ITEM_EXTRACT_TO_FOLDER, "Extr", 1},
    {IDC_ITEM_EXTRACT_EACH, "ExtrSep", 1},
    {IDC_ITEM_OPEN_SFX, "OpenSFX", 1},
    {IDC_ITEM_ADD, "AddTo", 1},
    {IDC_ITEM_ADD_TO_NAME, "AddArc", 1},
    {IDC_ITEM_COMPRESS_TO_NAME_EMAIL, "EmailArc", 1},
    {IDC_ITEM_COMPRESS_EMAIL, "EmailOpt", 1},
    {IDC_ITEM_TEST, "Test", 0},
    {IDC_ITEM_CONVERT, "Convert", 0},
};

}  // namespace

INT_PTR CALLBACK ContextItemsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  CommonDialogHook(dialog, message, wParam, lParam, "CONTEXTITEMS", kContextItemsHelpTopic);
  switch (message) {
    case WM_HELP:
      // The hook opened this dialog's topic; the owner must not open its own.
      return TRUE;
    case WM_INITDIALOG:
      for (const MenuItem& item : kMenuItems) {
        // Another program may have stored any number: all but 0 show as ticked.
        const DWORD stored = ReadOptionValue(kMenuItemsKey, item.value, item.defaultValue);
        // The dialog's own box; OK reads back whatever it shows.
        (void)CheckDlgButton(dialog, item.box, stored != 0 ? BST_CHECKED : BST_UNCHECKED);
      }
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        for (const MenuItem& item : kMenuItems) {
          SetRegDword(kMenuItemsKey, item.value,
                      IsDlgButtonChecked(dialog, item.box) != BST_UNCHECKED ? 1 : 0);
        }
        // Fails only for a window that is no dialog, which this one is.
        (void)EndDialog(dialog, 1);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        (void)EndDialog(dialog, 0);  // as above
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

INT_PTR ShowContextItemsDialog(HWND owner) {
  return DialogBoxParamA(g_resourceModule, "CONTEXTITEMS", owner, ContextItemsDialogProc, 0);
}
