// Fuzz target: arbitrary bytes as the argument text of the command line,
// through the switch scan. The text lies in an exact heap block, so a read
// past its terminator is caught. What the scan reports (the job, silent,
// quiet, and /wait and /warning in the order they stand) is compared
// with the contract worked out here: every '/' or '-' starts a switch, the
// text after it is matched by its first letters, ASCII case ignored.
#include <string>

#include "app/switches.h"
#include "fuzz/fuzz_support.h"

namespace {

class Recorder final : public SwitchActions {
 public:
  void Wait() override { log += 'W'; }
  void Warning() override { log += 'M'; }
  std::string log;
};

FUZZ_ORACLE bool StartsWithNoCase(const char* text, const char* word) {
  for (; *word; ++text, ++word) {
    if (*text == '\0') return false;
    char c = *text;
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    if (c != *word) return false;
  }
  return true;
}

FUZZ_ORACLE bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

struct Expected {
  bool setup = false;
  bool silent = false;
  bool quiet = false;
  int count = 0;  // switches but /s and /quiet
  std::string log;
};

FUZZ_ORACLE Expected ScanOracle(const std::string& text) {
  Expected e;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '/' && text[i] != '-') continue;
    const char* s = text.c_str() + i + 1;
    if (StartsWithNoCase(s, "setup")) {
      e.setup = true;
      ++e.count;
    } else if ((s[0] == 's' || s[0] == 'S') && !IsLetter(s[1])) {
      e.silent = true;
    } else if (StartsWithNoCase(s, "quiet") && !IsLetter(s[5])) {
      e.silent = true;
      e.quiet = true;
    } else if (StartsWithNoCase(s, "wait")) {
      e.log += 'W';
      ++e.count;
    } else if (StartsWithNoCase(s, "warning")) {
      e.log += 'M';
      ++e.count;
    } else {
      ++e.count;
    }
  }
  return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = fuzz::AsText(std::string(reinterpret_cast<const char*>(data), size));
  const fuzz::Buffer arguments = fuzz::Buffer::Of(text);
  Recorder recorder;
  const SwitchScan scan = ScanSwitches(arguments.get(), recorder);
  const Expected expected = ScanOracle(text);
  const SwitchJob job = expected.setup      ? SwitchJob::kSetup
                       : expected.count == 0 ? SwitchJob::kUninstall
                                             : SwitchJob::kNone;
  FUZZ_CHECK(scan.job == job);
  FUZZ_CHECK(scan.silent == expected.silent);
  FUZZ_CHECK(scan.quiet == expected.quiet);
  FUZZ_CHECK(recorder.log == expected.log);

  // Consequences of the contract, independent of how it is spelled out: the
  // uninstall runs only without any switch but /s and /quiet, which make
  // it silent whenever there is a switch character at all; /quiet is
  // silent too; the text is left unchanged.
  int marks = 0;
  for (char c : text) marks += (c == '/' || c == '-');
  if (scan.job == SwitchJob::kUninstall) FUZZ_CHECK(recorder.log.empty());
  if (marks > 0 && scan.job == SwitchJob::kUninstall) FUZZ_CHECK(scan.silent);
  if (scan.quiet) FUZZ_CHECK(scan.silent);
  FUZZ_CHECK(text == arguments.get());
  return 0;
}
