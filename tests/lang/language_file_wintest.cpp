// Loading uninstall.lng from real files: the block-wise marker search and the
// right-to-left decision.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "common/wine_helpers.h"
#include "lang/language_file.h"
#include "lang/local_strings.h"

using namespace testing_support;

namespace {

const std::string kMarker = "***messages***";
const std::string kEntry = "0d87a053=\"Hallo\"\r\n";  // sHello

// Translates a String text with no context into a 512-byte buffer, so the result compares directly
// with a string.
std::string Translate(const LanguageResources& language, const char* text) {
  char out[512];
  language.TranslateText(out, sizeof(out), text, nullptr, TextKind::String);
  return out;
}

struct MarkerCase {
  const char* name;
  std::string bytes;
  bool loaded;
  bool hasEntry;
};

TEST(LanguageFile, MarkerSearchOverBlocks) {
  // The rows show a marker counts only if at least 16 bytes start at its offset. The 14-byte
  // marker alone fails, and in the 115-byte file the marker at offset 100 is one byte short. The
  // padded rows place a marker from byte 8180 to 8194, and at the last start offset examined,
  // 523264. One byte further, nothing loads.
  const MarkerCase cases[] = {
      {"only the marker, 14 bytes", kMarker, false, false},
      {"marker and CR LF, 16 bytes", kMarker + "\r\n", true, false},
      {"marker then entry", kMarker + "\r\n" + kEntry, true, true},
      {"text before the marker", "; comment\r\n" + kMarker + "\r\n" + kEntry, true, true},
      {"marker in the last 15 bytes", std::string(100, 'x') + kMarker + "\r", false, false},
      {"marker across the first block edge", std::string(8180, 'x') + kMarker + "\r\n" + kEntry, true, true},
      {"last position examined", std::string(523264, 'x') + kMarker + "\r\n" + kEntry, true, true},
      {"one byte further", std::string(523265, 'x') + kMarker + "\r\n" + kEntry, false, false},
      {"two trailing asterisks", "***messages**\r\n" + kEntry, true, true},
      {"two leading asterisks", "**messages***\r\n" + kEntry, false, false},
  };
  ScratchFolder folder("lng-marker");
  const std::string path = folder / "uninstall.lng";
  // Each row rewrites the whole file and loads a fresh object. A file that does not load leaves
  // "Hello" untranslated, and no file here holds a right-to-left entry.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileBytes(path, c.bytes);
    LanguageResources language;
    language.Init(path.c_str());
    EXPECT_EQ(c.loaded, language.IsLoaded());
    EXPECT_EQ(c.hasEntry ? "Hallo" : "Hello", Translate(language, "Hello"));
    EXPECT_FALSE(language.rightToLeft);
  }
}

TEST(LanguageFile, MissingFileLoadsNothing) {
  ScratchFolder folder("lng-missing");
  LanguageResources language;
  language.Init((folder / "uninstall.lng").c_str());
  EXPECT_FALSE(language.IsLoaded());
  EXPECT_EQ("Hello", Translate(language, "Hello"));
}

TEST(LanguageFile, SectionIsAtMost65536BytesFromTheMarker) {
  ScratchFolder folder("lng-limit");
  const std::string head = "; comment before the marker\r\n";
  const std::string marker = kMarker + "\r\n";
  // The entry starts just inside the limit and is cut by it; the next one is
  // wholly past it.
  std::string bytes = head + marker + std::string(65536 - marker.size() - 20, ';') + "\r\n";
  bytes += "0d87a053=\"Hallo there, this translation runs past the limit\"\r\n";
  bytes += "a4deae1d=\"beyond\"\r\n";  // the empty text of the third kind
  WriteFileBytes(folder / "uninstall.lng", bytes);
  LanguageResources language;
  language.Init((folder / "uninstall.lng").c_str());
  ASSERT_TRUE(language.IsLoaded());
  EXPECT_EQ("Hallo th", Translate(language, "Hello"));
  char out[64];
  // The line past the limit would turn the empty text of the third kind into "beyond". It stays
  // empty because that line was not loaded.
  language.TranslateText(out, sizeof(out), "", nullptr, TextKind::Other);
  EXPECT_STREQ("", out);
}

// Both loads run while the scratch folder is the current folder. The bare name still finds
// nothing, while the full path to the same file loads it.
TEST(LanguageFile, ABareNameIsNeverLookedForUnderTheCurrentFolder) {
  ScratchFolder folder("lng-bare");
  WriteFileBytes(folder / "kvxtest-beside.lng", kMarker + "\r\n" + kEntry);
  char current[MAX_PATH] = "";
  ASSERT_NE(0u, GetCurrentDirectoryA(sizeof(current), current));
  ASSERT_TRUE(SetCurrentDirectoryA(folder.Path().c_str()));
  LanguageResources bare;
  bare.Init("kvxtest-beside.lng");
  LanguageResources full;
  full.Init((folder / "kvxtest-beside.lng").c_str());
  // The original folder is restored before the checks, so the rest of the run does not stay in the
  // scratch folder.
  ASSERT_TRUE(SetCurrentDirectoryA(current));
  EXPECT_FALSE(bare.IsLoaded());
  EXPECT_EQ("Hello", Translate(bare, "Hello"));
  EXPECT_EQ("Hallo", Translate(full, "Hello"));
}

// Only the exact answer RTL in the entry keyed 50a17ae8 sets rightToLeft. Lowercase, LTR and a
// trailing blank leave it false.
TEST(RightToLeft, FromTheFileEntryExactly) {
  struct {
    const char* translation;
    bool rightToLeft;
  } const cases[] = {{"RTL", true}, {"rtl", false}, {"LTR", false}, {"RTL ", false}};
  ScratchFolder folder("lng-rtl");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.translation);
    WriteFileBytes(folder / "uninstall.lng",
                   kMarker + "\r\n50a17ae8=\"" + c.translation + "\"\r\n");
    LanguageResources language;
    language.Init((folder / "uninstall.lng").c_str());
    EXPECT_EQ(c.rightToLeft, language.rightToLeft);
  }
}

// The test module kvxrtl.dll (a dialog named RTL) stands in for the language
// module kvxlng.dll beside the tests. The module layer's globals are put back
// afterwards, so no other test sees this module or its freed handle.
class RightToLeftFromModule : public ::testing::Test {
 protected:
  // Saves the globals that loading a language module may replace, so TearDown can put them back
  // even when a row stops at a failed ASSERT.
  void SetUp() override {
    savedResource_ = g_resourceModule;
    savedInstance_ = g_programInstance;
  }
  // The module is unloaded before its copy is deleted and before the saved handles return.
  void TearDown() override {
    g_languageModule.Unload();
    g_resourceModule = savedResource_;
    g_programInstance = savedInstance_;
    DeleteFileA(module_.c_str());
  }

  const std::string module_ = TestFolder() + "kvxlng.dll";
  HINSTANCE savedResource_ = nullptr;
  HINSTANCE savedInstance_ = nullptr;
};

// With the module loaded, rightToLeft is true whatever the file answers, even LTR. Without it,
// only the file's entry decides. Whether the language file loads depends only on whether a file
// was written.
TEST_F(RightToLeftFromModule, ModuleMarkerWinsOverTheFile) {
  struct {
    const char* name;
    bool module;
    const char* fileAnswer;  // null: no language file
    bool rightToLeft;
  } const cases[] = {
      {"module, no file", true, nullptr, true},
      {"module, file answers LTR", true, "LTR", true},
      {"module, file answers RTL", true, "RTL", true},
      {"no module, no file", false, nullptr, false},
      {"no module, file answers RTL", false, "RTL", true},
  };
  ScratchFolder folder("lng-rtl-module");
  const std::string path = folder / "uninstall.lng";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Removing the file first keeps a file written by an earlier row from reaching the no-file
    // rows.
    DeleteFileA(path.c_str());
    if (c.fileAnswer) {
      WriteFileBytes(path, kMarker + "\r\n50a17ae8=\"" + c.fileAnswer + "\"\r\n");
    }
    if (c.module) {
      ASSERT_TRUE(CopyFileA((TestFolder() + "kvxrtl.dll").c_str(), module_.c_str(), FALSE));
    }
    // Load is called in every row. Without the copied module it must fail, which the next assert
    // checks.
    g_languageModule.Load(GetModuleHandleA(nullptr), module_.c_str());
    ASSERT_EQ(c.module, g_languageModule.IsLoaded());

    LanguageResources language;
    language.Init(path.c_str());
    EXPECT_EQ(c.fileAnswer != nullptr, language.IsLoaded());
    EXPECT_EQ(c.rightToLeft, language.rightToLeft);

    // Unloading and deleting inside the loop lets the next row start without the module.
    g_languageModule.Unload();
    DeleteFileA(module_.c_str());
  }
}

}  // namespace
