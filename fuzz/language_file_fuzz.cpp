// Fuzz target: arbitrary bytes as a language file's message section. The
// marker search, the escape and line-end pass, the sorted index, every
// lookup (each text kind, exactly sized heap destinations, in place too),
// the right-to-left probe and the dialog scale entry are checked against the
// documented rules worked out here in plain code.
//
// Input: a flags byte, the lengths of a probe text and of its context, the
// two texts, then the section's bytes.
//   flags bit 0     code page 936 instead of a single-byte one
//   flags bits 1-2  the small destination size (kSizes)
//   flags bits 3-4  01: the read after the marker failed (with bit 7);
//                   10: another section adopted first, whose offsets the
//                   index must not keep
//   flags bits 5-6  the probe text's kind
//   context length 255: no context at all
// The 64 KB cut of a section is left to the unit tests: every byte of a full
// section costs, and inputs that size would bring the target down to a few
// hundred runs a second.
#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/scale_oracle.h"
#include "lang/crc32.h"
#include "lang/dialog_scale.h"
#include "lang/message_section.h"
#include "support/config.h"

namespace {

const int kSizes[4] = {1, 2, 16, 255};
const TextKind kKinds[4] = {TextKind::String, TextKind::Dialog, TextKind::Other, TextKind::Dialog};
const char kMarkerPrefix[] = "***messages**";

FUZZ_ORACLE uint32_t BitwiseCrc(uint32_t crc, const std::string& bytes) {
  for (unsigned char b : bytes) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return crc;
}

FUZZ_ORACLE std::string KeyOracle(const char* text, const char* context, TextKind kind) {
  static const char kKinds[] = {'s', '$', '@'};
  std::string bytes(1, kKinds[static_cast<int>(kind)]);
  if (context) bytes += context;
  // CR LF and a lone CR of the text are keyed as a line feed.
  for (const char* p = text; *p; ++p) {
    if (*p != '\r') bytes += *p;
    else if (p[1] != '\n') bytes += '\n';
  }
  const uint32_t crc = ~BitwiseCrc(0xFFFFFFFFu, bytes);
  char hex[16];
  std::snprintf(hex, sizeof(hex), "%08x", crc);
  return hex;
}

// The section after the escape and line-end pass, by the documented rule:
// in code page 936 a lead byte (0x81-0xFE) and a second byte from 0x40 on are
// one character, copied as they are; a backslash right after a character
// whose second byte is a backslash is dropped.
FUZZ_ORACLE std::string ResolveOracle(const std::string& raw, int length, bool dbcs) {
  if (length < 0) length = 0;
  if (length > config::kSectionSize) length = config::kSectionSize;
  std::string out;
  int read = 0;
  while (read < length) {
    char c = raw[read++];
    if (c == '\0') break;
    const unsigned char u = static_cast<unsigned char>(c);
    if (dbcs && u >= 0x81 && u <= 0xFE && read < length &&
        static_cast<unsigned char>(raw[read]) >= 0x40) {
      const char second = raw[read++];
      out += c;
      out += second;
      if (second == '\\' && read < length && raw[read] == '\\') ++read;
      continue;
    }
    if (c == '\\' && read < length) {
      const char next = raw[read];
      const char* from = "\"\\nrt";
      const char* to = "\"\\\n\r\t";
      const char* hit = next ? std::strchr(from, next) : nullptr;
      if (hit) {
        out += to[hit - from];
        ++read;
        continue;
      }
    }
    out += (c == '\r' || c == '\n') ? '\f' : c;
  }
  return out;
}

struct Lines {
  std::vector<int> indexed;  // what the index must hold
  std::vector<int> scanned;  // where the linear scan looks, in order
};

FUZZ_ORACLE Lines LinesOf(const std::string& text) {
  Lines lines;
  const int length = static_cast<int>(text.size());
  for (int k = 1; k < length - 8; ++k) {
    if (text[k - 1] == '\f' && text[k] != '\f') lines.indexed.push_back(k);
  }
  for (int k = 0; k < length; ++k) {
    if (k == 0 || (text[k - 1] == '\f' && text[k] != '\f')) lines.scanned.push_back(k);
  }
  return lines;
}

FUZZ_ORACLE bool KeyAt(const std::string& text, int line, const std::string& key) {
  return text.compare(line, 8, key) == 0;
}

// The line whose translation TranslateText must take, or -1: the one the
// binary search found (which must be an indexed line with the key, and must
// exist whenever such a line does), else the first line with key, '=' and
// a quote.
FUZZ_ORACLE int ExpectedLine(const MessageSection& section, const std::string& text, const Lines& lines,
                 const std::string& key) {
  const int found = section.FindEntry(key.c_str());
  bool anyIndexed = false;
  for (int k : lines.indexed) anyIndexed = anyIndexed || KeyAt(text, k, key);
  FUZZ_CHECK(anyIndexed == (found >= 0));
  if (found >= 0) {
    FUZZ_CHECK(std::binary_search(lines.indexed.begin(), lines.indexed.end(), found));
    FUZZ_CHECK(KeyAt(text, found, key));
    return found;
  }
  for (int k : lines.scanned) {
    if (KeyAt(text, k, key) && k + 9 < static_cast<int>(text.size()) && text[k + 8] == '=' &&
        text[k + 9] == '"')
      return k;
  }
  return -1;
}

// What a destination of `size` bytes must hold afterwards.
FUZZ_ORACLE std::string ExpectedTranslation(bool dbcs, const std::string& text, int line, const char* source,
                                int size) {
  if (line < 0) return fuzz::PrefixThatFits(dbcs, source, static_cast<size_t>(size - 1));
  const int length = static_cast<int>(text.size());
  const int start = std::min(line + 10, length);
  const size_t formFeed = text.find('\f', static_cast<size_t>(start));
  int span = formFeed == std::string::npos ? config::kLastLineSpan
                                           : static_cast<int>(formFeed) - start + 1;
  span = std::min(span, length - start);
  const std::string spanText = text.substr(static_cast<size_t>(start), static_cast<size_t>(span));
  const size_t quote = spanText.rfind('"');
  const size_t end = quote == std::string::npos ? spanText.size() : quote;
  // Characters as they lie in the section: one that straddles the end of the
  // translation or of the destination is left out whole.
  const size_t room = std::min(end, static_cast<size_t>(size - 1));
  size_t best = 0;
  for (size_t s : fuzz::CharStarts(dbcs, text.substr(static_cast<size_t>(start), room + 2))) {
    if (s <= room) best = s;
  }
  return text.substr(static_cast<size_t>(start), best);
}

struct Probe {
  const char* text;
  const char* context;
  TextKind kind;
};

// Translates into an exact heap block of `size` bytes, separately and in
// place, and compares both with the expected text. Returns the translation.
std::string CheckTranslation(const MessageSection& section, bool dbcs, const std::string& text,
                             const Lines& lines, const Probe& probe, int size, bool alsoInPlace) {
  char key[16];
  MakeKey(key, probe.text, probe.context, probe.kind);
  const std::string oracleKey = KeyOracle(probe.text, probe.context, probe.kind);
  FUZZ_CHECK(oracleKey == key);
  const int line = ExpectedLine(section, text, lines, oracleKey);
  const std::string expected = ExpectedTranslation(dbcs, text, line, probe.text, size);

  fuzz::Buffer destination(static_cast<size_t>(size));
  section.TranslateText(destination.get(), size, probe.text, probe.context, probe.kind);
  FUZZ_CHECK(destination.Terminated());
  FUZZ_CHECK(expected == destination.get());

  // In place, as the program translates window texts: the source must fit.
  if (alsoInPlace && std::strlen(probe.text) < static_cast<size_t>(size)) {
    fuzz::Buffer inPlace(static_cast<size_t>(size));
    std::memcpy(inPlace.get(), probe.text, std::strlen(probe.text) + 1);
    section.TranslateText(inPlace.get(), size, inPlace.get(), probe.context, probe.kind);
    FUZZ_CHECK(inPlace.Terminated());
    if (line >= 0) FUZZ_CHECK(expected == inPlace.get());
    else FUZZ_CHECK(std::string(probe.text) == inPlace.get());
  }
  return destination.get();
}

void CheckCrc(const std::string& raw) {
  // Every alignment and a split in the middle: the word-wise folding must
  // give the byte-wise result.
  const std::string bytes = raw.substr(0, 600);
  for (size_t skip = 0; skip < 8 && skip <= bytes.size(); ++skip) {
    const std::string part = bytes.substr(skip);
    const size_t split = part.size() / 3;
    const uint32_t first = Crc32Update(0xFFFFFFFFu, part.data(), static_cast<int>(split));
    const uint32_t whole =
        Crc32Update(first, part.data() + split, static_cast<int>(part.size() - split));
    FUZZ_CHECK(whole == BitwiseCrc(0xFFFFFFFFu, part));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input(data, size);
  const uint8_t flags = input.Byte();
  const uint8_t textLength = input.Byte();
  const uint8_t contextLength = input.Byte();
  const bool dbcs = flags & 1;
  const int smallSize = kSizes[(flags >> 1) & 3];
  std::string probeText, probeContext;
  for (int i = 0; i < textLength && input.Left(); ++i) probeText += static_cast<char>(input.Byte());
  for (int i = 0; i < contextLength && contextLength != 255 && input.Left(); ++i)
    probeContext += static_cast<char>(input.Byte());
  probeText = fuzz::AsText(probeText);
  probeContext = fuzz::AsText(probeContext);
  std::string raw = input.Rest();
  fuzz::SetCodePage(dbcs);

  // The marker: the first one that lies whole at or before count - 16.
  {
    const int count = static_cast<int>(std::min<size_t>(raw.size(), config::kMarkerBlockSize));
    const fuzz::Buffer block = fuzz::Buffer::Of(raw.substr(0, static_cast<size_t>(count)));
    const int marker = FindMarker(block.get(), count);
    int expected = -1;
    if (count >= config::kMarkerOverlap) {
      const size_t at =
          raw.substr(0, static_cast<size_t>(count - config::kMarkerOverlap + 13)).find(kMarkerPrefix);
      if (at != std::string::npos) expected = static_cast<int>(at);
    }
    FUZZ_CHECK(marker == expected);
  }
  CheckCrc(raw);

  MessageSection section;
  if ((flags & 0x18) == 0x10) {
    const std::string earlier = std::string(raw.rbegin(), raw.rend());
    FUZZ_CHECK(section.LoadFromBytes(earlier.data(), static_cast<int>(earlier.size())));
  }

  // The section's buffer with everything past the bytes read poisoned, so a
  // read beyond the section's terminator is caught too.
  const int capacity = config::kSectionSize + config::kSectionSlack;
  char* buffer = static_cast<char*>(std::malloc(capacity));
  if (!buffer) return 0;
  const int length = static_cast<int>(std::min<size_t>(raw.size(), config::kSectionSize));
  std::memcpy(buffer, raw.data(), static_cast<size_t>(length));
  ASAN_POISON_MEMORY_REGION(buffer + length + 1, capacity - length - 1);
  const int reported = (flags & 0x18) == 0x08 && (flags & 0x80) ? -1 : length;
  section.Adopt(buffer, reported, g_leadBytes);

  const std::string text = ResolveOracle(raw, reported, dbcs);
  FUZZ_CHECK(section.IsLoaded());
  FUZZ_CHECK(section.Length() == static_cast<int>(text.size()));
  FUZZ_CHECK(std::memcmp(section.Text(), text.c_str(), text.size() + 1) == 0);
  const Lines lines = LinesOf(text);

  const char* context = contextLength == 255 ? nullptr : probeContext.c_str();
  const Probe probe = {probeText.c_str(), context, kKinds[(flags >> 5) & 3]};
  CheckTranslation(section, dbcs, text, lines, probe, smallSize, true);
  CheckTranslation(section, dbcs, text, lines, probe, config::kPathSize, true);
  CheckTranslation(section, dbcs, text, lines, {"Hello", nullptr, TextKind::String},
                   config::kStringSize, true);

  // The right-to-left probe answers for exactly the translation "RTL".
  const std::string ltr = CheckTranslation(
      section, dbcs, text, lines, {"LTR", "LTR", TextKind::Dialog}, config::kPathSize, false);
  FUZZ_CHECK(section.AsksRightToLeft() == (ltr == "RTL"));

  // The dialog scale entry as the dialogs read it: a 512-byte translation
  // of the empty text, read as W*H as atol reads, held at the 32-bit
  // bounds, 100*100 without an asterisk; the products stay within what a
  // window can take.
  for (const char* dialog : {"SETUPDLG", context ? context : "DONEDLG"}) {
    const std::string entry =
        CheckTranslation(section, dbcs, text, lines, {"", dialog, TextKind::Dialog},
                         config::kScaleEntrySize, false);
    const DialogScale scale = ParseDialogScale(entry.c_str());
    const fuzz::ScaleOracle oracle = fuzz::ParseScaleOracle(entry.c_str());
    FUZZ_CHECK(scale.widthPercent == oracle.width);
    FUZZ_CHECK(scale.heightPercent == oracle.height);
    FUZZ_CHECK(scale.scaled == oracle.scaled);
    for (int value : {0, 1, -1, 200, -200, 32767, INT32_MAX, INT32_MIN}) {
      FUZZ_CHECK(ScaleCoordinate(value, scale.widthPercent) ==
                 fuzz::CoordinateOracle(value, scale.widthPercent));
      FUZZ_CHECK(ScaleSize(value, scale.heightPercent) ==
                 fuzz::SizeOracle(value, scale.heightPercent));
    }
  }

  ASAN_UNPOISON_MEMORY_REGION(buffer, capacity);
  ClearLeadByteTable(g_leadBytes);
  return 0;
}
