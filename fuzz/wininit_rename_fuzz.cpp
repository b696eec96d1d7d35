// Fuzz target: adding a NUL=<name> line to the [Rename] section of an
// arbitrary wininit.ini text in an exact heap block. The result must be the
// old text with exactly the documented piece inserted at the documented
// place (so no line of this or another program is lost), within the block
// and terminated; when it does not fit, the text is left as it was.
//
// Input: a capacity word (0: 64 KB; else the text's length, its terminator
// and up to 511 bytes more), the value up to a NUL byte, then the text.
#include <string>

#include "fuzz/fuzz_support.h"
#include "support/config.h"
#include "uninstall/wininit_rename.h"

namespace {

// The line without its line end and blanks around it.
FUZZ_ORACLE std::string Trimmed(const std::string& line) {
  size_t b = 0, e = line.size();
  if (e > 0 && line[e - 1] == '\n') --e;
  while (b < e && (line[b] == ' ' || line[b] == '\t')) ++b;
  while (e > b && (line[e - 1] == ' ' || line[e - 1] == '\t' || line[e - 1] == '\r')) --e;
  return line.substr(b, e - b);
}

FUZZ_ORACLE bool IsRenameHeader(const std::string& t) {
  if (t.size() != 8 || t[0] != '[' || t[7] != ']') return false;
  for (size_t i = 0; i < 6; ++i) {
    char c = t[1 + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != "rename"[i]) return false;
  }
  return true;
}

FUZZ_ORACLE std::string Expected(const std::string& text, const std::string& value) {
  const std::string line = "NUL=" + value + "\r\n";
  bool inSection = false;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    const std::string t = Trimmed(text.substr(start, end - start));
    if (inSection && !t.empty() && t[0] == '[')
      return text.substr(0, start) + line + text.substr(start);
    if (!inSection && IsRenameHeader(t)) inSection = true;
    start = end;
  }
  const std::string lineEnd = text.empty() || text.back() == '\n' ? "" : "\r\n";
  return text + lineEnd + (inSection ? "" : "[Rename]\r\n") + line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input(data, size);
  const uint16_t capacityWord = input.Word();
  std::string value = input.Until(0);
  // A short file name: one line, no line end inside.
  for (char& c : value) {
    if (c == '\r' || c == '\n') c = '_';
  }
  const std::string text = input.Rest();
  const int capacity = capacityWord == 0 ? config::kWininitSize
                                         : static_cast<int>(text.size()) + 1 + capacityWord % 512;
  if (text.size() + 1 > static_cast<size_t>(capacity)) return 0;

  fuzz::Buffer buffer(static_cast<size_t>(capacity));
  std::memcpy(buffer.get(), text.data(), text.size());
  buffer.get()[text.size()] = '\0';
  int length = static_cast<int>(text.size());
  const bool added = AddRenameEntry(buffer.get(), &length, capacity, value.c_str());

  const std::string want = Expected(text, value);
  FUZZ_CHECK(added == (want.size() + 1 <= static_cast<size_t>(capacity)));
  if (added) {
    FUZZ_CHECK(length == static_cast<int>(want.size()));
    FUZZ_CHECK(std::string(buffer.get(), static_cast<size_t>(length)) == want);
    FUZZ_CHECK(buffer.get()[length] == '\0');
  } else {
    FUZZ_CHECK(length == static_cast<int>(text.size()));
    FUZZ_CHECK(std::string(buffer.get(), text.size()) == text);
  }
  return 0;
}
