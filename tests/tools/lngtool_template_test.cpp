// lngtool's template: the program's texts keyed as the program keys them, in
// the file's code page, written so that the program's own section code reads
// every one back unchanged; translations paired from a language module; the
// whole command run on an image built here.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "lang/message_section.h"
#include "tools/lngtool/catalogue.h"
#include "tools/lngtool/code_page.h"
#include "tools/lngtool/template.h"
#include "tools/lngtool_test_support.h"
#include "tools/pe_image_builder.h"

namespace {

using lngtool::Catalogue;
using lngtool::ProgramResources;
using lngtool::ProgramText;
using lngtool::Role;
using lngtool_testing::Key;
using lngtool_testing::ReadBytes;
using lngtool_testing::RunTool;
using lngtool_testing::Scratch;
using lngtool_testing::WriteBytes;

// GBK bytes of the texts used below, spelled out.
const char kOkGbk[] = "\xC8\xB7\xB6\xA8";   // 确定
// In the shared translation below this character is followed by "n", so a reader going byte by
// byte meets a backslash and an "n" side by side; the written line has to give back the same bytes
// whether it is read by characters or byte by byte.
const char kTrailBackslash[] = "\x81\x5C";  // 乗: its second byte is a backslash

// Every control gets the class BUTTON; passing hasText as false models a control whose text is an
// ordinal or absent, which the catalogue is expected to leave out.
lngtool::DialogControl Control(int32_t id, const std::u16string& text, bool hasText = true) {
  return {id, hasText, text, u"BUTTON"};
}

// Each entry covers one case: 5102 and 5107 share a text, 5106 carries a %s, 5110 holds a quote, a
// backslash, a tab and a line feed, and 5111 repeats the character whose second byte is a
// backslash.
ProgramResources Sample() {
  ProgramResources r;
  r.strings = {{5102, u"帮助"},
               {5106, u"删除 %s"},
               {5107, u"帮助"},  // the same text as 5102: one entry, two uses
               {5110, u"quote \" back \\ tab \t line\nend"},
               {5111, u"乗n乗\"乗"}};
  // Fields in order: name, ordinal, extended, title, controls. SETUPDLG repeats one text on
  // controls 1 and 8 and has an empty text and an ordinal; NOTITLE has no title; the third dialog
  // has no name, only ordinal 42.
  r.dialogs = {
      {u"SETUPDLG",
       0,
       false,
       u"设置",
       {Control(1, u"确定"), Control(-1, u""), Control(7, u"", false), Control(8, u"确定"),
        Control(9, u"Help")}},
      {u"NOTITLE", 0, true, u"", {Control(3, u"x")}},
      {u"", 42, false, u"Numbered", {Control(1, u"y")}},
      {u"RTL", 0, false, u"marker", {}},
  };
  return r;
}

// Notes are dropped here; a refusal fails the calling test through the expectation but still
// returns the catalogue as far as it was built.
Catalogue Build(const ProgramResources& r, int codePage = 936) {
  Catalogue catalogue;
  std::vector<std::string> notes;
  std::string error;
  EXPECT_TRUE(lngtool::CatalogueFromResources(r, codePage, &catalogue, &notes, &error)) << error;
  return catalogue;
}

// Key builds the lookup key from a kind character ('s' for string-table texts, '$' for dialog
// texts), a context and the code-page bytes of the text, so each lookup also proves how the key is
// formed.
TEST(LngtoolCatalogue, KeysEveryTextAsTheProgramDoes) {
  const Catalogue catalogue = Build(Sample());
  struct Expected {
    const char* what;
    char kind;
    std::string context;
    std::string text;
    Role role;
    size_t uses;
  };
  // Texts are the GBK bytes the catalogue stores for code page 936 and are compared byte for byte;
  // a scale entry has an empty text, and the right-to-left entry uses "LTR" as both context and
  // text.
  const Expected expected[] = {
      {"right-to-left entry", '$', "LTR", "LTR", Role::RightToLeft, 1},
      {"shared string", 's', "", "\xB0\xEF\xD6\xFA", Role::String, 2},
      {"format string", 's', "", "\xC9\xBE\xB3\xFD %s", Role::String, 1},
      {"escapes", 's', "", "quote \" back \\ tab \t line\nend", Role::String, 1},
      {"scale entry", '$', "SETUPDLG", "", Role::DialogScale, 1},
      {"title", '$', "SETUPDLG", "\xC9\xE8\xD6\xC3", Role::DialogTitle, 1},
      {"a control text twice in one dialog", '$', "SETUPDLG", kOkGbk, Role::DialogControl, 2},
      {"untitled dialog's scale entry", '$', "NOTITLE", "", Role::DialogScale, 1},
      {"untitled dialog's control", '$', "NOTITLE", "x", Role::DialogControl, 1},
  };
  // Only the first use's role is checked; the two-use entries come from the 5102/5107 pair and
  // from controls 1 and 8 of SETUPDLG.
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.what);
    const ProgramText* text = catalogue.Find(Key(e.kind, e.context, e.text));
    ASSERT_NE(nullptr, text);
    EXPECT_EQ(e.text, text->text);
    EXPECT_EQ(e.context, text->context);
    ASSERT_EQ(e.uses, text->uses.size());
    EXPECT_EQ(e.role, text->uses[0].role);
  }
  // Left out: empty texts and ordinals, the numbered dialog, the RTL marker.
  size_t texts = 0;
  // Walking every text both proves nothing of the numbered dialog or of RTL got in and counts the
  // entries for the total below.
  for (const ProgramText& t : catalogue.Texts()) {
    EXPECT_NE("Numbered", t.text);
    EXPECT_NE("y", t.text);
    EXPECT_NE("RTL", t.context);
    EXPECT_NE("marker", t.text);
    ++texts;
  }
  // RTL, 4 distinct strings (one shared), SETUPDLG scale, title, 2 texts, NOTITLE scale, 1 text.
  EXPECT_EQ(11u, texts);
}

// Each case is one text in one code page; ok tells whether the whole catalogue build may succeed.
TEST(LngtoolCatalogue, RefusesTextsTheCodePageCannotHold) {
  const struct {
    std::u16string text;
    int codePage;
    bool ok;
  } cases[] = {
      {u"确定", 936, true},
      {u"确定", 1252, false},
      {u"Déjà vu", 1252, true},
      {u"€", 1252, true},
      {u"\u0394", 1252, false},  // Greek: no best fit wanted
      {u"\u20AC\uFFFD", 936, false},
      {std::u16string(1, static_cast<char16_t>(0xD800)), 936, false},  // a lone surrogate
  };
  // A fresh one-string program each time, so a refusal can only come from this text, and the error
  // must name its resource, string 5101.
  for (const auto& c : cases) {
    ProgramResources r;
    r.strings = {{5101, c.text}};
    Catalogue catalogue;
    std::vector<std::string> notes;
    std::string error;
    EXPECT_EQ(c.ok, lngtool::CatalogueFromResources(r, c.codePage, &catalogue, &notes, &error))
        << lngtool::ToDisplay(c.text) << " in " << c.codePage;
    if (!c.ok) {
      EXPECT_NE(std::string::npos, error.find("string 5101")) << error;
    }
  }
}

// Each role's source comment must parse back to the same kind, context, text, role and id,
// including a negative id and one above 65535.
TEST(LngtoolCatalogue, SourceCommentsReadBackAsWritten) {
  ProgramText text{TextKind::Dialog, "SETUPDLG", "a \"b\" \\ c", "", {}};
  const lngtool::TextUse uses[] = {
      {Role::String, 5106, ""},
      {Role::DialogTitle, 0, "SETUPDLG"},
      {Role::DialogControl, -1, "SETUPDLG"},
      {Role::DialogControl, 70000, "SETUPDLG"},
      {Role::DialogScale, 0, "SETUPDLG"},
      {Role::RightToLeft, 0, "LTR"},
  };
  // Kind, context and text are reset per role: scale entries carry no text and the right-to-left
  // entry carries "LTR".
  for (const lngtool::TextUse& use : uses) {
    SCOPED_TRACE(static_cast<int>(use.role));
    text.kind = use.role == Role::String ? TextKind::String : TextKind::Dialog;
    text.context = use.role == Role::String ? "" : use.dialog;
    text.text = use.role == Role::DialogScale   ? ""
                : use.role == Role::RightToLeft ? "LTR"
                                                : "a \"b\" \\ c";
    // The comment is read from the loaded section, where escapes are resolved.
    const std::string written = lngtool::SourceComment(text, use);
    const std::string section = "***messages***\r\n" + written + "\r\n";
    MessageSection loaded;
    ASSERT_TRUE(loaded.LoadFromBytes(section.data(), static_cast<int>(section.size())));
    const std::string all = loaded.Text();
    // The loaded text starts with the 14-byte "***messages***"; skipping it and any form feeds,
    // then stopping at the next form feed, cuts out just the one comment line.
    const size_t start = all.find_first_not_of('\f', 14);
    const std::string read = all.substr(start, all.find('\f', start) - start);
    TextKind kind;
    std::string context;
    std::string back;
    lngtool::TextUse backUse{};
    ASSERT_TRUE(lngtool::ParseSourceComment(read, &kind, &context, &back, &backUse)) << read;
    EXPECT_EQ(text.kind, kind);
    EXPECT_EQ(text.context, context);
    EXPECT_EQ(text.text, back);
    EXPECT_EQ(use.role, backUse.role);
    EXPECT_EQ(use.id, backUse.id);
  }
  // A remark with no source shape, a non-numeric string id, a control with no id, a title without
  // quotes and an entry line must all be refused.
  const char* notComments[] = {"; a remark", "; string x: \"y\"", "; SETUPDLG control: \"z\"",
                               "; SETUPDLG title: no quotes", "0d87a053=\"Hallo\""};
  for (const char* line : notComments) {
    TextKind kind;
    std::string context;
    std::string back;
    lngtool::TextUse use{};
    EXPECT_FALSE(lngtool::ParseSourceComment(line, &kind, &context, &back, &use)) << line;
  }
}

// The program's own section code reads the template back: every text is
// found under its key and yields the translation written for it, whether
// the escape pass steps over double-byte characters or reads byte by byte
// (the backslash written after a character whose second byte is one serves
// both).
TEST(LngtoolTemplate, LoadsAsAMessageSectionGivingEachTranslation) {
  // Only the shared 5102/5107 text gets a translation, and that translation mixes the
  // backslash-ending character with quotes, so both the escaping and the untranslated path are
  // read back.
  const Catalogue catalogue = Build(Sample());
  lngtool::Translations translations;
  const std::string shared = Key('s', "", "\xB0\xEF\xD6\xFA");
  translations[shared] = std::string("Help ") + kTrailBackslash + "n \"x\"";
  for (bool translated : {false, true}) {
    SCOPED_TRACE(translated ? "with translations" : "template");
    std::string file;
    std::string error;
    ASSERT_TRUE(lngtool::WriteTemplate(catalogue,
                                       translated ? translations : lngtool::Translations(), 936,
                                       "uninstall.exe", &file, &error))
        << error;
    // FindMarker gives the offset of the section line; at least 2 is needed so that the 18 bytes
    // compared start with the line end before it (2 + 14 + 2).
    const int marker = FindMarker(file.data(), static_cast<int>(file.size()));
    ASSERT_GT(marker, 0);
    // The first marker is the section line, not a word of the header.
    ASSERT_GE(marker, 2);
    EXPECT_EQ(0, file.compare(static_cast<size_t>(marker) - 2, 18, "\r\n***messages***\r\n"));
    // 936 hands the section GBK lead bytes so the escape pass steps over double-byte characters;
    // 1252 makes it read byte by byte.
    for (int readAs : {936, 1252}) {
      SCOPED_TRACE(readAs == 936 ? "by characters" : "byte by byte");
      MessageSection section;
      ASSERT_TRUE(section.LoadFromBytes(file.data() + marker,
                                        static_cast<int>(file.size()) - marker,
                                        lngtool::LeadBytesOf(readAs)));
      for (const ProgramText& text : catalogue.Texts()) {
        std::string expected = text.text;
        // A template's scale entry reads back as "100*100" rather than the empty source text.
        if (text.uses[0].role == Role::DialogScale) expected = "100*100";
        if (translated && text.key == shared) expected = translations[shared];
        // 1024 bytes is ample for every sample text; TranslateText writes the result into it.
        char read[1024];
        // String-table texts have no context, so they are looked up with a null context.
        section.TranslateText(read, sizeof(read), text.text.c_str(),
                              text.context.empty() ? nullptr : text.context.c_str(), text.kind);
        EXPECT_EQ(expected, read) << text.key;
      }
      // The right-to-left entry is written as "LTR", so loading the template must not switch the
      // reading direction.
      EXPECT_FALSE(section.AsksRightToLeft());
    }
  }
}

// A form feed is refused whether it sits in a program text or in a translation; only the first
// refusal's message is checked for the words "form feed".
TEST(LngtoolTemplate, RefusesBytesNoLineCanCarry) {
  Catalogue catalogue;
  catalogue.Add(TextKind::String, "", "form\ffeed", {Role::String, 5101, ""});
  std::string file;
  std::string error;
  EXPECT_FALSE(lngtool::WriteTemplate(catalogue, {}, 936, "p.exe", &file, &error));
  EXPECT_NE(std::string::npos, error.find("form feed")) << error;

  Catalogue plain;
  plain.Add(TextKind::String, "", "plain", {Role::String, 5101, ""});
  lngtool::Translations bad{{Key('s', "", "plain"), "page\fbreak"}};
  EXPECT_FALSE(lngtool::WriteTemplate(plain, bad, 936, "p.exe", &file, &error));
}

// The module dialog is named "setupdlg" in lower case and is extended while the program's is not,
// yet its texts are still paired by name and control id.
TEST(LngtoolTemplate, PairsTranslationsFromAModuleByResourceIdentity) {
  const ProgramResources program = Sample();
  ProgramResources module;
  module.strings = {{5102, u"Help"}, {5106, u"Delete %s"}, {5107, u"Other help"}};
  module.dialogs = {
      {u"setupdlg",
       0,
       true,
       u"Setup",
       {Control(1, u"OK"), Control(-1, u""), Control(7, u"", false), Control(80, u"moved"),
        Control(9, u"Help")}},
  };
  lngtool::Translations translations;
  std::vector<std::string> notes;
  std::string error;
  ASSERT_TRUE(lngtool::TranslationsFromModule(program, module, 936, &translations, &notes, &error))
      << error;
  // 5102 and 5107 share one key; the module gives them different texts, so the first, from 5102,
  // is kept and 5107 is noted.
  EXPECT_EQ("Help", translations[Key('s', "", "\xB0\xEF\xD6\xFA")]);  // 5102 first, 5107 noted
  EXPECT_EQ("Delete %s", translations[Key('s', "", "\xC9\xBE\xB3\xFD %s")]);
  EXPECT_EQ("Setup", translations[Key('$', "SETUPDLG", "\xC9\xE8\xD6\xC3")]);
  EXPECT_EQ("OK", translations[Key('$', "SETUPDLG", kOkGbk)]);
  EXPECT_EQ("Help", translations[Key('$', "SETUPDLG", "Help")]);
  // Five keys: the shared string, the format string, the title, the OK text of controls 1 and 8,
  // and Help; control 8 finds no match because the module's control is 80.
  EXPECT_EQ(5u, translations.size());
  auto noted = [&](const std::string& part) {
    for (const std::string& n : notes) {
      if (n.find(part) != std::string::npos) return true;
    }
    return false;
  };
  EXPECT_TRUE(noted("string 5107")) << "a second translation of one text";
  EXPECT_TRUE(noted("string 5110")) << "missing from the module";
  EXPECT_TRUE(noted("SETUPDLG control 8")) << "out of step with the module";
  EXPECT_TRUE(noted("dialog NOTITLE"));

  // A module text the code page cannot hold is refused, not replaced.
  ProgramResources western;
  western.strings = {{5102, u"Help"}};
  module.strings = {{5102, u"\u0394"}};
  EXPECT_FALSE(
      lngtool::TranslationsFromModule(western, module, 1252, &translations, &notes, &error));
  EXPECT_NE(std::string::npos, error.find("string 5102")) << error;
  module.strings = {{5102, u"Hilfe"}};
  EXPECT_TRUE(
      lngtool::TranslationsFromModule(western, module, 1252, &translations, &notes, &error));
}

// Block 320 holds ids 5104 to 5119, so index 14 puts extraString at 5118; block 319 starts at
// 5088, so its indexes 14 and 15 are 5102 and 5103.
std::vector<pe_image::Resource> ImageResources(const std::u16string& extraString) {
  return {
      {6, u"", 320, 0x0804,
       pe_image::StringBlock({{0, u"卸载"}, {2, u"删除 %s"}, {4, u"列表 %s"}, {14, extraString}})},
      {6, u"", 319, 0x0804, pe_image::StringBlock({{14, u"帮助"}, {15, u"手册"}})},
      {5, u"DONEDLG", 0, 0x0804,
       pe_image::Dialog(u"完成", {{1, 0x80, u"", false, u"确定", {}}}, false, true)},
  };
}

// Also checks that writing to standard output with --codepage=936 gives exactly the bytes written
// to the file.
TEST(LngtoolCommand, TemplateOfAProgramChecksCleanAndMergesOldTranslations) {
  Scratch scratch;
  const std::string program = scratch.File("program.exe");
  const pe_image::Bytes image = pe_image::Image(ImageResources(u"旧"), true);
  WriteBytes(program, std::string(image.begin(), image.end()));
  std::string out;
  std::string err;

  const std::string lng = scratch.File("first.lng");
  ASSERT_EQ(0, RunTool({"template", program, lng}, &out, &err)) << err;
  EXPECT_EQ(0, RunTool({"check", lng}, &out, &err)) << out << err;
  EXPECT_EQ(0, RunTool({"check", lng, program}, &out, &err)) << out << err;
  // To standard output without OUT, the same bytes.
  ASSERT_EQ(0, RunTool({"template", "--codepage=936", program}, &out, &err)) << err;
  EXPECT_EQ(ReadBytes(lng), out);

  // Translate one string, then let the program change another: the merged
  // template keeps the translation and drops what no longer matches.
  std::string text = ReadBytes(lng);
  const std::string key = Key('s', "", "\xD0\xB6\xD4\xD8");  // 卸载
  const size_t at = text.find(key + "=\"");
  ASSERT_NE(std::string::npos, at);
  // Replaces the entry's value up to its carriage return, leaving the line end in place.
  text.replace(at, text.find('\r', at) - at, key + "=\"Uninstall\"");
  const std::string oldKey = Key('s', "", "\xBE\xC9");  // 旧
  ASSERT_NE(std::string::npos, text.find(oldKey));
  WriteBytes(lng, text);
  // Only the text of 5118 changes, so its old key no longer matches anything and check reports it
  // as unknown with status 1.
  const pe_image::Bytes newer = pe_image::Image(ImageResources(u"新"), true);
  WriteBytes(program, std::string(newer.begin(), newer.end()));
  EXPECT_EQ(1, RunTool({"check", lng, program}, &out, &err));
  EXPECT_NE(std::string::npos, out.find("unknown key " + oldKey)) << out;

  const std::string merged = scratch.File("merged.lng");
  // The merge keeps the translated entry, drops the stale key and reports the one dropped entry on
  // standard error.
  ASSERT_EQ(0, RunTool({"template", "--merge", lng, program, merged}, &out, &err)) << err;
  EXPECT_NE(std::string::npos, err.find("1 left out")) << err;
  const std::string result = ReadBytes(merged);
  EXPECT_NE(std::string::npos, result.find(key + "=\"Uninstall\"")) << result;
  EXPECT_EQ(std::string::npos, result.find(oldKey));
  EXPECT_EQ(0, RunTool({"check", merged, program}, &out, &err)) << out << err;
}

// Every misuse or bad input exits with status 2 and a message on standard error; --help alone
// exits 0 and prints usage to standard output.
TEST(LngtoolCommand, BadUsageAndInputsExitWithAMessage) {
  Scratch scratch;
  const std::string program = scratch.File("program.exe");
  const pe_image::Bytes image = pe_image::Image(ImageResources(u"旧"));
  WriteBytes(program, std::string(image.begin(), image.end()));
  const std::string notPe = scratch.File("text.exe");
  WriteBytes(notPe, "MZ but nothing else");
  struct Case {
    std::vector<std::string> arguments;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {{}, 2, "usage"},
      {{"frobnicate"}, 2, "unknown command"},
      {{"template"}, 2, "usage"},
      {{"template", "--codepage"}, 2, "needs a value"},
      {{"template", "--codepage", "437", program}, 2, "not supported"},
      {{"template", "--verbose", program}, 2, "unknown option"},
      {{"template", "--codepage", "1252", program}, 2, "cannot hold"},
      {{"template", scratch.File("missing.exe")}, 2, "cannot open"},
      {{"template", notPe}, 2, "not a Windows program"},
      {{"template", program, scratch.File("no/such/folder/out.lng")}, 2, "cannot write"},
      {{"check"}, 2, "usage"},
      {{"check", scratch.File("missing.lng")}, 2, "cannot open"},
      {{"check", "--from", program, program}, 2, "usage"},
      {{"check", program, notPe}, 2, "not a Windows program"},
  };
  for (const Case& c : cases) {
    std::string all;
    for (const std::string& a : c.arguments) all += a + " ";
    SCOPED_TRACE(all);
    std::string out;
    std::string err;
    EXPECT_EQ(c.status, RunTool(c.arguments, &out, &err));
    EXPECT_NE(std::string::npos, err.find(c.message)) << err;
  }
  std::string out;
  std::string err;
  EXPECT_EQ(0, RunTool({"--help"}, &out, &err));
  EXPECT_NE(std::string::npos, out.find("lngtool check"));
}

}  // namespace
