// Fuzz target: arbitrary bytes as the installation list Uninstall.lst, read
// the way the pass loop reads it, then every line through the inside-folder
// rule, the device names and the entry-name and temporary-name composition;
// and the same bytes through the decoding of the list's encoding.
//
// The central property: an entry that is accepted and composed never names
// anything outside the installation folder. It is checked with a plain
// normaliser written here (components split at \ and /, rooted, drive, UNC
// and stream forms refused, the depth followed through . and .. and the
// dot-and-blank spellings the system reads as ..), not with the code under
// test. Composed names are whole or refused, never cut.
//
// Input: flags, the read size of the source, the entry-name buffer size, a
// failure point, then the list.
//   flags bit 0     code page 936 instead of a single-byte one
//   flags bits 1-2  the line buffer size (kLineSizes)
//   flags bits 3-4  the installation folder (kFolders)
//   flags bit 5     the list read a second time after a rewind
//   flags bit 6     reads fail once the failure point is reached
//   read size 0: 16384; entry-name size 0: 1024
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "support/config.h"
#include "support/paths.h"
#include "support/uninstall_list.h"

namespace {

const int kLineSizes[4] = {config::kListLineSize, 1, 2, 17};
// Each ends in a backslash, as the prefix of every entry name does. The last
// one ends in a double-byte character whose trail byte is 0x5C.
const char* const kFolders[4] = {"C:\\Program Files\\Kelvox\\", "C:\\",
                                 "\\\\server\\share\\Kelvox\\", "D:\\\xB1\x5C\\"};

// The list's bytes in reads of at most `chunk`, failing from `failAt` on.
class BytesSource final : public ByteSource {
 public:
  BytesSource(const std::string& bytes, int chunk, long failAt)
      : bytes_(bytes), chunk_(chunk), failAt_(failAt) {}
  int Read(void* buffer, int count) override {
    FUZZ_CHECK(count > 0);
    if (failAt_ >= 0 && static_cast<long>(position_) >= failAt_) return -1;
    size_t n = bytes_.size() - position_;
    if (n > static_cast<size_t>(count)) n = static_cast<size_t>(count);
    if (n > static_cast<size_t>(chunk_)) n = static_cast<size_t>(chunk_);
    std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    if (position_ > delivered_) delivered_ = position_;
    return static_cast<int>(n);
  }
  void Rewind() override { position_ = 0; }
  size_t delivered() const { return delivered_; }

 private:
  const std::string& bytes_;
  int chunk_;
  long failAt_;
  size_t position_ = 0;
  size_t delivered_ = 0;
};

struct ReadLine {
  std::string bytes;  // up to the terminator Next wrote
  bool whole;
};

FUZZ_ORACLE std::vector<ReadLine> ReadAll(ListLines& lines, int size) {
  std::vector<ReadLine> out;
  fuzz::Buffer line(static_cast<size_t>(size));
  for (;;) {
    bool whole = true;
    if (!lines.Next(line.get(), size, &whole)) break;
    FUZZ_CHECK(line.Terminated());
    // The line may hold a NUL of its own. The block holds 0x7E past what
    // Next wrote, so the terminator it wrote is the last NUL in it.
    const char* end = static_cast<const char*>(memrchr(line.get(), '\0', line.size()));
    const size_t length = static_cast<size_t>(end - line.get());
    out.push_back({std::string(line.get(), length), whole});
    std::memset(line.get(), 0x7E, length + 1);
    FUZZ_CHECK(out.size() <= (1u << 20));
  }
  return out;
}

// The lines of the list by the documented rule: split at line feeds (a last
// line without one counts, an empty tail does not); a line that does not fit
// `size` bytes, blanks past the end aside, or that holds a NUL, is not whole.
FUZZ_ORACLE std::vector<ReadLine> LinesOracle(const std::string& bytes, int size) {
  std::vector<ReadLine> out;
  const size_t room = static_cast<size_t>(size - 1);
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    bool whole = true;
    for (size_t i = start; i < end; ++i) {
      const char c = bytes[i];
      if (c == '\0' || (i - start >= room && c != ' ' && c != '\t' && c != '\r')) whole = false;
    }
    out.push_back({bytes.substr(start, std::min(end - start, room)), whole});
    start = end + 1;
  }
  return out;
}

// Where an entry appended to the folder ends up: refused forms, and whether
// the walk through its components ever rises above the folder.
struct Walk {
  bool rooted = false;     // \x, /x, \\server\share
  bool colon = false;      // C:, C:\x, name:stream
  bool climbs = false;     // a component the system reads as ..
  bool escapes = false;    // the depth went below the folder
};

// A one-byte character: a separator, a colon, a dot or a blank counts only
// as one, never as the second byte of a double-byte character.
FUZZ_ORACLE char Single(const std::string& text, const std::vector<size_t>& starts, size_t k) {
  return starts[k + 1] - starts[k] == 1 ? text[starts[k]] : '\0';
}

// The walk starts at byte `from` of `path`, which must be a character start
// of the whole path: characters are counted from the path's first byte.
FUZZ_ORACLE Walk WalkEntry(bool dbcs, const std::string& path, size_t from = 0) {
  Walk walk;
  static std::vector<size_t> starts;
  fuzz::CharStartsInto(dbcs, path, starts);
  const size_t count = starts.size() - 1;
  size_t first = 0;
  while (first < count && starts[first] < from) ++first;
  FUZZ_CHECK(starts[first] == from);
  const std::string& entry = path;
  if (first < count &&
      (Single(entry, starts, first) == '\\' || Single(entry, starts, first) == '/'))
    walk.rooted = true;
  int depth = 0;
  int chars = 0, dots = 0;
  bool dotsAndBlanks = true;
  for (size_t k = first; k <= count; ++k) {
    const char c = k < count ? Single(entry, starts, k) : '/';
    if (c == ':') walk.colon = true;
    if (c == '\\' || c == '/') {
      // The end of a component: "", "." and ". " stay where they are;
      // "..", "...", ". .", ".. " are read as ".." (trailing dots and
      // blanks dropped); anything else goes one down.
      if (chars > 0 && !(dotsAndBlanks && dots < 2)) {
        if (dotsAndBlanks) {
          walk.climbs = true;
          if (--depth < 0) walk.escapes = true;
        } else {
          ++depth;
        }
      }
      chars = dots = 0;
      dotsAndBlanks = true;
      continue;
    }
    ++chars;
    if (c == '.') ++dots;
    else if (c != ' ') dotsAndBlanks = false;
  }
  return walk;
}

// The name part (after the last separator, or after "X:"), read up to its
// first dot without trailing blanks, is a device name in any letter case.
FUZZ_ORACLE bool DeviceOracle(bool dbcs, const std::string& entry) {
  static std::vector<size_t> starts;
  fuzz::CharStartsInto(dbcs, entry, starts);
  const size_t count = starts.size() - 1;
  size_t nameStart = 0;
  for (size_t k = 0; k < count; ++k) {
    const char c = Single(entry, starts, k);
    if (c == '\\' || c == '/') nameStart = k + 1;
  }
  if (nameStart == 0 && count >= 2 && Single(entry, starts, 0) && Single(entry, starts, 1) == ':')
    nameStart = 2;
  size_t nameEnd = nameStart;
  while (nameEnd < count && Single(entry, starts, nameEnd) != '.') ++nameEnd;
  while (nameEnd > nameStart && Single(entry, starts, nameEnd - 1) == ' ') --nameEnd;
  const size_t length = starts[nameEnd] - starts[nameStart];
  if (length < 3 || length > 7) return false;
  std::string base = entry.substr(starts[nameStart], length);
  for (char& c : base) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  static const char* const kDevices[] = {
      "con",  "prn",  "aux",  "nul",  "conin$", "conout$", "clock$", "com1", "com2",
      "com3", "com4", "com5", "com6", "com7",   "com8",    "com9",   "lpt1", "lpt2",
      "lpt3", "lpt4", "lpt5", "lpt6", "lpt7",   "lpt8",    "lpt9"};
  for (const char* device : kDevices) {
    if (base == device) return true;
  }
  return false;
}

FUZZ_ORACLE std::string TrimOracle(std::string text) {
  while (!text.empty() && std::strchr(" \t\r\n", text.back()) && text.back() != '\0')
    text.pop_back();
  return text;
}

// UTF-8 of one code point.
FUZZ_ORACLE void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Well-formed UTF-8 by decoding each character and encoding it again: only
// the shortest form of a scalar value comes back the same.
FUZZ_ORACLE bool WellFormedUtf8(const std::string& text) {
  size_t i = 0;
  while (i < text.size()) {
    const uint8_t lead = static_cast<uint8_t>(text[i]);
    const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || i + length > text.size()) return false;
    uint32_t c = length == 1 ? lead : lead & (0xFF >> (length + 1));
    for (size_t k = 1; k < length; ++k) {
      const uint8_t next = static_cast<uint8_t>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      c = c << 6 | (next & 0x3F);
    }
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    std::string again;
    AppendUtf8(again, c);
    if (again != text.substr(i, length)) return false;
    i += length;
  }
  return true;
}

struct Decoded {
  ListEncoding encoding = ListEncoding::kAnsi;
  std::string text;
  bool broken = false;
};

// The list's text by its mark: the bytes after it, or UTF-16 units paired
// into scalar values, a lone surrogate a NUL.
FUZZ_ORACLE Decoded DecodeOracle(const std::string& bytes) {
  Decoded d;
  const auto starts = [&bytes](const char* mark) { return bytes.compare(0, std::strlen(mark), mark) == 0; };
  if (starts("\xEF\xBB\xBF")) {
    d.encoding = ListEncoding::kUtf8;
    d.text = bytes.substr(3);
    d.broken = !WellFormedUtf8(d.text);
  } else if (starts("\xFF\xFE") || starts("\xFE\xFF")) {
    const bool little = bytes[0] == '\xFF';
    d.encoding = little ? ListEncoding::kUtf16Le : ListEncoding::kUtf16Be;
    std::vector<uint32_t> units;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      const uint32_t a = static_cast<uint8_t>(bytes[i]), b = static_cast<uint8_t>(bytes[i + 1]);
      units.push_back(little ? (a | b << 8) : (a << 8 | b));
    }
    d.broken = bytes.size() % 2 != 0;
    for (size_t i = 0; i < units.size(); ++i) {
      const uint32_t u = units[i];
      if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
          units[i + 1] <= 0xDFFF) {
        AppendUtf8(d.text, 0x10000 + ((u - 0xD800) << 10) + (units[++i] - 0xDC00));
      } else if (u >= 0xD800 && u <= 0xDBFF) {
        d.broken = true;  // dropped
      } else if (u >= 0xDC00 && u <= 0xDFFF) {
        d.broken = true;
        d.text += '\0';
      } else {
        AppendUtf8(d.text, u);
      }
    }
  } else {
    d.text = bytes;
  }
  if (d.text.find('\0') != std::string::npos) d.broken = true;
  return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input(data, size);
  const uint8_t flags = input.Byte();
  const uint8_t chunkByte = input.Byte();
  const uint8_t nameByte = input.Byte();
  const uint16_t failWord = input.Word();
  const std::string list = input.Rest();

  const bool dbcs = flags & 1;
  const int lineSize = kLineSizes[(flags >> 1) & 3];
  const std::string folder = kFolders[(flags >> 3) & 3];
  const int chunk = chunkByte ? chunkByte : config::kListReadBlock;
  const int nameSize = nameByte ? nameByte : config::kPathSize;
  const long failAt = (flags & 0x40) ? failWord % (list.size() + 1) : -1;
  fuzz::SetCodePage(dbcs);

  BytesSource source(list, chunk, failAt);
  ListLines lines(source);
  const std::vector<ReadLine> got = ReadAll(lines, lineSize);
  const std::vector<ReadLine> expected =
      LinesOracle(list.substr(0, source.delivered()), lineSize);
  FUZZ_CHECK(got.size() == expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    FUZZ_CHECK(got[i].whole == expected[i].whole);
    FUZZ_CHECK(got[i].bytes == expected[i].bytes);
  }
  if (flags & 0x20) {
    lines.Rewind();
    const std::vector<ReadLine> again = ReadAll(lines, lineSize);
    FUZZ_CHECK(again.size() == got.size());
    for (size_t i = 0; i < got.size(); ++i) FUZZ_CHECK(again[i].bytes == got[i].bytes);
  }

  // The decoding: the text, its encoding and whether it is broken, whatever
  // the sizes of the reads, and the same again after a rewind.
  {
    BytesSource raw(list, chunk, -1);
    ListText text(raw);
    const int count = (flags & 0x80) ? 1 + chunkByte % 7 : config::kListReadBlock;
    std::string decoded;
    std::vector<char> block(static_cast<size_t>(count));
    for (int n; (n = text.Read(block.data(), count)) > 0;) {
      FUZZ_CHECK(n <= count);
      decoded.append(block.data(), static_cast<size_t>(n));
    }
    const Decoded want = DecodeOracle(list);
    FUZZ_CHECK(decoded == want.text);
    FUZZ_CHECK(text.Encoding() == want.encoding);
    FUZZ_CHECK(text.Broken() == want.broken);
    text.Rewind();
    FUZZ_CHECK(ListTextIsWhole(text) == !want.broken);
    if (!want.broken && want.encoding != ListEncoding::kAnsi) FUZZ_CHECK(WellFormedUtf8(decoded));
  }

  SettledLines settled;
  std::vector<char> settledModel(got.size(), 0);
  for (size_t number = 0; number < got.size(); ++number) {
    if (!got[number].whole) continue;
    // The pass loop's steps: trim, skip the empty, then the checks.
    fuzz::Buffer line = fuzz::Buffer::Of(got[number].bytes);
    TrimTrailingBlanks(line.get());
    const std::string entry = line.get();
    FUZZ_CHECK(entry == TrimOracle(got[number].bytes));
    if (entry.empty()) continue;

    const Walk walk = WalkEntry(dbcs, entry);
    const bool inside = IsEntryInsideFolder(line.get());
    // Exactly the documented rule, which refuses even a climb that would
    // come back down: safe whatever the folder's own depth.
    FUZZ_CHECK(inside == (!walk.rooted && !walk.colon && !walk.climbs));
    if (inside) FUZZ_CHECK(!walk.escapes);
    const bool device = IsDeviceName(line.get());
    FUZZ_CHECK(device == DeviceOracle(dbcs, entry));

    fuzz::Buffer name(static_cast<size_t>(nameSize));
    const bool formed = FormEntryName(name.get(), nameSize, folder.c_str(), line.get());
    const bool fits = folder.size() + entry.size() + 1 <= static_cast<size_t>(nameSize);
    FUZZ_CHECK(formed == fits);
    if (!inside || device || !formed) {
      settled.Settle(static_cast<int>(number));
      settledModel[number] = 1;
      continue;
    }

    // Accepted and composed: the whole name, the folder in front, and from
    // the folder on, read in the characters of the whole name, nothing that
    // leaves it.
    FUZZ_CHECK(name.Terminated());
    const std::string composed = name.get();
    FUZZ_CHECK(composed == folder + entry);
    FUZZ_CHECK(composed.compare(0, folder.size(), folder) == 0);
    const Walk fromFolder = WalkEntry(dbcs, composed, folder.size());
    FUZZ_CHECK(!fromFolder.rooted && !fromFolder.colon && !fromFolder.escapes);
    FUZZ_CHECK(!DeviceOracle(dbcs, composed));

    // Temporary names for a file in use: whole or refused.
    const int numbers[] = {999, static_cast<int>(number) * 7919, -1};
    for (int n : numbers) {
      fuzz::Buffer temporary(static_cast<size_t>(nameSize));
      const bool made = FormTempName(temporary.get(), nameSize, name.get(), n);
      const std::string want = composed + "." + std::to_string(n) + ".tmp";
      FUZZ_CHECK(made == (n >= 0 && want.size() + 1 <= static_cast<size_t>(nameSize)));
      if (made) FUZZ_CHECK(want == temporary.get());
    }
    if (number % 3 == 0) {
      settled.Settle(static_cast<int>(number));
      settledModel[number] = 1;
    }
  }

  // The settled lines are exactly those settled, also far past the list.
  const int lineCount = static_cast<int>(got.size());
  for (int n = -2; n < lineCount + 9; ++n)
    FUZZ_CHECK(settled.IsSettled(n) == (n >= 0 && n < lineCount && settledModel[n]));
  const int far = failWord % 1024 * 64 + 30000;
  if (far >= lineCount) {
    settled.Settle(far);
    for (int n : {far - 1, far + 1, far * 2, 1 << 30}) FUZZ_CHECK(!settled.IsSettled(n) || n < lineCount);
    FUZZ_CHECK(settled.IsSettled(far));
  }

  ClearLeadByteTable(g_leadBytes);
  return 0;
}
