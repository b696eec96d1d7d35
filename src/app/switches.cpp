#include "app/switches.h"

#include "support/text.h"

namespace {

// Compares only as many characters as the word has, so /waiting is /wait.
bool StartsWithWord(const char* text, const char* word) {
  for (; *word; ++text, ++word) {
    if (AsciiLower(*text) != *word) return false;
  }
  return true;
}

const char* FindSwitchStart(const char* p) {
  for (; *p; ++p) {
    if (*p == '/' || *p == '-') return p;
  }
  return nullptr;
}

}  // namespace

SwitchScan ScanSwitches(const char* arguments, SwitchActions& actions) {
  SwitchScan scan;
  bool setup = false;
  // Any switch but /s and /quiet keeps the uninstall from running.
  bool other = false;
  const char* position = arguments;
  while (const char* start = FindSwitchStart(position)) {
    const char* s = start + 1;
    // The next search starts right after the switch character, so a second
    // '-' directly after a first one is a switch of its own.
    position = s;
    if (StartsWithWord(s, "setup")) {
      setup = true;
    } else if (AsciiLower(s[0]) == 's' && !IsAsciiLetter(s[1])) {
      scan.silent = true;
    } else if (StartsWithWord(s, "quiet") && !IsAsciiLetter(s[5])) {
      scan.silent = true;
      scan.quiet = true;
    } else if (StartsWithWord(s, "wait")) {
      actions.Wait();
      other = true;
    } else if (StartsWithWord(s, "warning")) {
      actions.Warning();
      other = true;
    } else {
      other = true;
    }
  }
  scan.job = setup ? SwitchJob::kSetup : other ? SwitchJob::kNone : SwitchJob::kUninstall;
  return scan;
}
