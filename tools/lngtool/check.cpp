#include "tools/lngtool/check.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>

#include "support/config.h"
#include "support/format.h"
#include "support/paths.h"
#include "support/text.h"
#include "tools/lngtool/code_page.h"

namespace lngtool {

namespace {

// Looked for only in lines before the section, after an optional byte-order mark.
const char kCodePageDeclaration[] = "; lngtool code page: ";
// A scale of more than ten times, or of nothing, is a typing error: the
// program would lay the dialog out far beyond any screen or make it vanish.
const long kLargestScale = 1000;

// The program-wide lead-byte table set to a code page while a check runs.
class LeadBytesScope {
 public:
  // Saves the current table before replacing it, so the destructor puts back whatever was set
  // before the check.
  explicit LeadBytesScope(int codePage) : saved_(g_leadBytes) { UseLeadBytesOf(codePage); }
  ~LeadBytesScope() { g_leadBytes = saved_; }
  // Not copyable, so the saved table is restored exactly once.
  LeadBytesScope(const LeadBytesScope&) = delete;
  LeadBytesScope& operator=(const LeadBytesScope&) = delete;

 private:
  LeadByteTable saved_;
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Names a use in messages, e.g. `SETUPDLG control 1001` or `string 12`.
std::string Describe(const TextUse& use) {
  switch (use.role) {
    case Role::String: return "string " + std::to_string(use.id);
    case Role::DialogTitle: return use.dialog + " title";
    case Role::DialogControl: return use.dialog + " control " + std::to_string(use.id);
    case Role::DialogScale: return use.dialog + " scale entry";
    case Role::RightToLeft: return "right-to-left entry";
  }
  return "text";
}

// "%s" and other conversions, counted as the program's formatter sees them.
std::string FormatProblem(const std::string& translation) {
  int strings = 0;
  // Walks by characters with NextChar so a trail byte equal to '%' is never taken as a conversion.
  for (const char* p = translation.c_str(); *p;) {
    if (*p != '%') {
      p = NextChar(g_leadBytes, p);
      continue;
    }
    // At a '%' that ends the text, p[1] is the terminator, which is neither 's' nor '%', so the
    // function returns before p can pass the end.
    if (p[1] == 's')
      ++strings;
    else if (p[1] != '%')
      return "has a % conversion other than %s (write %% for a percent sign)";
    // Skips both bytes of %s or %%; e.g. `%s and %s` counts 2.
    p += 2;
  }
  // Reached only when every conversion is %s or %%; the count is whatever was found, e.g. 0 for a
  // text that dropped the %s.
  return "has " + std::to_string(strings) + " %s where the program fills in exactly one";
}

// Characters the system refuses in a file name, walked by characters so a
// trail byte is never taken for one.
// "W*H" with two plain decimal numbers; the reason when not.
std::string ScaleProblem(const std::string& entry) {
  // Only the first '*' splits, so `12*3*4` fails because its height part `3*4` is not a number.
  const size_t star = entry.find('*');
  // At most nine digits each, so atol below cannot overflow a long.
  auto isNumber = [](const std::string& s) {
    return !s.empty() && s.size() <= 9 &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (star == std::string::npos || !isNumber(entry.substr(0, star)) ||
      !isNumber(entry.substr(star + 1)))
    return "is not two numbers joined by '*' (width*height in percent, as in 120*110)";
  const long width = std::atol(entry.substr(0, star).c_str());
  const long height = std::atol(entry.substr(star + 1).c_str());
  // e.g. `120*110` passes; `0*100` and `1001*100` fail here.
  if (width < 1 || height < 1 || width > kLargestScale || height > kLargestScale)
    return "has a percentage outside 1 to " + std::to_string(kLargestScale);
  return "";
}

std::string Quote(const std::string& bytes, int codePage) {
  return "\"" + ToDisplay(bytes, codePage) + "\"";
}

// What the rules of one use say about a translation.
void CheckUse(const TextUse& use, const std::string& translation, int codePage,
              std::vector<std::string>* problems) {
  const std::string what = Describe(use);
  const int limit = TranslationLimit(use.role);
  // Bytes in the code page are compared with each use's limit; a text shared by several uses is
  // checked against each, so one entry can report once per use.
  if (translation.size() > static_cast<size_t>(limit))
    problems->push_back("translation of " + what + " is " + std::to_string(translation.size()) +
                        " bytes; the program's buffer holds " + std::to_string(limit) +
                        " and cuts the rest");
  switch (use.role) {
    case Role::String:
      // Only the listed format strings are checked; other strings may hold any percent signs.
      if (IsFormatString(use.id) && !IsOneStringFormat(translation.c_str()))
        problems->push_back("translation of " + what + " " + FormatProblem(translation) +
                            "; the program shows its own text instead");
      // The three link checks are exclusive: only the first one that fails is reported.
      if (IsLinkName(use.id)) {
        if (!IsPlainFileName(translation.c_str()))
          problems->push_back("link name " + Quote(translation, codePage) + " of " + what +
                              " would leave the program group (empty, a path separator, a "
                              "colon, or only dots and blanks); the program makes no such link");
        else if (HasForbiddenNameCharacter(translation.c_str()))
          problems->push_back("link name " + Quote(translation, codePage) + " of " + what +
                              " holds a character no file name may hold (< > \" | ? * or a "
                              "control character); the link cannot be saved");
        else if (IsDeviceName(translation.c_str()))
          problems->push_back("link name " + Quote(translation, codePage) + " of " + what +
                              " names a device (CON, NUL, COM1 and the like), whatever follows "
                              "its first dot; the link cannot be saved");
      }
      break;
    case Role::DialogScale: {
      // An empty result means the entry is a valid scale.
      const std::string problem = ScaleProblem(translation);
      if (!problem.empty())
        problems->push_back(what + " " + Quote(translation, codePage) + " " + problem);
      break;
    }
    case Role::RightToLeft:
      // Exact and case-sensitive: `rtl` or ` RTL` are refused.
      if (translation != "RTL" && translation != "LTR")
        problems->push_back(what + " " + Quote(translation, codePage) +
                            " must be RTL or LTR, in capitals");
      break;
    case Role::DialogTitle:
    // Titles and control texts have only the length rule above.
    case Role::DialogControl: break;
  }
}

std::string CodePageName(int codePage) {
  switch (codePage) {
    case 936: return "code page 936 (GBK, Simplified Chinese)";
    case 1252: return "code page 1252 (Windows-1252, Western European)";
    default: return "code page " + std::to_string(codePage);
  }
}

}  // namespace

LineKind ClassifyLine(const std::string& text, EntryLine* entry, std::string* problem) {
  // An empty line counts as blank, which keeps the text[0] reads below in range.
  if (std::all_of(text.begin(), text.end(), IsBlank)) return LineKind::Blank;
  if (text[0] == ';') return LineKind::Comment;
  if (text[0] == '*') return LineKind::SectionLine;
  // A line starting with anything but a comment, section mark or eight hex digits cannot be an
  // entry.
  if (text.size() < 8 || !std::all_of(text.begin(), text.begin() + 8, IsHexDigit)) {
    *problem =
        "malformed line: neither a comment (;) nor an entry KEY=\"translation\" "
        "with a key of 8 hexadecimal digits at the start of the line";
    return LineKind::Malformed;
  }
  // The key is the first eight bytes; e.g. `0123abcd="Hi"  ` gives key 0123abcd.
  entry->key = text.substr(0, 8);
  if (std::any_of(entry->key.begin(), entry->key.end(),
                  [](char c) { return c >= 'A' && c <= 'F'; })) {
    *problem = "malformed entry: the key " + entry->key +
               " has capital letters, and the program matches only lowercase keys";
    return LineKind::Malformed;
  }
  if (text.size() < 10 || text[8] != '=' || text[9] != '"') {
    *problem = "malformed entry: '=\"' must follow the key directly";
    return LineKind::Malformed;
  }
  // Index 9 is a quote, so rfind never returns npos; a result of 9 means the opening quote is the
  // only one.
  const size_t close = text.rfind('"');
  if (close < 10) {
    *problem = "malformed entry: the closing double quote is missing";
    return LineKind::Malformed;
  }
  if (!std::all_of(text.begin() + static_cast<long>(close) + 1, text.end(), IsBlank)) {
    *problem = "malformed entry: text after the closing double quote (the program ignores it)";
    return LineKind::Malformed;
  }
  // The translation is taken as written, escapes unresolved; for `0123abcd="Hi"  ` it is Hi, the
  // trailing blanks allowed.
  entry->translation = text.substr(10, close - 10);
  return LineKind::Entry;
}

Catalogue CatalogueFromComments(const LanguageFile& file) {
  Catalogue catalogue;
  for (const FileLine& line : file.lines) {
    // Only section lines count; comments that do not parse as source comments are skipped, and Add
    // merges repeated ones into uses of one text.
    if (line.place != LinePlace::InSection) continue;
    TextKind kind;
    std::string context;
    std::string text;
    TextUse use;
    if (ParseSourceComment(line.text, &kind, &context, &text, &use))
      catalogue.Add(kind, context, text, use);
  }
  return catalogue;
}

int DeclaredCodePage(const LanguageFile& file) {
  const std::string prefix = kCodePageDeclaration;
  for (const FileLine& line : file.lines) {
    // Stops at the first line of the section, so a declaration inside it is not read.
    if (line.place != LinePlace::BeforeSection) break;
    // An editor's byte-order mark may stand before the first line.
    const size_t mark = line.text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    if (line.text.compare(mark, prefix.size(), prefix) == 0) {
      std::string value = line.text.substr(mark + prefix.size());
      while (!value.empty() && IsBlank(value.back())) value.pop_back();
      return ParseCodePageNumber(value);
    }
  }
  // 0 when no line before the section declares a code page.
  return 0;
}

std::map<std::string, std::string> EntriesByKey(const LanguageFile& file) {
  std::map<std::string, std::string> entries;
  for (const FileLine& line : file.lines) {
    EntryLine entry;
    std::string problem;
    if (line.place == LinePlace::InSection &&
        ClassifyLine(line.text, &entry, &problem) == LineKind::Entry)
      entries.emplace(entry.key, entry.translation);
  }
  return entries;
}

namespace {

// One check of a language file against the program's texts, step by step.
class FileCheck {
 public:
  FileCheck(const LanguageFile& file, const Catalogue& catalogue, int codePage, bool fromComments)
      : file_(file), catalogue_(catalogue), codePage_(codePage), fromComments_(fromComments) {}

  std::vector<Finding> Run() {
    CheckWholeFile();
    // A UTF-8 file's texts are all misread; line by line that would only be
    // the same finding over and over.
    if (file_.utf8 == Utf8Sign::Utf8Text) return findings_;
    // Must run before the line walk: CheckEntry and CheckProgramReading look up firstLine_ and
    // duplicated_ for keys that may appear on later lines.
    CollectKeys();
    for (const FileLine& line : file_.lines) CheckLine(line);
    std::stable_sort(findings_.begin(), findings_.end(),
                     [](const Finding& a, const Finding& b) { return a.line < b.line; });
    return findings_;
  }

 private:
  void Report(int line, const std::string& message) { findings_.push_back({line, message}); }

  // What keeps the program from reading the section at all, or past a point.
  void CheckWholeFile() {
    if (file_.utf8 == Utf8Sign::Utf8Text)
      Report(0, "the file is UTF-8, and the program reads it in " + CodePageName(codePage_) +
                    ", so its texts would come out garbled and their keys would not match: "
                    "save it in code page " + std::to_string(codePage_) + " and check it again");
    else if (file_.utf8 == Utf8Sign::MarkOnly)
      Report(0, "the file starts with a UTF-8 byte-order mark (saved as UTF-8): save it in " +
                    CodePageName(codePage_) + ", without the mark");
    if (!file_.hasMarker) {
      Report(0, "no message section: the line ***messages*** is missing, lies beyond the first " +
                    std::to_string(config::kMarkerBlockCount *
                                   (config::kMarkerBlockSize - config::kMarkerOverlap)) +
                    " bytes, or is in the last 16 bytes of the file (end it with a line end)");
    }
    // nulLine is the number of the line holding the NUL byte, 0 when there is none.
    if (file_.nulLine)
      Report(file_.nulLine, "a NUL byte ends the message section here; the rest is not read");
  }

  // Each key's first line in the section, and the keys given more than once.
  void CollectKeys() {
    for (const FileLine& line : file_.lines) {
      EntryLine entry;
      std::string problem;
      // emplace fails on a key's second and later entries, which marks the key duplicated;
      // firstLine_ keeps the earliest line.
      if (line.place == LinePlace::InSection &&
          ClassifyLine(line.text, &entry, &problem) == LineKind::Entry &&
          !firstLine_.emplace(entry.key, line.number).second)
        duplicated_.insert(entry.key);
    }
  }

  void CheckLine(const FileLine& line) {
    EntryLine entry;
    std::string problem;
    // Classified before the place is checked, though lines outside the section use only their raw
    // text.
    const LineKind kind = ClassifyLine(line.text, &entry, &problem);
    if (line.place != LinePlace::InSection) {
      CheckUnreadLine(line);
      return;
    }
    // Comments pile up in commentKeys_ until the next entry; blank and section lines leave them,
    // so a blank line between a comment and its entry still links the two.
    if (kind == LineKind::Comment) {
      RememberSourceComment(line);
      return;
    }
    if (kind == LineKind::Blank || kind == LineKind::SectionLine) return;
    if (kind == LineKind::Malformed) {
      Report(line.number, problem);
      // A malformed line breaks the link between the comments above it and any later entry.
      commentKeys_.clear();
      return;
    }
    // A moved-from map is valid but unspecified, so it is cleared to start empty for the next
    // entry.
    const std::map<std::string, int> above = std::move(commentKeys_);
    commentKeys_.clear();
    CheckEntry(line, entry, above);
  }

  // A line the program never reads, or reads only in part: worth a word
  // when it was meant as an entry (cut or unread lines need not be whole
  // entries to be meant as ones).
  void CheckUnreadLine(const FileLine& line) {
    // Looks at the raw line: eight hex digits then '=' count as meant to be an entry, even when
    // the line was cut after that.
    const bool meant = line.raw.size() > 8 && line.raw[8] == '=' &&
                       std::all_of(line.raw.begin(), line.raw.begin() + 8, IsHexDigit);
    if (!meant) return;
    // Lines in the section never come here, so only the places outside it are told apart.
    switch (line.place) {
      case LinePlace::BeforeSection:
        // Without a marker the whole-file finding says it all.
        if (file_.hasMarker)
          Report(line.number, "entry before the ***messages*** line: the program ignores it");
        break;
      case LinePlace::CutOff:
        Report(line.number, file_.nulLine ? "entry cut by a NUL byte: the program reads it only "
                                            "up to there"
                                          : "entry cut by the end of the " +
                                                std::to_string(config::kSectionSize) +
                                                " bytes the program reads of the message section");
        break;
      default:
        Report(line.number, file_.nulLine
                                ? "entry after a NUL byte: the program does not read it"
                                : "entry beyond the " + std::to_string(config::kSectionSize) +
                                      " bytes the program reads of the message section");
        break;
    }
  }

  // The key of a source comment, for the entry right below it.
  void RememberSourceComment(const FileLine& line) {
    TextKind textKind;
    std::string context;
    std::string text;
    TextUse use;
    if (ParseSourceComment(line.text, &textKind, &context, &text, &use)) {
      // Keyed exactly as Catalogue::Add keys a text, so it compares with the entry's key; a text
      // shown in several places can have several comments, each adding its own key.
      char key[16];
      MakeKey(key, text.c_str(), context.empty() ? nullptr : context.c_str(), textKind);
      commentKeys_.emplace(key, line.number);
    }
  }

  // `above`: the keys of the source comments right above the entry.
  void CheckEntry(const FileLine& line, const EntryLine& entry,
                  const std::map<std::string, int>& above) {
    // Every repeat is reported on its own line, naming the first; the first occurrence itself is
    // not.
    if (duplicated_.count(entry.key) && firstLine_[entry.key] != line.number)
      Report(line.number, "duplicate key " + entry.key + ", first on line " +
                              std::to_string(firstLine_[entry.key]) +
                              ": the program takes either translation");
    const ProgramText* text = catalogue_.Find(entry.key);
    // An unknown key ends the check of the entry, as no use and so no rule applies to it.
    if (!text) {
      Report(line.number, "unknown key " + entry.key +
                              (fromComments_ ? ": no source comment of this file has it (check "
                                               "against the program to be sure)"
                                             : ": no text of the program has it"));
      return;
    }
    if (!above.empty() && !above.count(entry.key)) {
      int nearest = 0;
      for (const auto& comment : above) nearest = std::max(nearest, comment.second);
      Report(line.number, "the key " + entry.key +
                              " is not that of the source text above it (line " +
                              std::to_string(nearest) + ")");
    }
    std::vector<std::string> problems;
    for (const TextUse& use : text->uses) CheckUse(use, entry.translation, codePage_, &problems);
    for (const std::string& p : problems) Report(line.number, p);
    CheckProgramReading(line, entry, *text);
  }

  // What the program itself makes of the entry, when nothing else competes
  // for the key: it differs for a last line without a line end.
  void CheckProgramReading(const FileLine& line, const EntryLine& entry, const ProgramText& text) {
    // Skipped for a duplicated key, since the program may take the other translation, and when
    // there is no section to read with.
    if (duplicated_.count(entry.key) || !file_.section) return;
    std::vector<char> read(static_cast<size_t>(config::kSectionSize + config::kSectionSlack));
    // The program's own lookup, given the source text and context as the program passes them,
    // fills `read` with what it would show.
    file_.section->TranslateText(read.data(), static_cast<int>(read.size()), text.text.c_str(),
                                 text.context.empty() ? nullptr : text.context.c_str(), text.kind);
    // A match means the program reads what the file says, so nothing is reported.
    if (entry.translation == read.data()) return;
    std::string why;
    const std::string shown = read.data();
    // Any difference is reported; `why` stays empty when neither known cause fits.
    if (line.number == file_.openLastLine) {
      why = " (the last line, without a line end, is read up to " +
            std::to_string(config::kLastLineSpan) + " bytes)";
    } else if (shown.size() + 1 == entry.translation.size() &&
               entry.translation.compare(0, shown.size(), shown) == 0 &&
               g_leadBytes.flags[static_cast<unsigned char>(entry.translation.back())]) {
      // e.g. a five-byte translation read back as its first four bytes, the fifth being a lead
      // byte of the code page, so it pairs with the closing quote.
      why = " (its last byte starts a double-byte character of code page " +
            std::to_string(codePage_) + ", which the closing quote cannot end: is the file "
            "saved in that code page?)";
    }
    Report(line.number,
           "the program reads this translation as " + Quote(shown, codePage_) + why);
  }

  const LanguageFile& file_;
  const Catalogue& catalogue_;
  const int codePage_;
  const bool fromComments_;
  // In report order until Run sorts them by line.
  std::vector<Finding> findings_;
  // Each entry key's first line number in the section.
  std::map<std::string, int> firstLine_;
  std::set<std::string> duplicated_;
  // Keys of the source comments since the last entry or malformed line, each with its line number.
  std::map<std::string, int> commentKeys_;
};

}  // namespace

std::vector<Finding> CheckLanguageFile(const LanguageFile& file, const Catalogue& catalogue,
                                       int codePage, bool fromComments) {
  // Held for the whole run, so every walk and the program's reading use this code page, and the
  // earlier table comes back on return, even by an exception.
  const LeadBytesScope leadBytes(codePage);
  return FileCheck(file, catalogue, codePage, fromComments).Run();
}

}  // namespace lngtool
