// What the translator's check reports about a language file: every entry the
// program would misread, cut, ignore or refuse, one finding per problem with
// the line it is on.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tools/lngtool/catalogue.h"
#include "tools/lngtool/language_file.h"

namespace lngtool {

struct Finding {
  int line;  // 0 when the finding concerns the whole file
  std::string message;
};

// How a line of the file reads: an entry, or what else it is.
enum class LineKind { Blank, Comment, SectionLine, Entry, Malformed };
struct EntryLine {
  std::string key;
  std::string translation;
};
// Classifies one line as the check sees it; for Malformed, `problem` says why.
LineKind ClassifyLine(const std::string& text, EntryLine* entry, std::string* problem);

// The program's texts as the template's source comments describe them: what
// check works from when no program is given.
Catalogue CatalogueFromComments(const LanguageFile& file);

// The code page the file says it is written in ("; lngtool code page: N"
// before the message section), whether lngtool can check it or not; 0 when
// the file says none.
int DeclaredCodePage(const LanguageFile& file);

// The well-formed entries of the loaded section by key, the first of each.
std::map<std::string, std::string> EntriesByKey(const LanguageFile& file);

// Checks every line of the file against the program's texts. `fromComments`
// only changes how an unknown key is explained. Findings come in line order.
std::vector<Finding> CheckLanguageFile(const LanguageFile& file, const Catalogue& catalogue,
                                       int codePage, bool fromComments);

}  // namespace lngtool
