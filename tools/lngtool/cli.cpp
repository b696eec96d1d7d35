/*
 * Turns lngtool's argument list into one of two commands and writes everything to two strings:
 * standard output text to `out`, messages to `err`. RunLngtool answers help and version itself,
 * then ParseOptions fills one Options from every argument after the command word, and Template or
 * Check checks how many positionals it got before doing any work. Template builds a Catalogue from
 * the program, gathers translations from a module and then from an older language file, and writes
 * the template. Check reads the file's bytes once, parses them with code page 0 to learn the
 * declared code page, then parses the same bytes again in the chosen page. Every failure appends
 * an "lngtool: path: reason" line and returns 2.
 */
#include "tools/lngtool/cli.h"

#include <cstdio>
#include <memory>

#include "resources/version.h"
#include "tools/lngtool/catalogue.h"
#include "tools/lngtool/check.h"
#include "tools/lngtool/code_page.h"
#include "tools/lngtool/language_file.h"
#include "tools/lngtool/pe_resources.h"
#include "tools/lngtool/template.h"

namespace lngtool {

namespace {

const int kDefaultCodePage = 936;  // the program's own texts are Chinese
// 64 MiB and 16 MiB: the size limits handed to ReadWholeFile for a program and for a language
// file.
const size_t kProgramSizeLimit = 64u << 20;
const size_t kLanguageFileSizeLimit = 16u << 20;

const char kUsage[] =
    "usage: lngtool template [--codepage 936|1252] [--from MODULE.dll] [--merge OLD.lng]\n"
    "                        [--force] PROGRAM.exe [OUT.lng]\n"
    "       lngtool check [--codepage 936|1252] FILE.lng [PROGRAM.exe]\n"
    "       lngtool --version\n"
    "\n"
    "template  writes a language file with every translatable text of PROGRAM.exe\n"
    "          (to OUT.lng, or to standard output), each text's source in a comment.\n"
    "          --from takes the translations from a language module with the same\n"
    "          string ids and dialogs; --merge keeps those of an older language file.\n"
    "          An existing OUT.lng is replaced only with --force.\n"
    "check     reports, one line each, what the program would misread, cut or\n"
    "          refuse in FILE.lng: unknown keys, %s lost or added, translations too\n"
    "          long, link names leaving the program group, malformed entries, scale\n"
    "          entries that are not two numbers, a file saved as UTF-8. Without\n"
    "          PROGRAM.exe the texts come from the file's own source comments. Exit\n"
    "          status 1 when it found any.\n"
    "--codepage  the code page of the file and of the systems it is for; default:\n"
    "          what the file declares, else 936. Systems of other code pages take a\n"
    "          translated language module instead (docs/translating.md).\n";

// codePage 0 means none was given: Template then uses kDefaultCodePage, Check the page the file
// declares. positional holds the non-option arguments in order, without the command word.
struct Options {
  int codePage = 0;
  bool force = false;
  std::string from;
  std::string merge;
  std::vector<std::string> positional;
};

// Usage makes RunLngtool append kUsage; Refused returns status 2 with only the message already
// written.
enum class ParseResult { Ok, Usage, Refused };

// Options may stand anywhere; "--" ends them. A code page lngtool cannot
// handle is refused with the way to go instead (Refused: no usage after it).
ParseResult ParseOptions(const std::vector<std::string>& arguments, Options* options,
                         std::string* err) {
  // After "--", every argument counts as positional even if it starts with '-'; an empty argument
  // and a lone "-" are positional at any point.
  bool optionsDone = false;
  // Starts at 1 because arguments[0] is the command word that RunLngtool dispatches on.
  for (size_t i = 1; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if (optionsDone || a.empty() || a[0] != '-' || a == "-") {
      options->positional.push_back(a);
      continue;
    }
    if (a == "--") {
      optionsDone = true;
      continue;
    }
    if (a == "--force") {
      options->force = true;
      continue;
    }
    // "--codepage=1252" splits at the first '=' into name "--codepage" and value "1252".
    // "--force=1" leaves the name "--force=1"… rather, the name "--force", which the check below
    // does not accept, so it is reported as an unknown option.
    std::string name = a;
    std::string value;
    bool hasValue = false;
    const size_t equals = a.find('=');
    if (equals != std::string::npos) {
      name = a.substr(0, equals);
      value = a.substr(equals + 1);
      hasValue = true;
    }
    if (name != "--codepage" && name != "--from" && name != "--merge") {
      *err += "lngtool: unknown option " + a + "\n";
      return ParseResult::Usage;
    }
    // Without '=', the next argument is the value whatever it looks like: "--from --force" sets
    // from to "--force". A repeated option keeps its last value.
    if (!hasValue) {
      if (i + 1 >= arguments.size()) {
        *err += "lngtool: " + name + " needs a value\n";
        return ParseResult::Usage;
      }
      value = arguments[++i];
    }
    // "--codepage 1251" parses as the number 1251 but no supported page, so it is Refused with
    // RouteFor(1251); "--codepage abc" is no number and gives Usage.
    if (name == "--codepage") {
      options->codePage = ParseCodePage(value);
      if (!options->codePage) {
        const int number = ParseCodePageNumber(value);
        if (!number) {
          *err += "lngtool: --codepage " + value + " is not a code page number\n";
          return ParseResult::Usage;
        }
        *err += "lngtool: code page " + value + " is not supported (936 or 1252)\n" +
                RouteFor(number);
        return ParseResult::Refused;
      }
    } else if (name == "--from") {
      options->from = value;
    } else {
      options->merge = value;
    }
  }
  return ParseResult::Ok;
}

// Resources are parsed only if the read succeeded; the error from either step is reported with the
// path.
bool LoadProgram(const std::string& path, ProgramResources* resources, std::string* err) {
  std::vector<unsigned char> bytes;
  std::string error;
  if (!ReadWholeFile(path, kProgramSizeLimit, &bytes, &error) ||
      !ReadProgramResources(bytes, resources, &error)) {
    *err += "lngtool: " + path + ": " + error + "\n";
    return false;
  }
  return true;
}

// Kept as a string so Check can parse the same bytes twice without reading the file again.
bool ReadBytes(const std::string& path, std::string* bytes, std::string* err) {
  std::vector<unsigned char> data;
  std::string error;
  if (!ReadWholeFile(path, kLanguageFileSizeLimit, &data, &error)) {
    *err += "lngtool: " + path + ": " + error + "\n";
    return false;
  }
  bytes->assign(data.begin(), data.end());
  return true;
}

bool LoadLanguageFile(const std::string& path, const std::string& bytes, int codePage,
                      LanguageFile* file, std::string* err) {
  std::string error;
  if (!ReadLanguageFile(bytes, codePage, file, &error)) {
    *err += "lngtool: " + path + ": " + error + "\n";
    return false;
  }
  return true;
}

bool LoadLanguageFile(const std::string& path, int codePage, LanguageFile* file,
                      std::string* err) {
  std::string bytes;
  return ReadBytes(path, &bytes, err) && LoadLanguageFile(path, bytes, codePage, file, err);
}

// Only tests that the file opens for reading: an existing file that cannot be opened counts as
// absent.
bool Exists(const std::string& path) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  return file != nullptr;
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void PrintNotes(const std::string& path, const std::vector<std::string>& notes, std::string* err) {
  for (const std::string& note : notes) *err += "lngtool: note: " + path + ": " + note + "\n";
}

// release() hands the FILE to fclose here so its result is checked and the unique_ptr does not
// close it again. A failed open, a short write or a failed close each give the same message and
// false.
bool WriteFile(const std::string& path, const std::string& bytes, std::string* err) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size() ||
      std::fclose(file.release()) != 0) {
    *err += "lngtool: cannot write " + path + "\n";
    return false;
  }
  return true;
}

int Template(const Options& options, std::string* out, std::string* err) {
  // One positional (the program) or two (program and output file).
  if (options.positional.empty() || options.positional.size() > 2) {
    *err += kUsage;
    return 2;
  }
  // A translation written over is lost: only on request.
  if (options.positional.size() == 2 && !options.force && Exists(options.positional[1])) {
    *err += "lngtool: " + options.positional[1] +
            " exists; give --force to replace it (--merge " + options.positional[1] +
            " keeps its translations)\n";
    return 2;
  }
  const std::string& programPath = options.positional[0];
  // Template never reads a declared code page; without --codepage it always uses 936.
  const int codePage = options.codePage ? options.codePage : kDefaultCodePage;
  ProgramResources program;
  if (!LoadProgram(programPath, &program, err)) return 2;
  Catalogue catalogue;
  std::vector<std::string> notes;
  std::string error;
  if (!CatalogueFromResources(program, codePage, &catalogue, &notes, &error)) {
    *err += "lngtool: " + programPath + ": " + error + "\n";
    // The program's own texts are Chinese: other systems see them through
    // the language module, which is translated instead.
    if (codePage != kDefaultCodePage) *err += RouteFor(codePage);
    return 2;
  }
  PrintNotes(programPath, notes, err);

  Translations translations;
  if (!options.from.empty()) {
    ProgramResources module;
    // Cleared so the module's notes are not mixed with the program's notes already printed.
    notes.clear();
    if (!LoadProgram(options.from, &module, err)) return 2;
    if (!TranslationsFromModule(program, module, codePage, &translations, &notes, &error)) {
      *err += "lngtool: " + options.from + ": " + error + "\n";
      return 2;
    }
    PrintNotes(options.from, notes, err);
  }
  // The old file is read in the template's code page. Only keys the catalogue finds are kept, and
  // they overwrite a --from translation of the same key. Example: 40 entries with 3 unknown keys
  // reports "37 translations kept, 3 left out".
  if (!options.merge.empty()) {
    LanguageFile old;
    if (!LoadLanguageFile(options.merge, codePage, &old, err)) return 2;
    int kept = 0;
    int dropped = 0;
    for (const auto& entry : EntriesByKey(old)) {
      if (catalogue.Find(entry.first)) {
        translations[entry.first] = entry.second;
        ++kept;
      } else {
        ++dropped;
      }
    }
    *err += "lngtool: " + options.merge + ": " + std::to_string(kept) + " translations kept";
    *err += dropped ? ", " + std::to_string(dropped) +
                          " left out: their keys match no text of the program\n"
                    : "\n";
  }

  std::string bytes;
  // The program's path is passed without its directory: "build/x.exe" gives "x.exe".
  if (!WriteTemplate(catalogue, translations, codePage, BaseName(programPath), &bytes, &error)) {
    *err += "lngtool: " + programPath + ": " + error + "\n";
    return 2;
  }
  // With an output path the bytes go to that file, else to `out`; the exit status is 0 only if the
  // write succeeded.
  if (options.positional.size() == 2) return WriteFile(options.positional[1], bytes, err) ? 0 : 2;
  *out += bytes;
  return 0;
}

int Check(const Options& options, std::string* out, std::string* err) {
  // check takes no --from, --merge or --force; any of them is wrong usage.
  if (options.positional.empty() || options.positional.size() > 2 || !options.from.empty() ||
      !options.merge.empty() || options.force) {
    *err += kUsage;
    return 2;
  }
  const std::string& path = options.positional[0];
  std::string bytes;
  LanguageFile file;
  // The header, which names the code page, is read the same in any code page.
  if (!ReadBytes(path, &bytes, err) || !LoadLanguageFile(path, bytes, 0, &file, err)) return 2;
  // --codepage wins. Otherwise a declared 1251 is refused with its route, and a file declaring
  // none (declared 0, whose text "0" parses to 0) falls back to 936.
  int codePage = options.codePage;
  if (!codePage) {
    const int declared = DeclaredCodePage(file);
    codePage = ParseCodePage(std::to_string(declared));
    if (declared && !codePage) {
      *err += "lngtool: " + path + ": the file declares code page " + std::to_string(declared) +
              ", which lngtool cannot check\n" + RouteFor(declared);
      return 2;
    }
    if (!codePage) codePage = kDefaultCodePage;
  }
  // Parses the same bytes again into `file`, now in the chosen code page, replacing the first
  // parse.
  if (!LoadLanguageFile(path, bytes, codePage, &file, err)) return 2;

  Catalogue catalogue;
  // With no program given, the texts come from the file's own source comments, and the findings
  // word unknown keys for that case.
  const bool fromComments = options.positional.size() == 1;
  if (fromComments) {
    catalogue = CatalogueFromComments(file);
  } else {
    const std::string& programPath = options.positional[1];
    ProgramResources program;
    if (!LoadProgram(programPath, &program, err)) return 2;
    std::vector<std::string> notes;
    std::string error;
    if (!CatalogueFromResources(program, codePage, &catalogue, &notes, &error)) {
      *err += "lngtool: " + programPath + ": " + error + "\n";
      if (codePage != kDefaultCodePage) *err += RouteFor(codePage);
      return 2;
    }
  }
  const std::vector<Finding> findings = CheckLanguageFile(file, catalogue, codePage, fromComments);
  for (const Finding& f : findings) {
    *out +=
        path + (f.line ? ":" + std::to_string(f.line) : std::string()) + ": " + f.message + "\n";
  }
  // The summary goes to `err`, so `out` holds findings only; status 0 when clean, 1 when anything
  // was found.
  if (findings.empty()) {
    const size_t entries = EntriesByKey(file).size();
    *err += "lngtool: " + path + ": no problems (" + std::to_string(entries) +
            (entries == 1 ? " entry" : " entries") + ", code page " + std::to_string(codePage) +
            (fromComments ? ", texts from its source comments)\n" : ")\n");
    return 0;
  }
  *err += "lngtool: " + path + ": " + std::to_string(findings.size()) +
          (findings.size() == 1 ? " problem\n" : " problems\n");
  return 1;
}

}  // namespace

// No arguments writes the usage to `err` with status 2; an explicit help request writes it to
// `out` with status 0. Options are parsed before the command word is looked at, so an option error
// is reported before an unknown command.
int RunLngtool(const std::vector<std::string>& arguments, std::string* out, std::string* err) {
  if (arguments.empty() || arguments[0] == "--help" || arguments[0] == "-h" ||
      arguments[0] == "help") {
    (arguments.empty() ? *err : *out) += kUsage;
    return arguments.empty() ? 2 : 0;
  }
  if (arguments[0] == "--version") {
    *out += "lngtool " KVX_VERSION_TEXT "\n";
    return 0;
  }
  Options options;
  const ParseResult parsed = ParseOptions(arguments, &options, err);
  if (parsed != ParseResult::Ok) {
    if (parsed == ParseResult::Usage) *err += kUsage;
    return 2;
  }
  if (arguments[0] == "template") return Template(options, out, err);
  if (arguments[0] == "check") return Check(options, out, err);
  *err += "lngtool: unknown command " + arguments[0] + "\n" + kUsage;
  return 2;
}

}  // namespace lngtool
