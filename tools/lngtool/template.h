// A language file template: every translatable text of the program as an
// entry, its source text in the comment above, in the code page the file is
// for. Loaded unchanged, it gives the program's own texts.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tools/lngtool/catalogue.h"

namespace lngtool {

// Translations for the entries by key, from a language module or an older
// file; a text without one gets its source text, a scale entry 100*100 and
// the right-to-left entry LTR.
using Translations = std::map<std::string, std::string>;

// The template's bytes, line ends CR LF. False, with `error`, when a text or
// translation holds a byte the file cannot carry (a form feed or NUL ends a
// line or the section whatever escapes surround it).
bool WriteTemplate(const Catalogue& catalogue, const Translations& translations, int codePage,
                   const std::string& programName, std::string* out, std::string* error);

// Translations paired by resource identity from a language module that has
// the program's string ids and dialogs: strings by id, dialog titles by the
// dialog's name, controls by their place in the dialog when their ids agree.
// `notes` name what could not be paired. False when a module text has no
// exact form in the code page.
bool TranslationsFromModule(const ProgramResources& program, const ProgramResources& module,
                            int codePage, Translations* out, std::vector<std::string>* notes,
                            std::string* error);

}  // namespace lngtool
