// Fuzz target: the text of the self-removal script. Three paths from the
// input (program, folder, script) are written into an exact heap block,
// once of the full script size and once of a size from the input. The
// script is then read back as the interpreter reads it: its fixed lines, and
// each quoted path with its doubled % undone, character by character in the
// code page, must give the path that went in. A block too small gives -1
// and an empty text, never a partial script.
//
// The paths are made into what the program hands over: the system's paths,
// converted to the interpreter's code page, hold no double quote and no
// control character, and in code page 936 every lead byte is followed by a
// trail byte (0x40-0xFE but 0x7F), so no trail byte is a '%'.
//
// Input: flags (bit 0 code page 936, bit 1 the 9x family's first line), a
// size word (0: none), then the three paths separated by NUL bytes.
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "support/config.h"
#include "uninstall/script_text.h"

namespace {

bool g_dbcs = false;

FUZZ_ORACLE std::string AsSystemPath(const std::string& bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (g_dbcs && c >= 0x81 && c <= 0xFE) {
      const unsigned char t = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
      if (t >= 0x40 && t <= 0xFE && t != 0x7F) {
        out += static_cast<char>(c);
        out += static_cast<char>(t);
        ++i;
        continue;
      }
      c = '_';  // a lead byte without its trail byte is no character
    }
    if (c < 0x20 || c == '"' || c == 0x7F) c = '_';
    out += static_cast<char>(c);
  }
  return out;
}

// Reads one quoted path at `at` the way the interpreter does: up to the
// closing quote, "%%" read as one '%'. False when the text there is no such
// path (a lone '%', no quotes).
FUZZ_ORACLE bool ReadQuoted(const std::string& text, size_t* at, std::string* path) {
  if (*at >= text.size() || text[*at] != '"') return false;
  size_t i = *at + 1;
  path->clear();
  for (;;) {
    if (i >= text.size()) return false;
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (g_dbcs && c >= 0x81 && c <= 0xFE && i + 1 < text.size()) {
      *path += text.substr(i, 2);
      i += 2;
      continue;
    }
    if (c == '"') break;
    if (c == '%') {
      if (i + 1 >= text.size() || text[i + 1] != '%') return false;
      ++i;
    }
    *path += static_cast<char>(c);
    ++i;
  }
  *at = i + 1;
  return true;
}

FUZZ_ORACLE bool Literal(const std::string& text, size_t* at, const char* literal) {
  const size_t n = std::strlen(literal);
  if (text.compare(*at, n, literal) != 0) return false;
  *at += n;
  return true;
}

// The whole script, piece by piece; every path read back must be the one
// that went in.
FUZZ_ORACLE void ReadBack(const std::string& text, bool nt, const std::string& program,
                          const std::string& folder, const std::string& script) {
  size_t at = 0;
  std::string got;
  const auto path = [&](const std::string& want) {
    FUZZ_CHECK(ReadQuoted(text, &at, &got));
    FUZZ_CHECK(got == want);
  };
  if (!nt) FUZZ_CHECK(Literal(text, &at, "start /wait "));
  path(program);
  FUZZ_CHECK(Literal(text, &at, " /wait\r\n"));
  for (int attempt = 0; attempt < 5; ++attempt) {
    FUZZ_CHECK(Literal(text, &at, "del "));
    path(program);
    FUZZ_CHECK(Literal(text, &at, "\r\nrd "));
    path(folder);
    FUZZ_CHECK(Literal(text, &at, "\r\nif not exist "));
    path(program);
    FUZZ_CHECK(Literal(text, &at, " goto done\r\n"));
  }
  FUZZ_CHECK(Literal(text, &at, ":done\r\nif exist "));
  path(program);
  FUZZ_CHECK(Literal(text, &at, " "));
  path(program);
  FUZZ_CHECK(Literal(text, &at, " /warning\r\ndel "));
  path(script);
  FUZZ_CHECK(at == text.size());  // no line end after the last line
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input(data, size);
  const uint8_t flags = input.Byte();
  const uint16_t sizeWord = input.Word();
  g_dbcs = flags & 1;
  const bool nt = !(flags & 2);
  const std::string program = AsSystemPath(input.Until(0));
  const std::string folder = AsSystemPath(input.Until(0));
  const std::string script = AsSystemPath(input.Until(0));
  fuzz::SetCodePage(g_dbcs);

  fuzz::Buffer full(config::kScriptSize);
  const int length =
      BuildSelfRemovalScript(full.get(), full.size(), nt, program.c_str(), folder.c_str(), script.c_str());
  FUZZ_CHECK(full.Terminated());
  if (length < 0) {
    // The full size holds 19 paths of up to 1023 bytes, each % doubled:
    // only a longer path than the program ever forms may not fit.
    const size_t longest = std::max({program.size(), folder.size(), script.size()});
    FUZZ_CHECK(longest >= static_cast<size_t>(config::kPathSize));
    FUZZ_CHECK(full.get()[0] == '\0');
  } else {
    const std::string text(full.get());
    FUZZ_CHECK(static_cast<int>(text.size()) == length);
    FUZZ_CHECK(length < full.size());
    ReadBack(text, nt, program, folder, script);
  }

  if (sizeWord != 0) {
    // A smaller block: the same script when it fits, else -1 and empty.
    const int small = sizeWord % 4096;
    fuzz::Buffer out(static_cast<size_t>(small));
    const int got =
        BuildSelfRemovalScript(out.get(), small, nt, program.c_str(), folder.c_str(), script.c_str());
    if (small <= 0) {
      FUZZ_CHECK(got == -1);
    } else if (length >= 0 && length < small) {
      FUZZ_CHECK(got == length);
      FUZZ_CHECK(std::memcmp(out.get(), full.get(), static_cast<size_t>(length) + 1) == 0);
    } else {
      FUZZ_CHECK(got == -1);
      FUZZ_CHECK(out.get()[0] == '\0');
    }
  }
  ClearLeadByteTable(g_leadBytes);
  return 0;
}
