// Drives the program's modal dialogs in this process as a user would: each
// dialog, once it is active, gets the steps of its script one at a time, by
// posted messages, so that every step goes through the dialog's own message
// loop. Also a stand-in for the help viewer that records what it is asked.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace testing_support {

// One thing done in a dialog. The next step runs only after the messages this
// one posted have been handled; after a step that opens a dialog, only once
// that dialog has closed; after keyboard input, only once the input is gone
// from the queue.
struct DialogStep {
  std::function<void(HWND dialog)> action;
  bool opensDialog = false;
  bool sendsInput = false;
};
using DialogScript = std::vector<DialogStep>;

// A click on a button or check box (BM_CLICK to the control).
DialogStep Click(int id);
// A click on a button that opens another dialog.
DialogStep ClickOpening(int id);
// WM_COMMAND `id` posted to the dialog (IDOK, IDCANCEL).
DialogStep Command(int id);
// The close box: WM_SYSCOMMAND SC_CLOSE.
DialogStep CloseBox();
// A key pressed and released in the control that has the focus (the dialog
// when none of its controls has it), posted as WM_KEYDOWN and WM_KEYUP.
DialogStep PressKey(WPARAM virtualKey);
// A key typed on the keyboard (SendInput) into the dialog, which is brought
// to the foreground first. Wine turns F1 into WM_HELP only for a key that
// comes through the input queue, never for a posted WM_KEYDOWN.
DialogStep TypeKey(WORD virtualKey);
// Runs `look` between the steps around it, to read what the dialog shows.
DialogStep Inspect(std::function<void(HWND dialog)> look);

// While it lives, scripts[i] drives the i-th dialog (window class #32770) of
// this thread to become active; dialogs beyond the scripts get no steps. A
// dialog still open after `watchdogMs` is ended with kWatchdogResult, every
// dialog it owns first, so that a test never hangs. One driver at a time.
class DialogDriver {
 public:
  static constexpr INT_PTR kWatchdogResult = 0x7E57;

  explicit DialogDriver(std::vector<DialogScript> scripts, DWORD watchdogMs = 20000);
  ~DialogDriver();
  DialogDriver(const DialogDriver&) = delete;
  DialogDriver& operator=(const DialogDriver&) = delete;

  bool Ready() const { return hook_ != nullptr && window_ != nullptr; }
  // The titles of the dialogs that became active, in that order, as they were
  // at that moment.
  const std::vector<std::string>& Titles() const { return titles_; }
  bool TimedOut() const { return timedOut_; }
  // Steps run, over all dialogs.
  int StepsRun() const { return stepsRun_; }
  // The titles of the driven dialogs that received WM_HELP, once a message.
  const std::vector<std::string>& HelpReceivers() const { return helpReceivers_; }

 private:
  struct Frame {
    HWND dialog;
    size_t script;  // index into scripts_, or scripts_.size() for none
    size_t next;
    bool waiting;
  };
  static LRESULT CALLBACK CbtHook(int code, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK SentHook(int code, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK DriverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void Activated(HWND dialog);
  void Destroyed(HWND window);
  void RunNextStep(HWND dialog);
  void EndEverything();
  void PostNext(HWND dialog) const;
  void InputPoll();

  std::vector<DialogScript> scripts_;
  std::vector<Frame> frames_;  // the open driven dialogs, owners first
  std::vector<std::string> titles_;
  std::vector<std::string> helpReceivers_;
  HHOOK hook_ = nullptr;
  HHOOK sentHook_ = nullptr;
  HWND window_ = nullptr;
  HWND inputDialog_ = nullptr;  // waits for its typed input to be handled
  bool timedOut_ = false;
  int stepsRun_ = 0;
};

// One request the help viewer received.
struct HelpCall {
  UINT command;
  LONG data;
  std::string file;
};

// A hidden top-level window of class MS_WINHELP in this process: WinHelpA
// finds it instead of starting the viewer, and hands it every request as
// WM_COPYDATA. Records them; gone at the end.
class HelpViewerStandIn {
 public:
  HelpViewerStandIn();
  ~HelpViewerStandIn();
  HelpViewerStandIn(const HelpViewerStandIn&) = delete;
  HelpViewerStandIn& operator=(const HelpViewerStandIn&) = delete;

  bool Ready() const { return window_ != nullptr; }
  const std::vector<HelpCall>& Calls() const { return calls_; }
  void Clear() { calls_.clear(); }
  // Requests that did not have the viewer's layout.
  int Malformed() const { return malformed_; }

 private:
  static LRESULT CALLBACK ViewerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  HWND window_ = nullptr;
  std::vector<HelpCall> calls_;
  int malformed_ = 0;
};

}  // namespace testing_support
