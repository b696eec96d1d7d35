// lngtool as a translator meets it: its version, code pages it cannot handle
// refused with the way to go instead, an existing translation never written
// over unasked, a UTF-8 file named as such, a one-line summary of a clean
// check, and the last-line note said of the last line only.
#include <gtest/gtest.h>

#include <iconv.h>

#include <string>
#include <vector>

#include "resources/version.h"
#include "tools/lngtool_test_support.h"
#include "tools/pe_image_builder.h"

namespace {

using lngtool_testing::Key;
using lngtool_testing::ReadBytes;
using lngtool_testing::RunTool;
using lngtool_testing::Scratch;
using lngtool_testing::WriteBytes;

const char kRoute[] = "scripts/build-language-module";

std::string Joined(const std::vector<std::string>& arguments) {
  std::string all;
  for (const std::string& a : arguments) all += a + " ";
  return all;
}

size_t Lines(const std::string& text) {
  size_t count = 0;
  for (char c : text) count += c == '\n';
  return count;
}

// Lines that start with a key and '="'.
int Entries(const std::string& file) {
  int count = 0;
  for (size_t at = 0; (at = file.find("=\"", at)) != std::string::npos; at += 2) {
    const size_t start = file.rfind('\n', at) + 1;
    count += at - start == 8 && file[start] != ';';
  }
  return count;
}

// A program with Chinese strings and a dialog, and its template.
class LngtoolCli : public ::testing::Test {
 protected:
  void SetUp() override {
    const pe_image::Bytes image = pe_image::Image(
        {{6, u"", 320, 0x0804,
          pe_image::StringBlock({{0, u"卸载"}, {2, u"删除 %s"}, {4, u"列表 %s"}})},
         {6, u"", 319, 0x0804, pe_image::StringBlock({{14, u"帮助"}, {15, u"手册"}})},
         {5, u"DONEDLG", 0, 0x0804,
          pe_image::Dialog(u"完成", {{1, 0x80, u"", false, u"确定", {}}}, false, true)}},
        true);
    WriteBytes(program_, std::string(image.begin(), image.end()));
    std::string err;
    ASSERT_EQ(0, RunTool({"template", program_}, &template_, &err)) << err;
  }

  int Run(const std::vector<std::string>& arguments) {
    return RunTool(arguments, &out_, &err_);
  }

  Scratch scratch_;
  const std::string program_ = scratch_.File("program.exe");
  std::string template_;
  std::string out_;
  std::string err_;
};

TEST_F(LngtoolCli, SaysItsVersion) {
  EXPECT_EQ(0, Run({"--version"}));
  EXPECT_EQ(std::string("lngtool ") + KVX_VERSION_TEXT + "\n", out_);
  EXPECT_EQ("", err_);
}

// A code page lngtool has no tables for, asked for or declared, is refused
// with the route for it, not with the usage; a value that is no number at
// all is a usage error.
TEST_F(LngtoolCli, RefusesCodePagesItCannotHandleWithTheRoute) {
  const std::string lng = scratch_.File("t.lng");
  WriteBytes(lng, template_);
  std::string declared950 = template_;
  declared950.replace(declared950.find("code page: 936"), 14, "code page: 950");
  const std::string lng950 = scratch_.File("t950.lng");
  WriteBytes(lng950, declared950);
  struct Case {
    std::vector<std::string> arguments;
    const char* message;
    bool route;
  };
  const Case cases[] = {
      {{"template", "--codepage", "950", program_}, "code page 950 is not supported", true},
      {{"template", "--codepage=932", program_}, "code page 932 is not supported", true},
      {{"check", "--codepage", "950", lng}, "code page 950 is not supported", true},
      {{"check", lng950}, "declares code page 950, which lngtool cannot check", true},
      {{"check", lng950, program_}, "declares code page 950", true},
      // The program's Chinese texts have no form in 1252: the module is the way.
      {{"template", "--codepage", "1252", program_}, "cannot hold", true},
      {{"check", "--codepage", "big5", lng}, "is not a code page number", false},
      {{"check", "--codepage", "99999", lng}, "is not a code page number", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Joined(c.arguments));
    EXPECT_EQ(2, Run(c.arguments));
    EXPECT_NE(std::string::npos, err_.find(c.message)) << err_;
    EXPECT_EQ(c.route, err_.find(kRoute) != std::string::npos) << err_;
    EXPECT_EQ(!c.route, err_.find("usage:") != std::string::npos) << err_;
    EXPECT_EQ(std::string::npos, err_.find("choose another")) << err_;
  }
  // The command line's code page wins over the declared one.
  EXPECT_EQ(0, Run({"check", "--codepage", "936", lng950})) << out_ << err_;
}

TEST_F(LngtoolCli, TemplateReplacesAnExistingFileOnlyWithForce) {
  const std::string lng = scratch_.File("mine.lng");
  const std::string mine = "; my translation\r\n***messages***\r\n";
  WriteBytes(lng, mine);
  EXPECT_EQ(2, Run({"template", program_, lng}));
  EXPECT_NE(std::string::npos, err_.find("exists; give --force")) << err_;
  EXPECT_EQ(mine, ReadBytes(lng));

  EXPECT_EQ(0, Run({"template", "--force", program_, lng})) << err_;
  EXPECT_EQ(template_, ReadBytes(lng));
  // --force is no option of check.
  EXPECT_EQ(2, Run({"check", "--force", lng}));
  EXPECT_NE(std::string::npos, err_.find("usage:"));
}

std::string GbkToUtf8(const std::string& gbk) {
  iconv_t cd = iconv_open("UTF-8", "CP936");
  EXPECT_NE(reinterpret_cast<iconv_t>(-1), cd);
  std::string out(gbk.size() * 2 + 16, '\0');
  char* in = const_cast<char*>(gbk.data());
  size_t inLeft = gbk.size();
  char* to = &out[0];
  size_t outLeft = out.size();
  EXPECT_NE(static_cast<size_t>(-1), iconv(cd, &in, &inLeft, &to, &outLeft));
  iconv_close(cd);
  out.resize(out.size() - outLeft);
  return out;
}

// A file saved as UTF-8 gets one finding that says so and names the code
// page to save it in, instead of a misreading on every line; a byte-order
// mark before plain ASCII is said too, and the rest is still checked.
TEST_F(LngtoolCli, AUtf8FileIsNamedAsSuch) {
  const std::string utf8 = GbkToUtf8(template_);
  ASSERT_NE(template_, utf8);
  std::string ascii = "; lngtool code page: 1252\r\n***messages***\r\n";
  ascii += "; string 5104: \"Hello\"\r\n" + Key('s', "", "Hello") + "=\"Hallo\"\r\n";
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
    size_t findings;
  };
  const Case cases[] = {
      {"UTF-8", utf8, "the file is UTF-8", 1},
      {"UTF-8 with a mark", "\xEF\xBB\xBF" + utf8, "the file is UTF-8", 1},
      {"a mark before ASCII", "\xEF\xBB\xBF" + ascii, "the file starts with a UTF-8 byte-order mark", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string lng = scratch_.File("utf8.lng");
    WriteBytes(lng, c.bytes);
    EXPECT_EQ(1, Run({"check", lng}));
    EXPECT_EQ(c.findings, Lines(out_)) << out_;
    EXPECT_EQ(0u, out_.find(lng + ": " + c.message)) << out_;
  }
  // Named for the code page the file is for.
  WriteBytes(scratch_.File("utf8.lng"), utf8);
  EXPECT_EQ(1, Run({"check", scratch_.File("utf8.lng")}));
  EXPECT_NE(std::string::npos, out_.find("save it in code page 936")) << out_;
  WriteBytes(scratch_.File("mark.lng"), "\xEF\xBB\xBF" + ascii);
  EXPECT_EQ(1, Run({"check", scratch_.File("mark.lng")}));
  EXPECT_NE(std::string::npos, out_.find("code page 1252")) << out_;
  // The GBK original is no UTF-8.
  WriteBytes(scratch_.File("gbk.lng"), template_);
  EXPECT_EQ(0, Run({"check", scratch_.File("gbk.lng")})) << out_;
}

TEST_F(LngtoolCli, ACleanCheckSaysSoInOneLine) {
  const std::string lng = scratch_.File("clean.lng");
  WriteBytes(lng, template_);
  for (bool withProgram : {false, true}) {
    SCOPED_TRACE(withProgram ? "against the program" : "from its comments");
    std::vector<std::string> arguments = {"check", lng};
    if (withProgram) arguments.push_back(program_);
    EXPECT_EQ(0, Run(arguments));
    EXPECT_EQ("", out_);
    EXPECT_EQ(1u, Lines(err_)) << err_;
    EXPECT_EQ(0u, err_.find("lngtool: " + lng + ": no problems (" +
                            std::to_string(Entries(template_)) + " entries, code page 936"))
        << err_;
  }
}

// The program reads a last line without a line end only so far; that note
// belongs to that line alone. A mid-file translation misread for another
// reason (a lead byte before the closing quote) says what that reason is.
TEST_F(LngtoolCli, TheLastLineNoteIsOnlySaidOfTheLastLine) {
  const std::string key = Key('s', "", "\xD0\xB6\xD4\xD8");  // 卸载
  const size_t at = template_.find("\n" + key + "=\"") + 1;
  ASSERT_NE(0u, at);
  const size_t end = template_.find("\r\n", at);
  std::string midFile = template_;
  midFile.replace(at, end - at, key + "=\"Uninstall\xB0\"");
  std::string lastLine = template_;
  lastLine.erase(at, end + 2 - at);
  lastLine += key + "=\"" + std::string(300, 'u') + "\"";
  const std::string lng = scratch_.File("t.lng");

  WriteBytes(lng, midFile);
  EXPECT_EQ(1, Run({"check", lng, program_}));
  EXPECT_EQ(1u, Lines(out_)) << out_;
  EXPECT_NE(std::string::npos, out_.find("reads this translation as \"Uninstall\"")) << out_;
  EXPECT_NE(std::string::npos, out_.find("starts a double-byte character")) << out_;
  EXPECT_EQ(std::string::npos, out_.find("last line")) << out_;

  WriteBytes(lng, lastLine);
  EXPECT_EQ(1, Run({"check", lng, program_}));
  EXPECT_EQ(1u, Lines(out_)) << out_;
  EXPECT_NE(std::string::npos, out_.find("(the last line, without a line end, is read up to 255"))
      << out_;
}

}  // namespace
