// lngtool's reading of a program's resources: string tables and dialog
// templates of both kinds out of PE32 and PE32+ images built here, and
// damaged images refused with a message instead of read past their end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/lngtool/pe_resources.h"
#include "tools/pe_image_builder.h"

namespace {

using lngtool::DialogResource;
using lngtool::ProgramResources;
using pe_image::Bytes;

const uint32_t kDialog = 5;
const uint32_t kString = 6;
const uint32_t kIcon = 3;

std::vector<pe_image::Control> SampleControls() {
  return {
      {1, 0x80, u"", false, u"确定", {}},
      {-1, 0x82, u"", false, u"Label \"quoted\"\nsecond line", {}},
      {7, 0x82, u"", true, u"", {}},                            // an icon: no text
      {8, 0x80, u"", false, u"", {}},                           // empty text
      {9, 0, u"RICHEDIT", false, u"rich", {0xAA, 0xBB, 0xCC}},  // odd creation data
      {70000, 0, u"Custom", false, u"after data", {}},
  };
}

std::vector<pe_image::Resource> SampleResources() {
  return {
      // Block 320 holds ids 5104 to 5119.
      {kString, u"", 320, 0x0804,
       pe_image::StringBlock({{0, u"卸载 Kelvox"}, {2, u"格式 %s"}, {15, u"last"}})},
      {kString, u"", 321, 0x0804, pe_image::StringBlock({{0, u"5120"}})},
      {kDialog, u"SETUPDLG", 0, 0x0804, pe_image::Dialog(u"设置", SampleControls(), false, true)},
      {kDialog, u"EXDLG", 0, 0x0804, pe_image::Dialog(u"Extended", SampleControls(), true, true)},
      {kDialog, u"", 42, 0x0804, pe_image::Dialog(u"Numbered", {}, false, false)},
      {kIcon, u"", 1, 0x0804, Bytes(40, 0x11)},
  };
}

const DialogResource* Find(const ProgramResources& r, const std::u16string& name) {
  for (const DialogResource& d : r.dialogs) {
    if (d.name == name) return &d;
  }
  return nullptr;
}

void ExpectSampleControls(const DialogResource& dialog, bool extended) {
  EXPECT_EQ(extended, dialog.extended);
  // DIALOG items carry 16-bit ids, DIALOGEX items 32-bit ones.
  const std::vector<pe_image::Control> expected = SampleControls();
  ASSERT_EQ(expected.size(), dialog.controls.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    const int32_t id = extended ? expected[i].id : static_cast<int16_t>(expected[i].id & 0xFFFF);
    EXPECT_EQ(id, dialog.controls[i].id);
    // An empty text is stored as the lone zero word that also means none.
    EXPECT_EQ(!expected[i].textIsOrdinal && !expected[i].text.empty(), dialog.controls[i].hasText);
    EXPECT_EQ(expected[i].text, dialog.controls[i].text);
  }
  EXPECT_EQ(u"BUTTON", dialog.controls[0].className);
  EXPECT_EQ(u"STATIC", dialog.controls[1].className);
  EXPECT_EQ(u"RICHEDIT", dialog.controls[4].className);
}

TEST(LngtoolPe, ReadsStringsAndBothKindsOfDialogs) {
  for (bool plus : {false, true}) {
    SCOPED_TRACE(plus ? "PE32+" : "PE32");
    ProgramResources r;
    std::string error;
    ASSERT_TRUE(lngtool::ReadProgramResources(pe_image::Image(SampleResources(), plus), &r, &error))
        << error;
    ASSERT_EQ(4u, r.strings.size());
    EXPECT_EQ(5104u, r.strings[0].id);
    EXPECT_EQ(u"卸载 Kelvox", r.strings[0].text);
    EXPECT_EQ(5106u, r.strings[1].id);
    EXPECT_EQ(5119u, r.strings[2].id);
    EXPECT_EQ(5120u, r.strings[3].id);

    ASSERT_EQ(3u, r.dialogs.size());
    const DialogResource* setup = Find(r, u"SETUPDLG");
    ASSERT_NE(nullptr, setup);
    EXPECT_EQ(u"设置", setup->title);
    ExpectSampleControls(*setup, false);
    const DialogResource* ex = Find(r, u"EXDLG");
    ASSERT_NE(nullptr, ex);
    EXPECT_EQ(u"Extended", ex->title);
    ExpectSampleControls(*ex, true);
    const DialogResource* numbered = Find(r, u"");
    ASSERT_NE(nullptr, numbered);
    EXPECT_EQ(42u, numbered->ordinal);
  }
}

TEST(LngtoolPe, TakesTheFirstLanguageOfAResource) {
  const std::vector<pe_image::Resource> resources = {
      {kString, u"", 320, 0x0409, pe_image::StringBlock({{0, u"English"}})},
      {kString, u"", 320, 0x0804, pe_image::StringBlock({{0, u"中文"}})},
  };
  ProgramResources r;
  std::string error;
  ASSERT_TRUE(lngtool::ReadProgramResources(pe_image::Image(resources), &r, &error)) << error;
  ASSERT_EQ(1u, r.strings.size());
  EXPECT_EQ(u"English", r.strings[0].text);  // language 0x0409 sorts first
}

TEST(LngtoolPe, DialogWithoutFontAndWithoutControls) {
  for (bool extended : {false, true}) {
    const Bytes bytes = pe_image::Dialog(u"T", {{5, 0x80, u"", false, u"B", {}}}, extended, false);
    DialogResource d{};
    std::string error;
    ASSERT_TRUE(lngtool::ParseDialogTemplate(bytes.data(), bytes.size(), &d, &error)) << error;
    EXPECT_EQ(u"T", d.title);
    ASSERT_EQ(1u, d.controls.size());
    EXPECT_EQ(u"B", d.controls[0].text);
  }
}

// Every cut of a template short of its end is refused, never read past.
TEST(LngtoolPe, TruncatedDialogTemplatesAreRefused) {
  for (bool extended : {false, true}) {
    const Bytes whole = pe_image::Dialog(u"Title", SampleControls(), extended, true);
    for (size_t size = 0; size < whole.size(); ++size) {
      // A heap copy of exactly `size` bytes, so the sanitizer sees any overread.
      const std::vector<unsigned char> cut(whole.begin(), whole.begin() + static_cast<long>(size));
      DialogResource d{};
      std::string error;
      // The last control ends the template: every shorter cut misses bytes.
      EXPECT_FALSE(lngtool::ParseDialogTemplate(cut.data(), cut.size(), &d, &error)) << size;
      EXPECT_FALSE(error.empty()) << size;
    }
  }
}

TEST(LngtoolPe, StringBlocksOutOfRangeOrCutAreRefused) {
  const Bytes block = pe_image::StringBlock({{3, u"abc"}});
  std::vector<lngtool::ResourceString> out;
  std::string error;
  EXPECT_FALSE(lngtool::ParseStringBlock(block.data(), block.size(), 0, &out, &error));
  EXPECT_FALSE(lngtool::ParseStringBlock(block.data(), block.size(), 4097, &out, &error));
  for (size_t size = 0; size < block.size(); ++size) {
    const std::vector<unsigned char> cut(block.begin(), block.begin() + static_cast<long>(size));
    EXPECT_FALSE(lngtool::ParseStringBlock(cut.data(), cut.size(), 1, &out, &error)) << size;
  }
  out.clear();
  ASSERT_TRUE(lngtool::ParseStringBlock(block.data(), block.size(), 2, &out, &error));
  ASSERT_EQ(1u, out.size());
  EXPECT_EQ(19u, out[0].id);
}

// Damaged images: each gives an error, none a crash or a read outside.
TEST(LngtoolPe, DamagedImagesAreRefused) {
  const Bytes good = pe_image::Image(SampleResources());
  const size_t rsrc = pe_image::kSectionOffset;
  const size_t optional = 0x58;
  const size_t sectionHeader = optional + 224;
  // Root entries by type id: icon (3), dialog (5), string (6); the dialog
  // type's directory offset is the second entry's second field.
  // Every data entry's address moved past the image's end.
  auto dataPastTheEnd = [&](Bytes& b) {
    for (size_t i = rsrc; i + 4 <= b.size(); i += 4) {
      const uint32_t v =
          b[i] | b[i + 1] << 8 | b[i + 2] << 16 | static_cast<uint32_t>(b[i + 3]) << 24;
      if (v > pe_image::kSectionRva && v < pe_image::kSectionRva + 0x1000)
        pe_image::SetDword(b, i, 0x7FFFFFF0);
    }
  };
  struct Case {
    const char* name;
    size_t at;  // a 32-bit field set to `value`; 0 for `patch`
    uint32_t value;
    void (*patch)(Bytes&);
  };
  const Case cases[] = {
      {"no MZ", 0, 0, [](Bytes& b) { b[0] = 'X'; }},
      {"too short for a header", 0, 0, [](Bytes& b) { b.resize(0x30); }},
      {"PE header past the end", 0x3C, 0x7FFFFFF0, nullptr},
      {"PE signature wrong", 0x40, 0x00004551, nullptr},
      {"too many sections", 0x46, 0xFFFF, nullptr},
      {"optional header past the end", 0x54, 0xFFF0, nullptr},
      {"unknown optional header", optional, 0x0999, nullptr},
      {"section data past the end", sectionHeader + 20, 0x7FFF0000, nullptr},
      {"resource directory outside any section", optional + 96 + 16, 0x9000, nullptr},
      {"root entry count past the section", rsrc + 14, 0xFFFF, nullptr},
      {"type directory past the section", rsrc + 28, 0x8000F000, nullptr},
      {"a type without a name level", rsrc + 28, 0x00000010, nullptr},
  };
  ProgramResources r;
  std::string error;
  ASSERT_TRUE(lngtool::ReadProgramResources(good, &r, &error)) << error;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bad = good;
    if (c.patch)
      c.patch(bad);
    else
      pe_image::SetDword(bad, c.at, c.value);
    ProgramResources out;
    std::string message;
    EXPECT_FALSE(lngtool::ReadProgramResources(bad, &out, &message));
    EXPECT_FALSE(message.empty());
  }
  Bytes bad = good;
  dataPastTheEnd(bad);
  ASSERT_NE(good, bad);
  std::string message;
  EXPECT_FALSE(lngtool::ReadProgramResources(bad, &r, &message));
  EXPECT_NE(std::string::npos, message.find("outside the file")) << message;
}

// Every prefix of an image is read or refused without touching a byte
// beyond it; once the resource data is whole, it is read.
TEST(LngtoolPe, EveryCutOfAnImageIsSafe) {
  const Bytes good = pe_image::Image(SampleResources(), true);
  const size_t dataEnd =
      pe_image::kSectionOffset + pe_image::ResourceSection(SampleResources()).size();
  for (size_t size = 0; size <= good.size(); size += 5) {
    const Bytes cut(good.begin(), good.begin() + static_cast<long>(size));
    ProgramResources out;
    std::string message;
    const bool ok = lngtool::ReadProgramResources(cut, &out, &message);
    if (size >= dataEnd) {
      EXPECT_TRUE(ok) << size << ": " << message;
      EXPECT_EQ(4u, out.strings.size()) << size;
    } else if (!ok) {
      EXPECT_FALSE(message.empty()) << size;
    }
  }
}

// Directories that share their subdirectories name resources by the
// billion in a few kilobytes; the reading stops at a bound instead.
TEST(LngtoolPe, SharedDirectoriesCannotMultiplyWithoutEnd) {
  const uint32_t fan = 300;  // 300 string types of 300 blocks each
  Bytes section;
  auto directory = [&](uint32_t entries, uint32_t firstId, uint32_t target, bool sub) {
    for (int i = 0; i < 14; ++i) section.push_back(0);
    pe_image::PutWord(section, entries);
    for (uint32_t i = 0; i < entries; ++i) {
      pe_image::PutDword(section, firstId + (firstId ? i : 0));
      pe_image::PutDword(section, (sub ? 0x80000000u : 0) | target);
    }
  };
  const uint32_t typeDirectory = 16 + 8 * fan;
  const uint32_t nameDirectory = typeDirectory + 16 + 8 * fan;
  const uint32_t dataEntry = nameDirectory + 16 + 8;
  directory(fan, 0, typeDirectory, true);
  section[16] = 6;  // every root entry names type 6 (strings)...
  for (uint32_t i = 1; i < fan; ++i) pe_image::SetDword(section, 16 + 8 * i, 6);
  directory(fan, 1, nameDirectory, true);
  directory(1, 0, dataEntry, false);
  pe_image::PutDword(section, pe_image::kSectionRva + dataEntry + 16);
  pe_image::PutDword(section, 32);  // an empty string block
  pe_image::PutDword(section, 0);
  pe_image::PutDword(section, 0);
  for (int i = 0; i < 32; ++i) section.push_back(0);

  ProgramResources r;
  std::string error;
  EXPECT_FALSE(lngtool::ReadProgramResources(pe_image::ImageOfSection(section), &r, &error));
  EXPECT_NE(std::string::npos, error.find("more than 65536")) << error;
}

TEST(LngtoolPe, AnImageWithoutResourcesHasNoTexts) {
  Bytes image = pe_image::Image({});
  pe_image::SetDword(image, 0x58 + 96 + 16, 0);  // no resource directory
  ProgramResources r;
  std::string error;
  ASSERT_TRUE(lngtool::ReadProgramResources(image, &r, &error)) << error;
  EXPECT_TRUE(r.strings.empty());
  EXPECT_TRUE(r.dialogs.empty());
}

}  // namespace
