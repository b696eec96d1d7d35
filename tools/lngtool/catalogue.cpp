/*
 * Builds the catalogue of the program's translatable texts, either from the module's string and
 * dialog resources or, through ParseSourceComment, from a template's source comments, and writes
 * and reads those comment lines. Catalogue::Add merges uses by key: byKey_ maps each key to an
 * index in texts_, so a text shown in several places keeps one entry holding every use.
 * SourceComment and ParseSourceComment share the prefixes below, so a comment written for a use
 * reads back as the same kind, context and use; the scale comment carries no text and reads back
 * with an empty one, as CatalogueFromResources adds it.
 */
#include "tools/lngtool/catalogue.h"

#include <cstdlib>

#include "resources/resource_ids.h"
#include "support/config.h"
#include "support/text.h"
#include "tools/lngtool/code_page.h"

namespace lngtool {

namespace {

// Shared by SourceComment and ParseSourceComment; the parser skips it by its sizeof less one, the
// terminator not counted.
const char kStringPrefix[] = "; string ";
// Matched by ParseSourceComment as a whole line, before any other form, since it names no dialog.
const char kRightToLeftComment[] =
    "; right-to-left layout: RTL mirrors every dialog, LTR leaves them as they are";

// A text shorter than the prefix compares unequal, so no length check is needed first.
bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// `"text"` closing the line: the text between the first quote and the last.
bool QuotedTail(const std::string& line, size_t from, std::string* text) {
  // Needs two distinct quote positions, at `from` and at the last byte; quotes between them are
  // kept as they stand, so `"a"b"` from 0 gives `a"b`.
  if (line.size() < from + 2 || line[from] != '"' || line.back() != '"') return false;
  *text = line.substr(from + 1, line.size() - from - 2);
  return true;
}

// A decimal number at `at`, with an optional minus; moves `at` past it.
bool Number(const std::string& line, size_t* at, int32_t* value) {
  size_t end = *at;
  if (end < line.size() && line[end] == '-') ++end;
  // At most ten digits are taken, so an eleven-digit run stops early and the caller's ": " check
  // then fails.
  const size_t digits = end;
  while (end < line.size() && line[end] >= '0' && line[end] <= '9' && end - digits < 10) ++end;
  // A lone minus, or no digit at all, fails without moving `at` or writing `value`.
  if (end == digits) return false;
  const long long parsed = std::strtoll(line.substr(*at, end - *at).c_str(), nullptr, 10);
  // A ten-digit run such as 4294967296 parses but is refused here, leaving `value` and `at`
  // untouched.
  if (parsed < INT32_MIN || parsed > INT32_MAX) return false;
  *value = static_cast<int32_t>(parsed);
  *at = end;
  return true;
}

}  // namespace

int TranslationLimit(Role role) {
  switch (role) {
    // Each limit is the size of the program's buffer for that use less one for the terminator; the
    // right-to-left entry's is a path buffer.
    case Role::String: return config::kStringSize - 1;
    case Role::DialogScale: return config::kScaleEntrySize - 1;
    case Role::DialogTitle:
    case Role::DialogControl: return config::kWindowTextSize - 1;
    case Role::RightToLeft: return config::kPathSize - 1;
  }
  // Reached only for a value outside the enum.
  return 0;
}

bool IsFormatString(int32_t id) {
  return id == IDS_DELETE_BY_HAND || id == IDS_CANNOT_OPEN_LIST || id == IDS_UNUSABLE_PLACE ||
         id == IDS_FOLDER_NOT_ENTERED || id == IDS_UNSPELLABLE_PLACE || id == IDS_SETUP_WITHOUT_LIST;
}

bool IsLinkName(int32_t id) { return id == IDS_HELP_LINK || id == IDS_MANUAL_LINK; }

void Catalogue::Add(TextKind kind, const std::string& context, const std::string& text,
                    const TextUse& use) {
  char key[16];
  // An empty context goes to MakeKey as null, so a string's key is made without any context.
  MakeKey(key, text.c_str(), context.empty() ? nullptr : context.c_str(), kind);
  const auto found = byKey_.find(key);
  // A text already keyed gains only the new use; its kind, context and text stay those of its
  // first Add.
  if (found != byKey_.end()) {
    texts_[found->second].uses.push_back(use);
    return;
  }
  // The index is stored rather than a pointer so it stays good as texts_ grows.
  byKey_[key] = texts_.size();
  texts_.push_back({kind, context, text, key, {use}});
}

const ProgramText* Catalogue::Find(const std::string& key) const {
  const auto found = byKey_.find(key);
  // The pointer handed out points into texts_, so it lasts only until the next Add.
  return found == byKey_.end() ? nullptr : &texts_[found->second];
}

// Stops at the first text the code page cannot hold, with `out` keeping what was added before it.
bool CatalogueFromResources(const ProgramResources& resources, int codePage, Catalogue* out,
                            std::vector<std::string>* notes, std::string* error) {
  auto convert = [&](const std::u16string& text, const std::string& where, std::string* bytes) {
    if (FromUtf16(text, codePage, bytes)) return true;
    *error = where + " \"" + ToDisplay(text) + "\" has characters that code page " +
             std::to_string(codePage) + " cannot hold";
    return false;
  };

  // Added before any resource, keyed on text and context both LTR, matching what
  // ParseSourceComment returns for the right-to-left comment.
  out->Add(TextKind::Dialog, "LTR", "LTR", {Role::RightToLeft, 0, "LTR"});
  for (const ResourceString& s : resources.strings) {
    std::string text;
    if (!convert(s.text, "string " + std::to_string(s.id), &text)) return false;
    // An over-long string is still catalogued; it is only noted.
    if (text.size() > static_cast<size_t>(TranslationLimit(Role::String)))
      notes->push_back("string " + std::to_string(s.id) + " is cut by the program's buffer");
    out->Add(TextKind::String, "", text, {Role::String, static_cast<int32_t>(s.id), ""});
  }
  for (const DialogResource& dialog : resources.dialogs) {
    // A name is the context of every entry of a dialog, so a dialog known only by its ordinal gets
    // none.
    if (dialog.name.empty()) {
      notes->push_back("dialog #" + std::to_string(dialog.ordinal) +
                       " is named by a number: the program names its dialogs, so it is left out");
      continue;
    }
    std::string name;
    if (!convert(dialog.name, "a dialog name", &name)) return false;
    // A language module's marker resource, never shown.
    if (EqualsAsciiNoCase(name.c_str(), "RTL")) continue;
    // Every named dialog gets a scale entry with empty text, whether or not it has a title or any
    // control text.
    out->Add(TextKind::Dialog, name, "", {Role::DialogScale, 0, name});
    std::string title;
    if (!convert(dialog.title, "the title of " + name, &title)) return false;
    if (!title.empty()) out->Add(TextKind::Dialog, name, title, {Role::DialogTitle, 0, name});
    for (const DialogControl& control : dialog.controls) {
      // Controls without text, or with an empty one, get no entry.
      if (!control.hasText || control.text.empty()) continue;
      std::string text;
      if (!convert(control.text, name + " control " + std::to_string(control.id), &text))
        return false;
      // The program reads a window's text into a buffer of this size; a
      // longer text would be looked up cut and never match.
      if (text.size() > static_cast<size_t>(TranslationLimit(Role::DialogControl)))
        notes->push_back(name + " control " + std::to_string(control.id) +
                         " has a text too long for the program to look up");
      out->Add(TextKind::Dialog, name, text, {Role::DialogControl, control.id, name});
    }
  }
  return true;
}

std::string EscapeText(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    switch (c) {
      case '\\': escaped += "\\\\"; break;
      case '"': escaped += "\\\""; break;
      case '\n': escaped += "\\n"; break;
      case '\r': escaped += "\\r"; break;
      case '\t': escaped += "\\t"; break;
      default: escaped.push_back(c); break;
    }
  }
  return escaped;
}

// Builds the comment from the use, e.g. control 1001 of SETUPDLG with text OK gives `; SETUPDLG
// control 1001: "OK"`.
std::string SourceComment(const ProgramText& text, const TextUse& use) {
  const std::string quoted = "\"" + EscapeText(text.text) + "\"";
  switch (use.role) {
    case Role::String: return kStringPrefix + std::to_string(use.id) + ": " + quoted;
    case Role::DialogTitle: return "; " + use.dialog + " title: " + quoted;
    case Role::DialogControl:
      return "; " + use.dialog + " control " + std::to_string(use.id) + ": " + quoted;
    case Role::DialogScale:
      return "; " + use.dialog +
             " scale: width*height in percent, 100*100 leaves the dialog as it is";
    case Role::RightToLeft: return kRightToLeftComment;
  }
  // Reached only for a value outside the enum.
  return ";";
}

bool ParseSourceComment(const std::string& line, TextKind* kind, std::string* context,
                        std::string* text, TextUse* use) {
  if (line == kRightToLeftComment) {
    *kind = TextKind::Dialog;
    *context = "LTR";
    *text = "LTR";
    *use = {Role::RightToLeft, 0, "LTR"};
    return true;
  }
  // A `; string ` line that does not parse as a string falls through to the dialog forms below,
  // with `string` taken as the dialog name.
  if (StartsWith(line, kStringPrefix)) {
    size_t at = sizeof(kStringPrefix) - 1;
    int32_t id = 0;
    if (Number(line, &at, &id) && line.compare(at, 2, ": ") == 0 &&
        QuotedTail(line, at + 2, text)) {
      *kind = TextKind::String;
      context->clear();
      *use = {Role::String, id, ""};
      return true;
    }
  }
  if (!StartsWith(line, "; ")) return false;
  // The dialog name runs from after "; " to the next space and must not be empty.
  const size_t nameEnd = line.find(' ', 2);
  if (nameEnd == std::string::npos || nameEnd == 2) return false;
  const std::string name = line.substr(2, nameEnd - 2);
  if (name.find('"') != std::string::npos) return false;
  // Kind and context are written before the form is known, so a false return can leave them
  // changed.
  const std::string rest = line.substr(nameEnd + 1);
  *kind = TextKind::Dialog;
  *context = name;
  // "title: " is seven bytes, so the quoted text starts at offset 7 of `rest`.
  if (StartsWith(rest, "title: ") && QuotedTail(rest, 7, text)) {
    *use = {Role::DialogTitle, 0, name};
    return true;
  }
  // The scale comment shows no text, so the text comes back empty, as the scale entry is keyed.
  if (StartsWith(rest, "scale: ")) {
    text->clear();
    *use = {Role::DialogScale, 0, name};
    return true;
  }
  if (StartsWith(rest, "control ")) {
    // "control " is eight bytes; e.g. `control 1001: "OK"` reads id 1001, finds ": " at 12 and the
    // opening quote at 14.
    size_t at = 8;
    int32_t id = 0;
    if (Number(rest, &at, &id) && rest.compare(at, 2, ": ") == 0 &&
        QuotedTail(rest, at + 2, text)) {
      *use = {Role::DialogControl, id, name};
      return true;
    }
  }
  return false;
}

}  // namespace lngtool
