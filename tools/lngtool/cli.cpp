#include "tools/lngtool/cli.h"

#include <cstdio>
#include <memory>

#include "tools/lngtool/catalogue.h"
#include "tools/lngtool/check.h"
#include "tools/lngtool/code_page.h"
#include "tools/lngtool/language_file.h"
#include "tools/lngtool/pe_resources.h"
#include "tools/lngtool/template.h"

namespace lngtool {

namespace {

const int kDefaultCodePage = 936;  // the program's own texts are Chinese
const size_t kProgramSizeLimit = 64u << 20;
const size_t kLanguageFileSizeLimit = 16u << 20;

const char kUsage[] =
    "usage: lngtool template [--codepage 936|1252] [--from MODULE.dll] [--merge OLD.lng]\n"
    "                        PROGRAM.exe [OUT.lng]\n"
    "       lngtool check [--codepage 936|1252] FILE.lng [PROGRAM.exe]\n"
    "\n"
    "template  writes a language file with every translatable text of PROGRAM.exe\n"
    "          (to OUT.lng, or to standard output), each text's source in a comment.\n"
    "          --from takes the translations from a language module with the same\n"
    "          string ids and dialogs; --merge keeps those of an older language file.\n"
    "check     reports, one line each, what the program would misread, cut or\n"
    "          refuse in FILE.lng: unknown keys, %s lost or added, translations too\n"
    "          long, link names leaving the program group, malformed entries, scale\n"
    "          entries that are not two numbers. Without PROGRAM.exe the texts come\n"
    "          from the file's own source comments. Exit status 1 when it found any.\n"
    "--codepage  the code page of the file and of the systems it is for; default:\n"
    "          what the file declares, else 936.\n";

struct Options {
  int codePage = 0;
  std::string from;
  std::string merge;
  std::vector<std::string> positional;
};

// Options may stand anywhere; "--" ends them.
bool ParseOptions(const std::vector<std::string>& arguments, Options* options, std::string* err) {
  bool optionsDone = false;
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
      return false;
    }
    if (!hasValue) {
      if (i + 1 >= arguments.size()) {
        *err += "lngtool: " + name + " needs a value\n";
        return false;
      }
      value = arguments[++i];
    }
    if (name == "--codepage") {
      options->codePage = ParseCodePage(value);
      if (!options->codePage) {
        *err += "lngtool: code page " + value + " is not supported (936 or 1252)\n";
        return false;
      }
    } else if (name == "--from") {
      options->from = value;
    } else {
      options->merge = value;
    }
  }
  return true;
}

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

bool LoadLanguageFile(const std::string& path, LanguageFile* file, std::string* err) {
  std::vector<unsigned char> bytes;
  std::string error;
  if (!ReadWholeFile(path, kLanguageFileSizeLimit, &bytes, &error) ||
      !ReadLanguageFile(std::string(bytes.begin(), bytes.end()), file, &error)) {
    *err += "lngtool: " + path + ": " + error + "\n";
    return false;
  }
  return true;
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void PrintNotes(const std::string& path, const std::vector<std::string>& notes, std::string* err) {
  for (const std::string& note : notes) *err += "lngtool: note: " + path + ": " + note + "\n";
}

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
  if (options.positional.empty() || options.positional.size() > 2) {
    *err += kUsage;
    return 2;
  }
  const std::string& programPath = options.positional[0];
  const int codePage = options.codePage ? options.codePage : kDefaultCodePage;
  ProgramResources program;
  if (!LoadProgram(programPath, &program, err)) return 2;
  Catalogue catalogue;
  std::vector<std::string> notes;
  std::string error;
  if (!CatalogueFromResources(program, codePage, &catalogue, &notes, &error)) {
    *err += "lngtool: " + programPath + ": " + error + "; choose another --codepage\n";
    return 2;
  }
  PrintNotes(programPath, notes, err);

  Translations translations;
  if (!options.from.empty()) {
    ProgramResources module;
    notes.clear();
    if (!LoadProgram(options.from, &module, err)) return 2;
    if (!TranslationsFromModule(program, module, codePage, &translations, &notes, &error)) {
      *err += "lngtool: " + options.from + ": " + error + "\n";
      return 2;
    }
    PrintNotes(options.from, notes, err);
  }
  if (!options.merge.empty()) {
    LanguageFile old;
    if (!LoadLanguageFile(options.merge, &old, err)) return 2;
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
  if (!WriteTemplate(catalogue, translations, codePage, BaseName(programPath), &bytes, &error)) {
    *err += "lngtool: " + programPath + ": " + error + "\n";
    return 2;
  }
  if (options.positional.size() == 2) return WriteFile(options.positional[1], bytes, err) ? 0 : 2;
  *out += bytes;
  return 0;
}

int Check(const Options& options, std::string* out, std::string* err) {
  if (options.positional.empty() || options.positional.size() > 2 || !options.from.empty() ||
      !options.merge.empty()) {
    *err += kUsage;
    return 2;
  }
  const std::string& path = options.positional[0];
  LanguageFile file;
  if (!LoadLanguageFile(path, &file, err)) return 2;
  int codePage = options.codePage ? options.codePage : DeclaredCodePage(file);
  if (!codePage) codePage = kDefaultCodePage;

  Catalogue catalogue;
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
      return 2;
    }
  }
  const std::vector<Finding> findings = CheckLanguageFile(file, catalogue, codePage, fromComments);
  for (const Finding& f : findings) {
    *out +=
        path + (f.line ? ":" + std::to_string(f.line) : std::string()) + ": " + f.message + "\n";
  }
  if (findings.empty()) return 0;
  *err += "lngtool: " + path + ": " + std::to_string(findings.size()) +
          (findings.size() == 1 ? " problem\n" : " problems\n");
  return 1;
}

}  // namespace

int RunLngtool(const std::vector<std::string>& arguments, std::string* out, std::string* err) {
  if (arguments.empty() || arguments[0] == "--help" || arguments[0] == "-h" ||
      arguments[0] == "help") {
    (arguments.empty() ? *err : *out) += kUsage;
    return arguments.empty() ? 2 : 0;
  }
  Options options;
  if (!ParseOptions(arguments, &options, err)) {
    *err += kUsage;
    return 2;
  }
  if (arguments[0] == "template") return Template(options, out, err);
  if (arguments[0] == "check") return Check(options, out, err);
  *err += "lngtool: unknown command " + arguments[0] + "\n" + kUsage;
  return 2;
}

}  // namespace lngtool
