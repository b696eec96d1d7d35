// The manifest of the built program file (RT_MANIFEST 1), read twice: as
// text, element by element, and as the system reads it into an activation
// context. The 64-bit suite checks the 64-bit file, the 32-bit suites the
// shipped one.
#include <gtest/gtest.h>
#include <objbase.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/wine_helpers.h"

using namespace testing_support;

namespace {

const char kAsmV1[] = "urn:schemas-microsoft-com:asm.v1";
const char kAsmV3[] = "urn:schemas-microsoft-com:asm.v3";
const char kCompatibility[] = "urn:schemas-microsoft-com:compatibility.v1";
const char kSettings2005[] = "http://schemas.microsoft.com/SMI/2005/WindowsSettings";

// Vista, 7, 8, 8.1, 10 (and 11, which answers to the same one).
const char* const kSupportedOs[] = {
    "{e2011457-1546-43c5-a5fe-008deee3d3f0}", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",
};

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return s;
}

// One element of the manifest: its namespace (resolved from xmlns), its local
// name, its path of local names from the root, attributes and text.
struct Element {
  std::string ns;
  std::string name;
  std::string path;
  std::map<std::string, std::string> attributes;
  std::string text;
};

// Reads the manifest's elements in document order. Enough XML for a
// manifest: a declaration, comments, elements with quoted attributes,
// default and prefixed namespaces, text; no DTD, no CDATA. False with a
// reason on anything else or on unbalanced tags.
class ManifestReader {
 public:
  explicit ManifestReader(const std::string& xml) : xml_(xml) {}

  bool Read(std::vector<Element>* out, std::string* error) {
    struct Open {
      size_t index;
      std::map<std::string, std::string> namespaces;  // prefix ("" default) -> URI
    };
    std::vector<Open> open;
    size_t at = 0;
    bool rootSeen = false;
    while (at < xml_.size()) {
      if (xml_[at] != '<') {
        const size_t next = xml_.find('<', at);
        const std::string text = xml_.substr(at, next - at);
        if (open.empty()) {
          if (text.find_first_not_of(" \t\r\n") != std::string::npos)
            return Fail(error, "text outside the root element");
        } else {
          (*out)[open.back().index].text += text;
        }
        if (next == std::string::npos) break;
        at = next;
        continue;
      }
      if (xml_.compare(at, 5, "<?xml") == 0) {
        if (at != 0) return Fail(error, "declaration not at the start");
        const size_t end = xml_.find("?>", at);
        if (end == std::string::npos) return Fail(error, "unterminated declaration");
        at = end + 2;
      } else if (xml_.compare(at, 4, "<!--") == 0) {
        const size_t end = xml_.find("-->", at + 4);
        if (end == std::string::npos) return Fail(error, "unterminated comment");
        at = end + 3;
      } else if (xml_.compare(at, 2, "</") == 0) {
        const size_t end = xml_.find('>', at);
        if (end == std::string::npos || open.empty()) return Fail(error, "stray end tag");
        std::string qname = Trim(xml_.substr(at + 2, end - at - 2));
        const Element& top = (*out)[open.back().index];
        if (LocalName(qname) != top.name) return Fail(error, "</" + qname + "> closes " + top.name);
        open.pop_back();
        at = end + 1;
      } else if (xml_.compare(at, 2, "<!") == 0 || xml_.compare(at, 2, "<?") == 0) {
        return Fail(error, "unexpected markup at byte " + std::to_string(at));
      } else {
        if (rootSeen && open.empty()) return Fail(error, "a second root element");
        rootSeen = true;
        const size_t end = TagEnd(at);
        if (end == std::string::npos) return Fail(error, "unterminated start tag");
        const bool empty = xml_[end - 1] == '/';
        std::string body = xml_.substr(at + 1, end - at - 1 - (empty ? 1 : 0));
        std::string qname;
        std::map<std::string, std::string> raw;
        if (!ParseTag(body, &qname, &raw)) return Fail(error, "bad start tag: " + body);
        Open entry{out->size(), open.empty() ? std::map<std::string, std::string>()
                                             : open.back().namespaces};
        Element element;
        for (const auto& attribute : raw) {
          if (attribute.first == "xmlns") {
            entry.namespaces[""] = attribute.second;
          } else if (attribute.first.compare(0, 6, "xmlns:") == 0) {
            entry.namespaces[attribute.first.substr(6)] = attribute.second;
          } else {
            element.attributes[attribute.first] = attribute.second;
          }
        }
        const size_t colon = qname.find(':');
        const std::string prefix = colon == std::string::npos ? "" : qname.substr(0, colon);
        if (!entry.namespaces.count(prefix)) return Fail(error, "undeclared prefix in " + qname);
        element.ns = entry.namespaces[prefix];
        element.name = LocalName(qname);
        element.path = (open.empty() ? "" : (*out)[open.back().index].path + "/") + element.name;
        out->push_back(element);
        if (!empty) open.push_back(entry);
        at = end + 1;
      }
    }
    if (!open.empty()) return Fail(error, "unclosed <" + (*out)[open.back().index].name + ">");
    if (!rootSeen) return Fail(error, "no root element");
    return true;
  }

 private:
  static bool Fail(std::string* error, const std::string& why) {
    *error = why;
    return false;
  }
  static std::string Trim(const std::string& s) {
    const size_t first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
  }
  static std::string LocalName(const std::string& qname) {
    const size_t colon = qname.find(':');
    return colon == std::string::npos ? qname : qname.substr(colon + 1);
  }
  // The '>' that ends the tag starting at `at`, past quoted values.
  size_t TagEnd(size_t at) const {
    char quote = 0;
    for (size_t i = at + 1; i < xml_.size(); ++i) {
      const char c = xml_[i];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        return i;
      } else if (c == '<') {
        return std::string::npos;
      }
    }
    return std::string::npos;
  }
  static bool ParseTag(const std::string& body, std::string* qname,
                       std::map<std::string, std::string>* attributes) {
    size_t i = body.find_first_of(" \t\r\n");
    *qname = body.substr(0, i);
    if (qname->empty()) return false;
    while (i != std::string::npos && i < body.size()) {
      i = body.find_first_not_of(" \t\r\n", i);
      if (i == std::string::npos) break;
      const size_t equals = body.find('=', i);
      if (equals == std::string::npos) return false;
      const std::string name = Trim(body.substr(i, equals - i));
      size_t q = body.find_first_not_of(" \t\r\n", equals + 1);
      if (name.empty() || q == std::string::npos || (body[q] != '"' && body[q] != '\''))
        return false;
      const size_t close = body.find(body[q], q + 1);
      if (close == std::string::npos || attributes->count(name)) return false;
      (*attributes)[name] = body.substr(q + 1, close - q - 1);
      i = close + 1;
    }
    return true;
  }

  const std::string& xml_;
};

// The manifest resource of a program file, loaded as data.
std::string ManifestOf(const std::string& program) {
  HMODULE module = LoadLibraryExA(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) return "";
  std::string bytes;
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
  HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (data) bytes.assign(static_cast<const char*>(data), SizeofResource(module, found));
  FreeLibrary(module);
  return bytes;
}

std::vector<const Element*> Named(const std::vector<Element>& elements, const std::string& path) {
  std::vector<const Element*> found;
  for (const Element& e : elements) {
    if (e.path == path) found.push_back(&e);
  }
  return found;
}

class Manifest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string xml = ManifestOf(ProgramUnderTest());
    ASSERT_FALSE(xml.empty()) << "no RT_MANIFEST 1 in " << ProgramUnderTest();
    std::string error;
    ASSERT_TRUE(ManifestReader(xml).Read(&elements_, &error)) << error << "\n" << xml;
  }

  // The one element at `path`, in namespace `ns`.
  const Element* One(const std::string& path, const std::string& ns) {
    const std::vector<const Element*> found = Named(elements_, path);
    EXPECT_EQ(1u, found.size()) << path;
    if (found.size() != 1) return nullptr;
    EXPECT_EQ(ns, found[0]->ns) << path;
    return found[0]->ns == ns ? found[0] : nullptr;
  }

  std::vector<Element> elements_;
};

TEST_F(Manifest, EveryElementIsThere) {
  const Element* root = One("assembly", kAsmV1);
  ASSERT_NE(nullptr, root);
  EXPECT_EQ("1.0", root->attributes.at("manifestVersion"));

  // Administrator rights, no access to other programs' windows.
  const Element* level =
      One("assembly/trustInfo/security/requestedPrivileges/requestedExecutionLevel", kAsmV3);
  ASSERT_NE(nullptr, level);
  EXPECT_EQ("requireAdministrator", level->attributes.at("level"));
  EXPECT_EQ("false", level->attributes.at("uiAccess"));
  EXPECT_NE(nullptr, One("assembly/trustInfo", kAsmV3));

  // Every system from Vista to 10 and 11, each once, and nothing else.
  std::multiset<std::string> ids;
  for (const Element* os : Named(elements_, "assembly/compatibility/application/supportedOS")) {
    EXPECT_EQ(kCompatibility, os->ns);
    ids.insert(Lower(os->attributes.count("Id") ? os->attributes.at("Id") : ""));
  }
  EXPECT_EQ(std::multiset<std::string>(std::begin(kSupportedOs), std::end(kSupportedOs)), ids);

  // System DPI aware: "true" alone; "true/pm", "per monitor" or a
  // dpiAwareness element would ask for more.
  const Element* dpi = One("assembly/application/windowsSettings/dpiAware", kSettings2005);
  ASSERT_NE(nullptr, dpi);
  EXPECT_EQ("true", dpi->text);
  EXPECT_TRUE(Named(elements_, "assembly/application/windowsSettings/dpiAwareness").empty());

  // Version 6 of the common controls, as before.
  const Element* controls =
      One("assembly/dependency/dependentAssembly/assemblyIdentity", kAsmV1);
  ASSERT_NE(nullptr, controls);
  const std::map<std::string, std::string> expected = {
      {"type", "win32"},
      {"name", "Microsoft.Windows.Common-Controls"},
      {"version", "6.0.0.0"},
      {"processorArchitecture", "*"},
      {"publicKeyToken", "6595b64144ccf1df"},
      {"language", "*"},
  };
  EXPECT_EQ(expected, controls->attributes);
}

// A manifest the reader above takes apart wrongly would make the checks
// above pass or fail for the wrong reason: cases it must refuse or read.
TEST(ManifestReaderCases, RefusesWhatIsNotAManifestAndReadsNamespaces) {
  struct Case {
    const char* xml;
    bool valid;
  };
  const Case cases[] = {
      {"<a xmlns='u'><b/></a>", true},
      {"<?xml version='1.0'?><!-- c --><a xmlns='u'>t<b x=\"1\" y='2'/></a>", true},
      {"<a xmlns='u'><b></a>", false},           // unclosed
      {"<a xmlns='u'></b>", false},              // wrong end tag
      {"<a xmlns='u'/><c xmlns='u'/>", false},   // two roots
      {"<a xmlns='u'><p:b/></a>", false},        // undeclared prefix
      {"<a xmlns='u' x='1' x='2'/>", false},     // attribute twice
      {"<a xmlns='u'><!-- open </a>", false},    // unterminated comment
      {"<a xmlns='u' x=1/>", false},             // unquoted value
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    std::vector<Element> elements;
    std::string error;
    EXPECT_EQ(c.valid, ManifestReader(c.xml).Read(&elements, &error)) << error;
  }
  std::vector<Element> elements;
  std::string error;
  ASSERT_TRUE(ManifestReader("<a xmlns='u' xmlns:p='v'><p:b xmlns='w'><c k='1'>x</c></p:b></a>")
                  .Read(&elements, &error))
      << error;
  ASSERT_EQ(3u, elements.size());
  EXPECT_EQ("u", elements[0].ns);
  EXPECT_EQ("v", elements[1].ns);
  EXPECT_EQ("a/b", elements[1].path);
  EXPECT_EQ("w", elements[2].ns);
  EXPECT_EQ("a/b/c", elements[2].path);
  EXPECT_EQ("1", elements[2].attributes.at("k"));
  EXPECT_EQ("x", elements[2].text);
}

// The system's own reading: an activation context made from the program
// file's manifest, queried for the run level, the systems and DPI awareness.
class ActivationContext {
 public:
  explicit ActivationContext(const std::wstring& program) {
    ACTCTXW request = {};
    request.cbSize = sizeof(request);
    request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    request.lpSource = program.c_str();
    request.lpResourceName = MAKEINTRESOURCEW(1);
    handle_ = CreateActCtxW(&request);
    if (handle_ == INVALID_HANDLE_VALUE) error_ = GetLastError();
  }
  ~ActivationContext() {
    if (Valid()) ReleaseActCtx(handle_);
  }
  ActivationContext(const ActivationContext&) = delete;
  ActivationContext& operator=(const ActivationContext&) = delete;
  bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  DWORD Error() const { return error_; }

  // The answer to one question; empty when the system has none. `index`
  // picks an assembly (1 the program's own) where the question needs one.
  std::vector<unsigned char> Query(ULONG what, DWORD index = 0) const {
    void* sub = index ? &index : nullptr;
    SIZE_T needed = 0;
    QueryActCtxW(0, handle_, sub, what, nullptr, 0, &needed);
    std::vector<unsigned char> buffer(std::max<SIZE_T>(needed, 1));
    if (!QueryActCtxW(0, handle_, sub, what, buffer.data(), buffer.size(), &needed))
      buffer.clear();
    return buffer;
  }
  // The identities of the program's assembly and those it depends on.
  std::vector<std::string> Assemblies() const {
    std::vector<std::string> identities;
    const std::vector<unsigned char> detail = Query(ActivationContextDetailedInformation);
    if (detail.size() < sizeof(ACTIVATION_CONTEXT_DETAILED_INFORMATION)) return identities;
    const auto* info = reinterpret_cast<const ACTIVATION_CONTEXT_DETAILED_INFORMATION*>(detail.data());
    for (DWORD i = 1; i <= info->ulAssemblyCount; ++i) {
      const std::vector<unsigned char> assembly =
          Query(AssemblyDetailedInformationInActivationContext, i);
      if (assembly.size() < sizeof(ACTIVATION_CONTEXT_ASSEMBLY_DETAILED_INFORMATION)) continue;
      const auto* a =
          reinterpret_cast<const ACTIVATION_CONTEXT_ASSEMBLY_DETAILED_INFORMATION*>(assembly.data());
      if (a->lpAssemblyEncodedAssemblyIdentity)
        identities.push_back(Ansi(a->lpAssemblyEncodedAssemblyIdentity));
    }
    return identities;
  }
  std::wstring Setting(const wchar_t* ns, const wchar_t* name) const {
    // Windows 7's call, looked up since the headers offer it only to
    // programs that need 7.
    using QuerySettings = BOOL(WINAPI*)(DWORD, HANDLE, PCWSTR, PCWSTR, PWSTR, SIZE_T, SIZE_T*);
    const auto query = reinterpret_cast<QuerySettings>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "QueryActCtxSettingsW")));
    wchar_t value[64] = {};
    SIZE_T written = 0;
    if (!query) return L"(no QueryActCtxSettingsW)";
    if (!query(0, handle_, ns, name, value, 64, &written)) return L"(none)";
    return value;
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  DWORD error_ = 0;
};

std::string GuidText(const GUID& guid) {
  wchar_t text[64] = {};
  StringFromGUID2(guid, text, 64);
  return Lower(Ansi(text));
}

// The systems of a CompatibilityInformationInActivationContext answer. Two
// layouts exist: a DWORD count and 20-byte elements (Windows 7's), or, since
// elements carry a 64-bit MaxVersionTested, a count padded to 8 bytes and
// 32-byte elements (Windows 10's and Wine's). The size tells which.
std::set<std::string> SystemsOf(const std::vector<unsigned char>& answer) {
  std::set<std::string> systems;
  if (answer.size() < sizeof(DWORD)) return systems;
  DWORD count = 0;
  memcpy(&count, answer.data(), sizeof(count));
  size_t header = sizeof(DWORD), stride = 20;
  if (count > 0 && answer.size() >= 8 + count * 32) {
    header = 8;
    stride = 32;
  }
  if (answer.size() < header + count * stride) return systems;
  for (DWORD i = 0; i < count; ++i) {
    const unsigned char* element = answer.data() + header + i * stride;
    GUID id;
    DWORD type = 0;
    memcpy(&id, element, sizeof(id));
    memcpy(&type, element + sizeof(id), sizeof(type));
    if (type == ACTCTX_COMPATIBILITY_ELEMENT_TYPE_OS) systems.insert(GuidText(id));
  }
  return systems;
}

TEST(ManifestAsTheSystemReadsIt, AsksForAdministratorSystemsSystemDpiAndCommonControls) {
  const ActivationContext context(Wide(ProgramUnderTest()));
  ASSERT_TRUE(context.Valid()) << "CreateActCtx failed: " << context.Error();

  const std::vector<unsigned char> level = context.Query(RunlevelInformationInActivationContext);
  ASSERT_GE(level.size(), sizeof(ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION));
  const auto* run = reinterpret_cast<const ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION*>(level.data());
  EXPECT_EQ(ACTCTX_RUN_LEVEL_REQUIRE_ADMIN, run->RunLevel);
  EXPECT_EQ(0u, run->UiAccess);

  const std::vector<unsigned char> compatibility =
      context.Query(CompatibilityInformationInActivationContext);
  const std::set<std::string> systems = SystemsOf(compatibility);
  EXPECT_EQ(std::set<std::string>(std::begin(kSupportedOs), std::end(kSupportedOs)), systems);

  EXPECT_EQ(L"true", context.Setting(L"http://schemas.microsoft.com/SMI/2005/WindowsSettings",
                                     L"dpiAware"));

  // The program's own assembly, then version 6 of the common controls (the
  // system binds 6.0.0.0 to the 6.x it has).
  const std::vector<std::string> assemblies = context.Assemblies();
  ASSERT_EQ(2u, assemblies.size());
  EXPECT_EQ(0u, assemblies[0].find("Kelvox.Uninstall,")) << assemblies[0];
  EXPECT_EQ(0u, assemblies[1].find("Microsoft.Windows.Common-Controls,")) << assemblies[1];
  EXPECT_NE(std::string::npos, assemblies[1].find("version=\"6.")) << assemblies[1];
}

}  // namespace
