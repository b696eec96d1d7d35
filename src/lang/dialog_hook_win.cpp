/*
 * Carries out the dialog hook: CommonDialogHook sends WM_SETFONT to right-to-left layout,
 * WM_INITDIALOG to LocaliseDialog, and the Help button or F1 to the help file. LocaliseDialog
 * reads the dialog's scale entry through GetDialogScale and measures the frame from the window and
 * client rectangles. It then resizes the dialog and walks its direct children, translating each
 * text and placing it with the scale arithmetic. All translation goes through the shared
 * g_languageResources.
 */
#include "lang/dialog_hook.h"

#include "lang/dialog_scale.h"
#include "lang/language_file.h"
#include "support/config.h"
#include "support/system.h"
#include "support/product.h"

namespace {

const char kHelpFile[] = KVX_HELP_FILE;

void OpenHelpTopic(HWND dialog, DWORD helpContext) {
  if (helpContext != 0) WinHelpA(dialog, kHelpFile, HELP_CONTEXT, helpContext);
}

void TranslateWindowText(HWND window, const char* dialogName) {
  char text[config::kWindowTextSize];
  text[0] = '\0';
  GetWindowTextA(window, text, sizeof(text));
  // An empty text is skipped, because its key is the same as the dialog's scale entry.
  if (text[0] == '\0') return;
  g_languageResources.TranslateText(text, sizeof(text), text, dialogName, TextKind::Dialog);
  SetWindowTextA(window, text);
}

ScaleRect ToScaleRect(const RECT& r) { return ScaleRect{r.left, r.top, r.right, r.bottom}; }

// The list height of a drop-down combo box, 0 for every other control.
int DroppedHeight(HWND child) {
  char className[config::kWindowTextSize];
  className[0] = '\0';
  GetClassNameA(child, className, sizeof(className));
  if (CompareNoCase(className, "COMBOBOX") != 0) return 0;
  // The low two style bits give the combo box type; a simple combo box keeps its list inside its
  // own rectangle, so it has no dropped height.
  if ((GetWindowLongA(child, GWL_STYLE) & 3) == CBS_SIMPLE) return 0;
  RECT dropped = {0, 0, 0, 0};
  SendMessageA(child, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
  // Inclusive height, as ScaledChildPlacement expects: a list from 100 to 199 gives 100.
  return dropped.bottom - dropped.top + 1;
}

}  // namespace

void LanguageResources::ApplyRightToLeft(HWND__* window) const {
  if (!rightToLeft) return;
  SetWindowLongA(window, GWL_EXSTYLE, GetWindowLongA(window, GWL_EXSTYLE) | WS_EX_LAYOUTRTL);
}

bool LanguageResources::GetDialogScale(const char* dialogName, int32_t* widthPercent,
                                       int32_t* heightPercent) const {
  // The empty text in the dialog's context is the key of its scale entry.
  char entry[config::kScaleEntrySize];
  TranslateText(entry, sizeof(entry), "", dialogName, TextKind::Dialog);
  const DialogScale scale = ParseDialogScale(entry);
  *widthPercent = scale.widthPercent;
  *heightPercent = scale.heightPercent;
  // Without an asterisk in the entry, both percentages are 100 and false is returned.
  return scale.scaled;
}

void LanguageResources::LocaliseDialog(HWND__* dialog, const char* dialogName) const {
  DialogScale scale;
  scale.scaled = GetDialogScale(dialogName, &scale.widthPercent, &scale.heightPercent);

  RECT window;
  RECT client;
  GetWindowRect(dialog, &window);
  GetClientRect(dialog, &client);
  // This rectangle is taken before the resize, and SWP_NOMOVE keeps its left and top, so every
  // child is still measured against the dialog's real origin.
  const ScaleRect windowRect = ToScaleRect(window);
  const DialogFrame frame =
      MeasureDialogFrame(windowRect, ToScaleRect(client), GetSystemMetrics(SM_CYDLGFRAME));
  if (scale.scaled) {
    const Placement size = ScaledDialogSize(ToScaleRect(client), frame, scale);
    SetWindowPos(dialog, nullptr, 0, 0, size.width, size.height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOOWNERZORDER);
  }

  // An empty title is left alone: its key is that of the dialog's scale
  // entry, which would otherwise become the title.
  TranslateWindowText(dialog, dialogName);

  const HWND first = GetWindow(dialog, GW_CHILD);
  HWND child = first;
  // The walk stops at the child limit or when the sibling chain comes back round to the first
  // child.
  for (int visited = 0; child != nullptr && visited < config::kDialogChildLimit; ++visited) {
    TranslateWindowText(child, dialogName);
    if (scale.scaled) {
      RECT r;
      GetWindowRect(child, &r);
      const Placement place =
          ScaledChildPlacement(ToScaleRect(r), windowRect, frame, scale, DroppedHeight(child));
      SetWindowPos(child, nullptr, place.x, place.y, place.width, place.height,
                   SWP_NOZORDER | SWP_NOOWNERZORDER);
    }
    child = GetWindow(child, GW_HWNDNEXT);
    if (child == first) break;
  }
}

void CommonDialogHook(HWND dialog, UINT message, WPARAM wParam, LPARAM, const char* dialogName,
                      DWORD helpContext) {
  switch (message) {
    case WM_SETFONT:
      g_languageResources.ApplyRightToLeft(dialog);
      break;
    case WM_INITDIALOG:
      g_languageResources.LocaliseDialog(dialog, dialogName);
      break;
    case WM_COMMAND:
      // The Help button and F1 open the same topic; no message is marked as handled, so the dialog
      // procedure still gets to process it.
      if (LOWORD(wParam) == IDHELP) OpenHelpTopic(dialog, helpContext);
      break;
    case WM_HELP:
      OpenHelpTopic(dialog, helpContext);
      break;
    default:
      break;
  }
}
