// The program's translatable texts as the language file keys them: each text
// in the code page, with its kind, context and key, and every place the
// program shows it (a text shared by two places has one entry and both
// rules apply to it).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "lang/message_section.h"
#include "tools/lngtool/pe_resources.h"

namespace lngtool {

enum class Role { String, DialogTitle, DialogControl, DialogScale, RightToLeft };

struct TextUse {
  Role role;
  int32_t id;          // string id or control id; 0 otherwise
  std::string dialog;  // the dialog's resource name for the dialog roles
};

struct ProgramText {
  TextKind kind;
  std::string context;  // empty: none
  std::string text;     // code page bytes, as the program computes the key over them
  std::string key;
  std::vector<TextUse> uses;
};

// Bytes of translation the program's buffer holds for a use, terminator not
// counted: a longer one is cut.
int TranslationLimit(Role role);

// The string ids the program formats with one path for "%s".
bool IsFormatString(int32_t id);
// The string ids whose translations become link file names in the program group.
bool IsLinkName(int32_t id);

class Catalogue {
 public:
  // Adds a use; a text with the same key gains the use instead.
  void Add(TextKind kind, const std::string& context, const std::string& text, const TextUse& use);
  const ProgramText* Find(const std::string& key) const;
  const std::vector<ProgramText>& Texts() const { return texts_; }
  bool Empty() const { return texts_.empty(); }

 private:
  std::vector<ProgramText> texts_;
  std::map<std::string, size_t> byKey_;
};

// The right-to-left entry, the strings, and for every dialog named by a
// string its scale entry, its title and its controls' texts, empty ones left
// out as the program leaves them. False, with the text named in `error`, when
// a text has no exact form in the code page. `notes` receive what was left out.
bool CatalogueFromResources(const ProgramResources& resources, int codePage, Catalogue* out,
                            std::vector<std::string>* notes, std::string* error);

// The text as it must stand between the quotes of an entry: backslash, double
// quote, line feed, carriage return and tab escaped. Byte by byte, so a
// double-byte character whose second byte is a backslash gets one more after
// it: the program drops that one, and programs that resolved escapes byte by
// byte read the pair back as the character.
std::string EscapeText(const std::string& text);

// The comment line written above an entry, naming the use and showing the
// source text, and its reading back from a section line (escapes resolved).
// The two are one grammar, so check can work from a template's comments.
std::string SourceComment(const ProgramText& text, const TextUse& use);
bool ParseSourceComment(const std::string& line, TextKind* kind, std::string* context,
                        std::string* text, TextUse* use);

}  // namespace lngtool
