// Fuzz target: the double-byte-aware path and text functions, in a
// single-byte code page and in code page 936 (lead bytes 0x81 to 0xFE).
// Every text lies in an exact heap block. Positions must lie inside the text
// and on a character boundary; copies never split a double-byte character;
// composition functions give the whole result or refuse, never a cut one.
// The expected results are worked out here from the characters of the text.
//
// Input: flags (bit 0: code page 936), a buffer size (0: 1024), then two
// texts separated by a NUL byte: a path and a name.
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "support/config.h"
#include "support/paths.h"
#include "support/text.h"

namespace {

bool g_dbcs = false;

FUZZ_ORACLE bool IsSep(const std::string& c) { return c == "\\" || c == "/"; }

// Offset of the name part by the documented rule.
FUZZ_ORACLE size_t NameOracle(const std::string& path) {
  const std::vector<std::string> chars = fuzz::Chars(g_dbcs, path);
  size_t offset = 0, remembered = std::string::npos;
  for (const std::string& c : chars) {
    offset += c.size();
    if (IsSep(c)) remembered = offset;
  }
  if (remembered != std::string::npos) return remembered;
  if (path.empty()) return 0;
  if (chars.size() >= 2 && chars[0].size() == 1 && chars[1] == ":") return 2;
  return 0;
}

FUZZ_ORACLE size_t LastCharOracle(const std::string& text) {
  const std::vector<size_t> starts = fuzz::CharStarts(g_dbcs, text);
  return starts.size() >= 2 ? starts[starts.size() - 2] : 0;
}

FUZZ_ORACLE bool EndsInBackslash(const std::string& text) {
  const std::vector<std::string> chars = fuzz::Chars(g_dbcs, text);
  return !chars.empty() && chars.back() == "\\";
}

FUZZ_ORACLE bool IsFullOracle(const std::string& path) {
  const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  const auto sep = [](char c) { return c == '\\' || c == '/'; };
  if (path.size() >= 3 && letter(path[0]) && path[1] == ':' && sep(path[2])) return true;
  return path.size() >= 3 && sep(path[0]) && sep(path[1]);
}

FUZZ_ORACLE bool PlainOracle(const std::string& name) {
  if (name.empty()) return false;
  bool dotsAndBlanks = true;
  for (const std::string& c : fuzz::Chars(g_dbcs, name)) {
    if (IsSep(c) || c == ":") return false;
    if (c != "." && c != " ") dotsAndBlanks = false;
  }
  return !dotsAndBlanks;
}

FUZZ_ORACLE bool EqualNoCaseOracle(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// A composed result: whole and equal to `want` when it fits, else refused
// with an empty destination.
void CheckWholeOrEmpty(bool ok, const fuzz::Buffer& out, int size, bool allowed,
                       const std::string& want) {
  const bool fits = allowed && want.size() + 1 <= static_cast<size_t>(size);
  FUZZ_CHECK(ok == fits);
  FUZZ_CHECK(out.Terminated());
  if (ok) FUZZ_CHECK(want == out.get());
  else FUZZ_CHECK(out.get()[0] == '\0');
}

void CheckPositions(const std::string& path) {
  const std::vector<size_t> starts = fuzz::CharStarts(g_dbcs, path);
  fuzz::Buffer buffer = fuzz::Buffer::Of(path);
  char* p = buffer.get();

  // Stepping goes from one character start to the next, onto the
  // terminator at most.
  for (size_t k = 0; k + 1 < starts.size(); ++k)
    FUZZ_CHECK(NextChar(g_leadBytes, p + starts[k]) == p + starts[k + 1]);

  const char* name = NamePosition(static_cast<const char*>(p));
  FUZZ_CHECK(NamePosition(p) == name);
  const size_t nameOffset = static_cast<size_t>(name - p);
  FUZZ_CHECK(nameOffset <= path.size());
  FUZZ_CHECK(fuzz::IsCharStart(starts, nameOffset));
  FUZZ_CHECK(nameOffset == NameOracle(path));

  const char* last = LastCharPosition(static_cast<const char*>(p));
  FUZZ_CHECK(LastCharPosition(p) == last);
  FUZZ_CHECK(static_cast<size_t>(last - p) == LastCharOracle(path));

  // The folder part: a prefix ending on a character boundary.
  fuzz::Buffer folder = fuzz::Buffer::Of(path);
  CutToFolder(folder.get());
  const std::string cut = folder.get();
  size_t want;
  if (nameOffset < 2) want = nameOffset;
  else if (path[1] == ':' && nameOffset < 4) want = nameOffset;
  else want = nameOffset - 1;
  FUZZ_CHECK(cut == path.substr(0, want));
  FUZZ_CHECK(fuzz::IsCharStart(starts, cut.size()));

  fuzz::Buffer trimmed = fuzz::Buffer::Of(path);
  FUZZ_CHECK(TrimTrailingBlanks(trimmed.get()) == trimmed.get());
  std::string trimWant = path;
  while (!trimWant.empty() && std::strchr(" \t\r\n", trimWant.back())) trimWant.pop_back();
  FUZZ_CHECK(trimWant == trimmed.get());

  FUZZ_CHECK(IsFullPath(p) == IsFullOracle(path));
  FUZZ_CHECK(IsPlainFileName(p) == PlainOracle(path));
  FUZZ_CHECK(path == buffer.get());  // nothing above writes to its input
}

void CheckCopies(const std::string& source, const std::string& prefix, int size) {
  // CopyText: the longest run of whole characters that fits, terminated.
  {
    fuzz::Buffer out(static_cast<size_t>(size));
    const bool whole = CopyText(out.get(), size, source.c_str());
    const std::string want = fuzz::PrefixThatFits(g_dbcs, source, static_cast<size_t>(size - 1));
    FUZZ_CHECK(out.Terminated());
    FUZZ_CHECK(want == out.get());
    FUZZ_CHECK(whole == (want == source));
  }
  // AppendText and AppendWhole after a prefix that fits.
  if (prefix.size() < static_cast<size_t>(size)) {
    fuzz::Buffer out(static_cast<size_t>(size));
    std::memcpy(out.get(), prefix.c_str(), prefix.size() + 1);
    const bool whole = AppendText(out.get(), size, source.c_str());
    const std::string tail =
        fuzz::PrefixThatFits(g_dbcs, source, static_cast<size_t>(size) - 1 - prefix.size());
    FUZZ_CHECK(out.Terminated());
    FUZZ_CHECK(prefix + tail == out.get());
    FUZZ_CHECK(whole == (tail == source));

    fuzz::Buffer all(static_cast<size_t>(size));
    std::memcpy(all.get(), prefix.c_str(), prefix.size() + 1);
    const bool fitted = AppendWhole(all.get(), size, source.c_str());
    FUZZ_CHECK(fitted == (prefix.size() + source.size() + 1 <= static_cast<size_t>(size)));
    FUZZ_CHECK((fitted ? prefix + source : prefix) == all.get());

    // AppendBackslash on a path that fills part of the buffer.
    fuzz::Buffer slashed(static_cast<size_t>(size));
    std::memcpy(slashed.get(), prefix.c_str(), prefix.size() + 1);
    const bool appended = AppendBackslash(slashed.get(), size);
    const bool needs = !prefix.empty() && !EndsInBackslash(prefix);
    const bool room = prefix.size() + 2 <= static_cast<size_t>(size);
    FUZZ_CHECK(appended == (!needs || room));
    FUZZ_CHECK((needs && room ? prefix + "\\" : prefix) == slashed.get());
  }
}

void CheckComposition(const std::string& path, const std::string& name, int size) {
  {
    fuzz::Buffer out(static_cast<size_t>(size));
    const bool ok = ComposeChildPath(path.c_str(), name.c_str(), out.get(), size);
    const std::string want = path + (EndsInBackslash(path) ? "" : "\\") + name;
    CheckWholeOrEmpty(ok, out, size, IsFullOracle(path), want);
  }
  {
    fuzz::Buffer out(static_cast<size_t>(size));
    const bool ok = ComposeSiblingPath(path.c_str(), name.c_str(), out.get(), size);
    const size_t folderLength = NameOracle(path);
    CheckWholeOrEmpty(ok, out, size, folderLength > 0, path.substr(0, folderLength) + name);
  }
  {
    fuzz::Buffer out(static_cast<size_t>(size));
    const bool ok = QuotePath(path.c_str(), out.get(), size);
    CheckWholeOrEmpty(ok, out, size, !path.empty(), "\"" + path + "\"");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input(data, size);
  const uint8_t flags = input.Byte();
  const uint8_t sizeByte = input.Byte();
  const std::string path = input.Until(0);
  const std::string name = input.Until(0);
  g_dbcs = flags & 1;
  fuzz::SetCodePage(g_dbcs);
  const int bufferSize = sizeByte ? sizeByte : config::kPathSize;

  CheckPositions(path);
  CheckPositions(name);
  CheckCopies(path, name, bufferSize);
  CheckCopies(name, path, bufferSize);
  CheckComposition(path, name, bufferSize);
  FUZZ_CHECK(EqualsAsciiNoCase(path.c_str(), name.c_str()) == EqualNoCaseOracle(path, name));
  FUZZ_CHECK(EqualsAsciiNoCase(path.c_str(), path.c_str()));

  ClearLeadByteTable(g_leadBytes);
  return 0;
}
