/*
 * Runs the modal dialogs of the current thread from scripts. A WH_CBT hook notices each newly
 * activated #32770 dialog, marks it with a window property and pushes a Frame for it. Steps then
 * arrive one at a time as kNextStep messages posted to a hidden message-only window. A step waits
 * while a dialog it opened is still up or while its typed input is still queued, and a watchdog
 * timer ends every open frame. The hooks and window procedures reach their objects only through
 * g_driver and g_viewer, so only the first live instance of each class does anything.
 */
#include "common/dialog_driver_win.h"

#include <windows.h>

#include <cstddef>
#include <utility>

namespace testing_support {

namespace {

const char kDriverClass[] = "KvxDialogDriver";
const char kDrivenProperty[] = "KvxDialogDriven";
// Taken from the WM_APP range so it cannot collide with system or control messages.
const UINT kNextStep = WM_APP + 0x4B1;
const UINT_PTR kWatchdogTimer = 1;
const UINT_PTR kInputTimer = 2;
// The help viewer's WM_COPYDATA tag and the head of its request.
const ULONG_PTR kHelpTag = 0xA1DE505;
#pragma pack(push, 1)
// Packed to byte alignment so each field sits at the request's own byte offset; ofsFilename is
// read as an offset from the start of the request.
struct HelpRequestHead {
  WORD size;
  WORD command;
  LONG data;
  LONG reserved;
  WORD ofsFilename;
  WORD ofsData;
};
#pragma pack(pop)

// Static hook and window procedures have no object, so they find the driver here; it is set only
// once the driver window exists.
DialogDriver* g_driver = nullptr;

bool IsDialogClass(HWND window) {
  char name[64] = "";
  // GetClassNameA truncates long names to the buffer, which is always long enough to hold
  // "#32770".
  GetClassNameA(window, name, sizeof(name));
  return lstrcmpA(name, "#32770") == 0;
}

// The control of `dialog` that has the focus, or the dialog itself.
HWND FocusIn(HWND dialog) {
  HWND focus = GetFocus();
  return focus != nullptr && IsChild(dialog, focus) ? focus : dialog;
}

LPARAM KeyData(WPARAM virtualKey, bool up) {
  const UINT scan = MapVirtualKeyA(static_cast<UINT>(virtualKey), 0);
  // The lParam carries a repeat count of 1 in the low word and the scan code in bits 16–23; a
  // key-up also sets bit 30 (previous state down) and bit 31 (released).
  LPARAM data = 1 | (static_cast<LPARAM>(scan & 0xFF) << 16);
  if (up) data |= (1 << 30) | (static_cast<LPARAM>(1) << 31);
  return data;
}

}  // namespace

DialogStep Click(int id) {
  return {[id](HWND dialog) { PostMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }, false};
}

DialogStep ClickOpening(int id) {
  DialogStep step = Click(id);
  step.opensDialog = true;
  return step;
}

DialogStep Command(int id) {
  return {[id](HWND dialog) { PostMessageA(dialog, WM_COMMAND, static_cast<WPARAM>(id), 0); },
          false};
}

DialogStep CloseBox() {
  return {[](HWND dialog) { PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); }, false};
}

DialogStep PressKey(WPARAM virtualKey) {
  return {[virtualKey](HWND dialog) {
            const HWND target = FocusIn(dialog);
            PostMessageA(target, WM_KEYDOWN, virtualKey, KeyData(virtualKey, false));
            PostMessageA(target, WM_KEYUP, virtualKey, KeyData(virtualKey, true));
          },
          false};
}

DialogStep TypeKey(WORD virtualKey) {
  DialogStep step;
  step.action = [virtualKey](HWND dialog) {
    // SendInput goes to the foreground window, so the dialog is raised first; input[1] is the same
    // key with only the key-up flag added.
    SetForegroundWindow(dialog);
    INPUT input[2];
    ZeroMemory(input, sizeof(input));
    input[0].type = INPUT_KEYBOARD;
    input[0].ki.wVk = virtualKey;
    input[1] = input[0];
    input[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, input, sizeof(INPUT));
  };
  step.sendsInput = true;
  return step;
}

DialogStep Inspect(std::function<void(HWND dialog)> look) { return {std::move(look), false}; }

DialogDriver::DialogDriver(std::vector<DialogScript> scripts, DWORD watchdogMs)
    : scripts_(std::move(scripts)) {
  // The scripts are moved in anyway, but hook_ and window_ stay null, so Ready() reports false.
  if (g_driver != nullptr) return;  // one at a time: this one stays not ready
  WNDCLASSA windowClass;
  ZeroMemory(&windowClass, sizeof(windowClass));
  windowClass.lpfnWndProc = DriverProc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = kDriverClass;
  RegisterClassA(&windowClass);  // fails harmlessly when already registered
  // HWND_MESSAGE makes a message-only window: it is never shown, but it still gets posted messages
  // and timers.
  window_ = CreateWindowExA(0, kDriverClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            GetModuleHandleA(nullptr), nullptr);
  if (window_ == nullptr) return;
  // Set before the hooks are installed, so their very first call already finds the driver.
  g_driver = this;
  hook_ = SetWindowsHookExA(WH_CBT, CbtHook, nullptr, GetCurrentThreadId());
  sentHook_ = SetWindowsHookExA(WH_CALLWNDPROC, SentHook, nullptr, GetCurrentThreadId());
  // The watchdog counts from construction, not from the first dialog.
  SetTimer(window_, kWatchdogTimer, watchdogMs, nullptr);
}

DialogDriver::~DialogDriver() {
  if (hook_ != nullptr) UnhookWindowsHookEx(hook_);
  if (sentHook_ != nullptr) UnhookWindowsHookEx(sentHook_);
  if (window_ != nullptr) {
    KillTimer(window_, kWatchdogTimer);
    KillTimer(window_, kInputTimer);
    DestroyWindow(window_);
  }
  if (g_driver == this) g_driver = nullptr;
  // Steps posted to dialogs that ended before handling them must not reach
  // the next test's dialogs.
  MSG message;
  // This also throws away any other message still pending for this thread.
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
  }
}

LRESULT CALLBACK DialogDriver::CbtHook(int code, WPARAM wParam, LPARAM lParam) {
  if (g_driver != nullptr) {
    if (code == HCBT_ACTIVATE) g_driver->Activated(reinterpret_cast<HWND>(wParam));
    if (code == HCBT_DESTROYWND) g_driver->Destroyed(reinterpret_cast<HWND>(wParam));
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK DialogDriver::SentHook(int code, WPARAM wParam, LPARAM lParam) {
  const CWPSTRUCT* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
  if (code == HC_ACTION && g_driver != nullptr && sent->message == WM_HELP) {
    for (const Frame& frame : g_driver->frames_) {
      if (frame.dialog != sent->hwnd) continue;
      char title[1024] = "";
      GetWindowTextA(sent->hwnd, title, sizeof(title));
      g_driver->helpReceivers_.push_back(title);
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

void DialogDriver::Activated(HWND dialog) {
  // A dialog is activated again when a dialog it owns closes: its script has
  // begun already.
  if (!IsDialogClass(dialog) || GetPropA(dialog, kDrivenProperty) != nullptr) return;
  SetPropA(dialog, kDrivenProperty, reinterpret_cast<HANDLE>(1));
  char title[1024] = "";
  GetWindowTextA(dialog, title, sizeof(title));
  titles_.push_back(title);
  // The n-th activated dialog takes scripts_[n-1]. With two scripts, the third dialog gives index
  // 2, which equals scripts_.size() and so means no script; RunNextStep then stops at its bounds
  // check.
  const size_t script = titles_.size() - 1 < scripts_.size() ? titles_.size() - 1 : scripts_.size();
  frames_.push_back(Frame{dialog, script, 0, false});
  // HCBT_ACTIVATE fires before activation completes, so the first step is posted rather than run
  // here and reaches the dialog through its own loop.
  PostNext(dialog);
}

void DialogDriver::Destroyed(HWND window) {
  for (size_t i = 0; i < frames_.size(); ++i) {
    if (frames_[i].dialog != window) continue;
    RemovePropA(window, kDrivenProperty);
    frames_.erase(frames_.begin() + static_cast<std::ptrdiff_t>(i));
    // If the new top frame was waiting, it had opened the dialog just ended, so its script
    // resumes.
    if (!frames_.empty() && frames_.back().waiting) {
      frames_.back().waiting = false;
      PostNext(frames_.back().dialog);
    }
    return;
  }
}

void DialogDriver::PostNext(HWND dialog) const {
  PostMessageA(window_, kNextStep, reinterpret_cast<WPARAM>(dialog), 0);
}

void DialogDriver::RunNextStep(HWND dialog) {
  // Only the dialog on top takes steps; one left from an ended dialog is dropped.
  if (frames_.empty() || frames_.back().dialog != dialog || frames_.back().waiting) return;
  Frame& frame = frames_.back();
  // With no script, or once every step has run, nothing more is posted; the dialog stays open
  // until its own steps or the watchdog close it.
  if (frame.script >= scripts_.size() || frame.next >= scripts_[frame.script].size()) return;
  const DialogStep step = scripts_[frame.script][frame.next++];
  const bool more = frame.next < scripts_[frame.script].size();
  if (step.opensDialog) frame.waiting = true;
  ++stepsRun_;
  step.action(dialog);
  // Example: in a three-step script, nothing is posted after the third step. After a step that
  // opens a dialog, Destroyed posts the next one.
  if (step.opensDialog || !more) return;
  if (step.sendsInput) {
    // A timer comes only when no posted message and no input is waiting, so
    // its tick follows the typed keys and what they posted.
    inputDialog_ = dialog;
    SetTimer(window_, kInputTimer, 20, nullptr);
    return;
  }
  PostNext(dialog);
}

void DialogDriver::InputPoll() {
  // The high word lists message kinds still in the queue; while any input or posted message
  // remains, the 20 ms timer keeps polling.
  if (HIWORD(GetQueueStatus(QS_INPUT | QS_POSTMESSAGE)) != 0) return;
  KillTimer(window_, kInputTimer);
  const HWND dialog = inputDialog_;
  inputDialog_ = nullptr;
  if (dialog != nullptr) PostNext(dialog);
}

void DialogDriver::EndEverything() {
  timedOut_ = true;
  // Goes from the last frame back to the first so owned dialogs end before their owners. Clearing
  // waiting stops Destroyed from resuming any script. EndDialog only ends a dialog's modal loop.
  for (size_t i = frames_.size(); i > 0; --i) {
    frames_[i - 1].waiting = false;
    EndDialog(frames_[i - 1].dialog, kWatchdogResult);
  }
}

LRESULT CALLBACK DialogDriver::DriverProc(HWND window, UINT message, WPARAM wParam,
                                          LPARAM lParam) {
  if (g_driver != nullptr && g_driver->window_ == window) {
    if (message == kNextStep) {
      g_driver->RunNextStep(reinterpret_cast<HWND>(wParam));
      return 0;
    }
    if (message == WM_TIMER && wParam == kWatchdogTimer) {
      // Killed here so the watchdog fires only once.
      KillTimer(window, kWatchdogTimer);
      g_driver->EndEverything();
      return 0;
    }
    if (message == WM_TIMER && wParam == kInputTimer) {
      g_driver->InputPoll();
      return 0;
    }
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

namespace {
const char kViewerClass[] = "MS_WINHELP";
HelpViewerStandIn* g_viewer = nullptr;
}  // namespace

HelpViewerStandIn::HelpViewerStandIn() {
  if (g_viewer != nullptr || FindWindowA(kViewerClass, nullptr) != nullptr) return;
  WNDCLASSA windowClass;
  ZeroMemory(&windowClass, sizeof(windowClass));
  windowClass.lpfnWndProc = ViewerProc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = kViewerClass;
  RegisterClassA(&windowClass);
  g_viewer = this;
  // Top-level and hidden: FindWindowA sees it, the user does not.
  window_ = CreateWindowExA(0, kViewerClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                            GetModuleHandleA(nullptr), nullptr);
  if (window_ == nullptr) g_viewer = nullptr;
}

HelpViewerStandIn::~HelpViewerStandIn() {
  if (window_ == nullptr) return;
  DestroyWindow(window_);
  UnregisterClassA(kViewerClass, GetModuleHandleA(nullptr));
  g_viewer = nullptr;
}

LRESULT CALLBACK HelpViewerStandIn::ViewerProc(HWND window, UINT message, WPARAM wParam,
                                               LPARAM lParam) {
  if (message == WM_COPYDATA && g_viewer != nullptr) {
    const COPYDATASTRUCT* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    const HelpRequestHead* head =
        copy != nullptr ? static_cast<const HelpRequestHead*>(copy->lpData) : nullptr;
    // Example: the head is 16 bytes, so a 20-byte request may put its name at offset 16 but not at
    // offset 20. A rejected request is only counted, and it is still answered TRUE.
    if (head == nullptr || copy->dwData != kHelpTag || copy->cbData < sizeof(HelpRequestHead) ||
        head->ofsFilename >= copy->cbData) {
      ++g_viewer->malformed_;
      return TRUE;
    }
    const char* bytes = static_cast<const char*>(copy->lpData);
    HelpCall call;
    call.command = head->command;
    call.data = head->data;
    // An offset of 0 is taken to mean that the request names no file.
    if (head->ofsFilename != 0) {
      // The name ends at its terminator or at the end of the request.
      const char* name = bytes + head->ofsFilename;
      const char* end = bytes + copy->cbData;
      const char* stop = name;
      while (stop < end && *stop != '\0') ++stop;
      call.file.assign(name, stop);
    }
    g_viewer->calls_.push_back(call);
    return TRUE;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace testing_support
