/*
 * Builds language file templates and the translations that fill them. TranslationsFromModule pairs
 * each string and dialog text of the program with the one at the same id or place in a translated
 * module. It converts both into the code page and files each translation under MakeKey's key of
 * the program's text. WriteTemplate then writes header comments and the marker line. For each
 * catalogue text it writes a blank line, one source comment per use and a KEY="translation" line.
 * The translation comes from the map when the key is present, otherwise from a default.
 */
#include "tools/lngtool/template.h"

#include "support/text.h"
#include "tools/lngtool/code_page.h"

namespace lngtool {

namespace {

// Every line gets CR LF after it, the last one included.
const char kLineEnd[] = "\r\n";

// A form feed ends a line for the program just as a line end does, and a NUL ends the section
// early. Either byte would break the entry it appears in.
bool Writable(const std::string& text) {
  return text.find('\f') == std::string::npos && text.find('\0') == std::string::npos;
}

// The first use with one of these two roles decides, whatever the text itself is. Without such a
// use, the program's own text is the default.
std::string DefaultTranslation(const ProgramText& text) {
  for (const TextUse& use : text.uses) {
    if (use.role == Role::DialogScale) return "100*100";
    if (use.role == Role::RightToLeft) return "LTR";
  }
  return text.text;
}

const DialogResource* FindDialog(const ProgramResources& resources, const std::u16string& name) {
  for (const DialogResource& dialog : resources.dialogs) {
    // Names must have equal lengths. Only a to z are folded, so "about" matches "ABOUT", while
    // non-ASCII units must be equal. The first match in directory order is returned.
    if (dialog.name.size() != name.size()) continue;
    bool same = true;
    // Resource names match without case, ASCII letters at least.
    for (size_t i = 0; i < name.size() && same; ++i) {
      char16_t a = dialog.name[i];
      char16_t b = name[i];
      if (a >= u'a' && a <= u'z') a = static_cast<char16_t>(a - 32);
      if (b >= u'a' && b <= u'z') b = static_cast<char16_t>(b - 32);
      same = a == b;
    }
    if (same) return &dialog;
  }
  return nullptr;
}

}  // namespace

bool WriteTemplate(const Catalogue& catalogue, const Translations& translations, int codePage,
                   const std::string& programName, std::string* out, std::string* error) {
  const std::string page = std::to_string(codePage);
  std::string file;
  // Lines are collected in a local buffer, so out is set only once every text has passed the
  // check.
  auto line = [&](const std::string& text) { file += text + kLineEnd; };
  line("; Language file for " + programName + ", made by lngtool for code page " + page + ".");
  line("; lngtool code page: " + page);
  line(";");
  line("; Save it in code page " + page + " (not UTF-8) and check it with lngtool check.");
  line("; Each entry is KEY=\"translation\". The key is made from the program's own");
  line("; text, shown in the comment above the entry: translate only the text between");
  line("; the double quotes, never the key. Escapes: \\\" \\\\ \\n \\r \\t.");
  line("; Lines starting with a semicolon are comments.");
  line("***messages***");
  for (const ProgramText& text : catalogue.Texts()) {
    const auto found = translations.find(text.key);
    const std::string translation =
        found != translations.end() ? found->second : DefaultTranslation(text);
    // Both the program's text, shown in the comments, and the translation are checked. A single
    // bad text fails the whole template.
    if (!Writable(text.text) || !Writable(translation)) {
      *error = "the text with key " + text.key +
               " holds a form feed or NUL byte, which a language file cannot carry";
      return false;
    }
    line("");
    for (const TextUse& use : text.uses) line(SourceComment(text, use));
    // Only the translation is escaped; the key is written as it is.
    line(text.key + "=\"" + EscapeText(translation) + "\"");
  }
  *out = file;
  return true;
}

bool TranslationsFromModule(const ProgramResources& program, const ProgramResources& module,
                            int codePage, Translations* out, std::vector<std::string>* notes,
                            std::string* error) {
  // The program's text keys the entry; the module's text is its translation.
  auto pair = [&](const std::u16string& source, const char* context, TextKind kind,
                  const std::u16string& translation, const std::string& where) {
    std::string sourceBytes;
    std::string translationBytes;
    // The key is computed from the program's text in the code page, as the program computes it, so
    // a character the code page lacks leaves no usable key and the call stops.
    if (!FromUtf16(source, codePage, &sourceBytes)) {
      *error = where + " of the program has characters that code page " + std::to_string(codePage) +
               " cannot hold";
      return false;
    }
    if (!FromUtf16(translation, codePage, &translationBytes)) {
      *error = where + " of the module, \"" + ToDisplay(translation) +
               "\", has characters that code page " + std::to_string(codePage) + " cannot hold";
      return false;
    }
    char key[16];
    // Strings get a null context; dialog texts get the dialog name's bytes, so the same text in
    // two dialogs gets two keys.
    MakeKey(key, sourceBytes.c_str(), context, kind);
    // out is not cleared, and emplace keeps the entry already there. Identical source texts in the
    // same context share one key, and only the first translation is kept; a differing later one
    // becomes a note.
    const auto done = out->emplace(key, translationBytes);
    if (!done.second && done.first->second != translationBytes)
      notes->push_back(where + ": the same text already has another translation, which is kept");
    return true;
  };

  for (const ResourceString& s : program.strings) {
    const ResourceString* match = nullptr;
    // The whole list is scanned without stopping, so if ids repeat, the last module string with
    // the id is used.
    for (const ResourceString& m : module.strings) {
      if (m.id == s.id) match = &m;
    }
    const std::string where = "string " + std::to_string(s.id);
    if (!match) {
      notes->push_back(where + " is not in the module");
      continue;
    }
    if (!pair(s.text, nullptr, TextKind::String, match->text, where)) return false;
  }
  for (const DialogResource& dialog : program.dialogs) {
    // Only dialogs named by a string are paired, since the name is the key's context. A dialog
    // named "RTL", in any case, is skipped.
    if (dialog.name.empty()) continue;
    const std::string name = ToDisplay(dialog.name);
    if (EqualsAsciiNoCase(name.c_str(), "RTL")) continue;
    const DialogResource* match = FindDialog(module, dialog.name);
    if (!match) {
      notes->push_back("dialog " + name + " is not in the module");
      continue;
    }
    std::string context;
    if (!FromUtf16(dialog.name, codePage, &context)) {
      *error = "the dialog name " + name + " has no form in code page " + std::to_string(codePage);
      return false;
    }
    if (!dialog.title.empty() &&
        !pair(dialog.title, context.c_str(), TextKind::Dialog, match->title, name + " title"))
      return false;
    // The module keeps the program's controls in the same order with the
    // same ids; a control out of step is left untranslated.
    for (size_t i = 0; i < dialog.controls.size(); ++i) {
      const DialogControl& control = dialog.controls[i];
      // Controls without text are skipped without a note.
      if (!control.hasText || control.text.empty()) continue;
      const std::string where = name + " control " + std::to_string(control.id);
      // Pairing goes by index, and the id must match too. If the program's third control has id
      // 1001 and the module's third has 1002, only a note results.
      if (i >= match->controls.size() || match->controls[i].id != control.id ||
          !match->controls[i].hasText) {
        notes->push_back(where + " has no counterpart at the same place in the module");
        continue;
      }
      if (!pair(control.text, context.c_str(), TextKind::Dialog, match->controls[i].text, where))
        return false;
    }
  }
  return true;
}

}  // namespace lngtool
