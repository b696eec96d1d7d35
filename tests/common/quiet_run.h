// Runs that must show nothing (/quiet): a watch for windows, from before the
// program starts until its script has ended, and the job lock held as a
// running setup or uninstall holds it.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/wine_helpers.h"
#include "support/product.h"

namespace testing_support {

// Every visible top-level window of any process that appears while the
// watch lasts.
class WindowWatch {
 public:
  WindowWatch() {
    before_ = VisibleWindows();
    stop_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    thread_ = CreateThread(nullptr, 0, Poll, this, 0, nullptr);
  }
  ~WindowWatch() { Stop(); }
  WindowWatch(const WindowWatch&) = delete;
  WindowWatch& operator=(const WindowWatch&) = delete;

  bool Ready() const { return thread_ != nullptr; }

  // Stops watching; each new window as "class: title".
  std::vector<std::string> Seen() {
    Stop();
    return seen_;
  }

 private:
  static BOOL CALLBACK AddVisible(HWND window, LPARAM list) {
    if (IsWindowVisible(window)) reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
  }
  static std::vector<HWND> VisibleWindows() {
    std::vector<HWND> windows;
    EnumWindows(AddVisible, reinterpret_cast<LPARAM>(&windows));
    return windows;
  }
  static std::string Describe(HWND window) {
    char className[128] = "";
    char title[256] = "";
    GetClassNameA(window, className, sizeof(className));
    GetWindowTextA(window, title, sizeof(title));
    return std::string(className) + ": " + title;
  }
  static DWORD WINAPI Poll(LPVOID self) {
    WindowWatch& watch = *static_cast<WindowWatch*>(self);
    do {
      for (HWND window : VisibleWindows()) {
        if (std::find(watch.before_.begin(), watch.before_.end(), window) != watch.before_.end())
          continue;
        watch.before_.push_back(window);
        watch.seen_.push_back(Describe(window));
      }
    } while (WaitForSingleObject(watch.stop_, 5) == WAIT_TIMEOUT);
    return 0;
  }
  void Stop() {
    if (thread_ != nullptr) {
      SetEvent(stop_);
      WaitForSingleObject(thread_, INFINITE);
      CloseHandle(thread_);
      thread_ = nullptr;
    }
    if (stop_ != nullptr) {
      CloseHandle(stop_);
      stop_ = nullptr;
    }
  }

  std::vector<HWND> before_;
  std::vector<std::string> seen_;
  HANDLE stop_ = nullptr;
  HANDLE thread_ = nullptr;
};

struct QuietRun {
  int exitCode = -1;
  std::vector<std::string> windows;  // every window seen during the run
};
const std::vector<std::string> kNoWindow;

// Runs `commandLine` from `folder` and waits for its end and then for the
// end of the script it wrote into the temporary folder `temp` (when given),
// watching for windows all the while.
inline QuietRun RunQuietly(const std::string& commandLine, const std::string& folder,
                           const std::string& temp = "") {
  QuietRun result;
  WindowWatch watch;
  EXPECT_TRUE(watch.Ready());
  StartedProcess run(commandLine, folder);
  EXPECT_TRUE(run.Started()) << commandLine;
  if (!run.Started()) return result;
  if (!run.Wait(60000)) {
    ADD_FAILURE() << "held up by a box: " << CloseMessageBox(run.Id(), 1000).text;
  }
  result.exitCode = run.Finish(5000);
  if (!temp.empty())
    EXPECT_TRUE(WaitUntilGone(FindScript(temp), 60000)) << "the script did not end";
  result.windows = watch.Seen();
  return result;
}

// The job lock, held as a running setup or uninstall holds it.
class HeldJobLock {
 public:
  HeldJobLock() : mutex_(CreateMutexA(nullptr, TRUE, KVX_JOB_MUTEX)) {
    held_ = mutex_ != nullptr && GetLastError() != ERROR_ALREADY_EXISTS;
  }
  ~HeldJobLock() {
    if (mutex_ != nullptr) {
      if (held_) ReleaseMutex(mutex_);
      CloseHandle(mutex_);
    }
  }
  HeldJobLock(const HeldJobLock&) = delete;
  HeldJobLock& operator=(const HeldJobLock&) = delete;
  bool Held() const { return held_; }

 private:
  HANDLE mutex_;
  bool held_ = false;
};

}  // namespace testing_support
