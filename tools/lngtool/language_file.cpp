#include "tools/lngtool/language_file.h"

#include <algorithm>
#include <cstring>

#include "support/config.h"

namespace lngtool {

namespace {

bool IsLineEnd(char c) { return c == '\r' || c == '\n' || c == '\f'; }

// The lines of [from, to) as begin and end offsets, split at every line end
// byte of the file (`loaded` false) or, in the loaded section, where raw line
// ends have become form feeds and escaped ones are text, at form feeds only.
// `count` pieces for count - 1 line ends.
std::vector<std::pair<size_t, size_t>> SplitLines(const char* bytes, size_t from, size_t to,
                                                  bool loaded = false) {
  std::vector<std::pair<size_t, size_t>> pieces;
  size_t start = from;
  for (size_t i = from; i < to; ++i) {
    if (loaded ? bytes[i] == '\f' : IsLineEnd(bytes[i])) {
      pieces.emplace_back(start, i);
      start = i + 1;
    }
  }
  pieces.emplace_back(start, to);
  return pieces;
}

// Where an editor's lines start: after a line feed, and after a carriage
// return that no line feed follows.
std::vector<size_t> EditorLineStarts(const std::string& bytes) {
  std::vector<size_t> starts{0};
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')))
      starts.push_back(i + 1);
  }
  return starts;
}

int LineNumberAt(const std::vector<size_t>& starts, size_t offset) {
  return static_cast<int>(std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin());
}

}  // namespace

long FindSectionMarker(const std::string& bytes) {
  // The bytes as the program's marker search reads a file.
  class StringReader final : public ByteReader {
   public:
    explicit StringReader(const std::string& bytes) : bytes_(bytes) {}
    int ReadAt(long long position, char* out, int count) override {
      if (position < 0 || static_cast<size_t>(position) >= bytes_.size()) return 0;
      const size_t got = std::min(bytes_.size() - static_cast<size_t>(position),
                                  static_cast<size_t>(count));
      std::memcpy(out, bytes_.data() + position, got);
      return static_cast<int>(got);
    }

   private:
    const std::string& bytes_;
  };
  StringReader reader(bytes);
  return static_cast<long>(::FindSectionMarker(reader));
}

bool ReadLanguageFile(const std::string& bytes, int codePage, LanguageFile* out,
                      std::string* error) {
  *out = LanguageFile();
  out->utf8 = DetectUtf8(bytes);
  const std::vector<size_t> starts = EditorLineStarts(bytes);
  auto add = [&](size_t from, size_t to, LinePlace place, const std::string& text) {
    if (from >= to) return;
    out->lines.push_back({LineNumberAt(starts, from), place, bytes.substr(from, to - from), text});
  };
  auto addRaw = [&](size_t from, size_t to, LinePlace place) {
    for (const auto& piece : SplitLines(bytes.data(), from, to))
      add(piece.first, piece.second, place, bytes.substr(piece.first, piece.second - piece.first));
  };

  const long marker = FindSectionMarker(bytes);
  if (marker < 0) {
    addRaw(0, bytes.size(), LinePlace::BeforeSection);
    return true;
  }
  const size_t begin = static_cast<size_t>(marker);
  out->hasMarker = true;
  out->markerLine = LineNumberAt(starts, begin);
  addRaw(0, begin, LinePlace::BeforeSection);

  // The program reads this much from the marker on, and stops at a NUL.
  size_t end = std::min(bytes.size(), begin + static_cast<size_t>(config::kSectionSize));
  const void* nul = std::memchr(bytes.data() + begin, '\0', end - begin);
  if (nul) {
    end = static_cast<size_t>(static_cast<const char*>(nul) - bytes.data());
    out->nulLine = LineNumberAt(starts, end);
  }
  out->section = std::make_unique<MessageSection>();
  if (!out->section->LoadFromBytes(bytes.data() + begin, static_cast<int>(end - begin),
                                   LeadBytesOf(codePage))) {
    *error = "out of memory loading the message section";
    return false;
  }

  // Escapes never turn into line ends nor swallow one, so the section's
  // lines and the file's lines in the same span pair up one to one.
  const char* text = out->section->Text();
  const size_t length = static_cast<size_t>(out->section->Length());
  const auto rawLines = SplitLines(bytes.data(), begin, end);
  const auto readLines = SplitLines(text, 0, length, true);
  if (rawLines.size() != readLines.size()) {
    *error = "internal error: " + std::to_string(rawLines.size()) + " lines in the file, " +
             std::to_string(readLines.size()) + " in the loaded section";
    return false;
  }
  // A line that goes on past the loaded bytes is cut; the rest of it and
  // whatever follows are never read.
  const bool cut = end < bytes.size() && !IsLineEnd(bytes[end]);
  size_t restart = end;
  for (size_t i = 0; i < rawLines.size(); ++i) {
    const bool last = i + 1 == rawLines.size();
    size_t rawEnd = rawLines[i].second;
    if (last && cut) {
      while (rawEnd < bytes.size() && !IsLineEnd(bytes[rawEnd])) ++rawEnd;
      restart = rawEnd;
    }
    const std::string read(text + readLines[i].first, readLines[i].second - readLines[i].first);
    add(rawLines[i].first, rawEnd, last && cut ? LinePlace::CutOff : LinePlace::InSection, read);
    if (last && !cut && !read.empty()) out->openLastLine = out->lines.back().number;
  }
  addRaw(restart, bytes.size(), LinePlace::AfterSection);
  return true;
}

}  // namespace lngtool
