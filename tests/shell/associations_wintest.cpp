// Taking the archive extensions over and giving them back, against Wine's real
// HKEY_CLASSES_ROOT. Every extension key the operations may touch is captured
// first, cleared for the test and put back exactly afterwards, and so are the
// new-file templates beside the program; the product settings key lives in a
// private stand-in for HKEY_CURRENT_USER.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/registry_helpers.h"
#include "common/versions.h"
#include "common/wine_helpers.h"
#include "registry/registry.h"
#include "shell/setup_options.h"
#include "shell/associations.h"

using namespace testing_support;

namespace {

// All 22 extensions of the fourteen groups; each has its own key and take-over record, so each is
// captured and checked on its own.
const char* const kExtensions[] = {".kvx", ".zip", ".cab", ".arj", ".lzh", ".lha",
                                   ".ace", ".7z",  ".tar", ".gz",  ".tgz", ".uue",
                                   ".xxe", ".uu",  ".bz2", ".tbz2", ".bz", ".tbz",
                                   ".jar", ".iso", ".z",   ".taz"};

// The expected template contents hold zero bytes, so both are built with explicit lengths: 20
// bytes for the own format, 4 bytes plus 18 zeros, 22 in all, for zip.
const std::string kOwnTemplate("Kvx!\x1A\x07\x00\xCF\x90\x73\x00\x00\x0D\0\0\0\0\0\0\0", 20);
const std::string kZipTemplate = std::string("PK\x05\x06", 4) + std::string(18, '\0');

std::string Volume(int n) {
  char text[8];
  // Two zero-padded digits, as the program writes them: 5 gives ".k05"; eight bytes fit up to
  // ".k99".
  std::snprintf(text, sizeof(text), ".k%02d", n);
  return text;
}

SetupOptions Options(bool groupsOn, bool shellIntegration) {
  SetupOptions options;
  // Zeroing first leaves every option off except the ones set below: the first
  // kExtensionGroupCount flags follow groupsOn and shell integration follows its argument.
  std::memset(&options, 0, sizeof(options));
  for (int i = 0; i < setup_option::kExtensionGroupCount; ++i) options.flags[i] = groupsOn;
  options.flags[setup_option::kShellIntegration] = shellIntegration;
  return options;
}

class Associations : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every key the operations may touch is captured and cleared before any test writes: the 22
    // extensions and all hundred volume extensions .k00 to .k99.
    for (const char* extension : kExtensions) Save(extension);
    for (int n = 0; n < 100; ++n) Save(Volume(n));
    for (const char* name : {"kvxnew.dat", "zipnew.dat"}) {
      templates_.push_back(std::make_unique<SavedPath>(TestFolder() + name));
      // The template files are captured first, then deleted, so each test sees whether setup
      // creates them afresh.
      DeleteFileA((TestFolder() + name).c_str());
    }
  }
  void Save(const std::string& key) {
    // The capture must precede the delete; each SavedTree stays in saved_ until the fixture is
    // destroyed.
    saved_.push_back(std::make_unique<SavedTree>(HKEY_CLASSES_ROOT, key));
    RawDeleteTree(HKEY_CLASSES_ROOT, key);
  }
  static std::string Saved(const char* extension, const char* value) {
    // The take-over record of one extension, kept under the product settings key in the private
    // user root.
    return ReadText(HKEY_CURRENT_USER, std::string("Software\\Kelvox\\Setup\\") + extension,
                    value);
  }
  static std::string Hkcr(const std::string& key, const char* value) {
    return ReadText(HKEY_CLASSES_ROOT, key, value);
  }

  ScratchUserRoot user_{"associations"};
  std::vector<std::unique_ptr<SavedTree>> saved_;
  std::vector<std::unique_ptr<SavedPath>> templates_;
};

TEST_F(Associations, TakeOverAndGiveBackRestoreEveryKindOfPreviousOwner) {
  // .kvx, .7z and the rest: no key at all.
  WriteRawString(HKEY_CLASSES_ROOT, ".zip", "", "OtherZip");
  WriteRawString(HKEY_CLASSES_ROOT, ".zip\\ShellNew", "FileName", "C:\\other\\empty.zip");
  WriteRawString(HKEY_CLASSES_ROOT, ".cab", "", "CabFolder");
  WriteRawString(HKEY_CLASSES_ROOT, ".cab", "Content Type", "application/vnd.ms-cab-compressed");
  WriteRawString(HKEY_CLASSES_ROOT, ".arj", "", "ArjFile");
  WriteRawString(HKEY_CLASSES_ROOT, ".arj\\ShellNew", "NullFile", "");
  WriteRawString(HKEY_CLASSES_ROOT, ".lzh", "", "LzhFile");
  WriteRawString(HKEY_CLASSES_ROOT, ".lzh\\ShellNew", "FileName", "lzh.tpl");
  WriteRawString(HKEY_CLASSES_ROOT, ".lha", "", "LhaFile");
  WriteRawString(HKEY_CLASSES_ROOT, ".tar", "Content Type", "application/x-tar");
  WriteRawString(HKEY_CLASSES_ROOT, ".tar\\ShellNew", "NullFile", "");
  // .ace is owned by an earlier installation whose record names our own class.
  WriteRawString(HKEY_CLASSES_ROOT, ".ace", "", "Kelvox");
  WriteRawString(HKEY_CLASSES_ROOT, ".ace", "Content Type", "application/x-ace");
  WriteRawString(HKEY_CURRENT_USER, "Software\\Kelvox\\Setup\\.ace", "Type", "kELVOX.zip");
  WriteRawString(HKEY_CURRENT_USER, "Software\\Kelvox\\Setup\\.ace", "Content", "");
  WriteRaw(HKEY_CURRENT_USER, "Software\\Kelvox\\Setup\\.ace", "Exist", REG_DWORD,
           std::string("\1\0\0\0", 4));

  std::vector<std::string> before;
  // Exports of every extension as set up above, compared against after giving everything back.
  for (const char* extension : kExtensions) before.push_back(Export(HKEY_CLASSES_ROOT, extension));

  SetAssociations(Options(true, true), OwnPlace());

  for (const char* extension : kExtensions) {
    SCOPED_TRACE(extension);
    // .zip gets its own class, "Kelvox.ZIP", and every other extension "Kelvox"; any previous
    // Content Type is removed.
    EXPECT_EQ(std::strcmp(extension, ".zip") == 0 ? "Kelvox.ZIP" : "Kelvox", Hkcr(extension, ""));
    EXPECT_EQ("<missing>", Hkcr(extension, "Content Type"));
  }
  struct Record {
    const char* extension;
    const char* exist;
    const char* type;
    const char* content;
    const char* shellNew;
  };
  // Exist is 0 where no key was there before and 1 otherwise; Type and Content copy the previous
  // class and content type; ShellNew copies the previous FileName, is "*" for a NullFile entry and
  // is empty where there was no ShellNew key; .ace keeps the earlier record as it stood, hence no
  // ShellNew value.
  const Record records[] = {
      {".kvx", "\x00", "", "", ""},
      {".zip", "\x01", "OtherZip", "", "C:\\other\\empty.zip"},
      {".cab", "\x01", "CabFolder", "application/vnd.ms-cab-compressed", ""},
      {".arj", "\x01", "ArjFile", "", "*"},
      {".lzh", "\x01", "LzhFile", "", "lzh.tpl"},
      {".tar", "\x01", "", "application/x-tar", "*"},
      {".ace", "\x01", "kELVOX.zip", "", "<missing>"},
  };
  for (const Record& r : records) {
    SCOPED_TRACE(r.extension);
    const RawValue exist =
        ReadRaw(HKEY_CURRENT_USER, std::string("Software\\Kelvox\\Setup\\") + r.extension, "Exist");
    EXPECT_EQ(static_cast<DWORD>(REG_DWORD), exist.type);
    // Exist is a four-byte REG_DWORD: the byte 0 or 1, then three zeros.
    EXPECT_EQ(std::string(r.exist, 1) + std::string(3, '\0'), exist.bytes);
    EXPECT_EQ(r.type, Saved(r.extension, "Type"));
    EXPECT_EQ(r.content, Saved(r.extension, "Content"));
    EXPECT_EQ(r.shellNew, Saved(r.extension, "ShellNew"));
  }
  // Volume extensions on the NT family: .k00 to .k29.
  for (int n = 0; n < 100; ++n) {
    SCOPED_TRACE(Volume(n));
    // The other seventy volume extensions stay without a key.
    EXPECT_EQ(n < 30 ? "Kelvox" : "<missing>", Hkcr(Volume(n), ""));
  }
  // New-file templates as files beside the program.
  EXPECT_EQ(TestFolder() + "kvxnew.dat", Hkcr(".kvx\\ShellNew", "FileName"));
  EXPECT_EQ(TestFolder() + "zipnew.dat", Hkcr(".zip\\ShellNew", "FileName"));
  EXPECT_EQ(kOwnTemplate, ReadFileBytes(TestFolder() + "kvxnew.dat"));
  EXPECT_EQ(kZipTemplate, ReadFileBytes(TestFolder() + "zipnew.dat"));
  // Only .kvx and .zip get new-file templates; .cab, which had no ShellNew key, gets none.
  EXPECT_FALSE(ReadRaw(HKEY_CLASSES_ROOT, ".cab\\ShellNew", "FileName").present);

  // A second setup keeps the record of the first take-over.
  const std::string records1 = Export(HKEY_CURRENT_USER, "Software\\Kelvox\\Setup");
  SetAssociations(Options(true, true), OwnPlace());
  // The records still describe the first owners, not the classes this program set; otherwise
  // giving back would restore its own classes.
  EXPECT_EQ(records1, Export(HKEY_CURRENT_USER, "Software\\Kelvox\\Setup"));

  // Meanwhile another program takes .lha.
  WriteRawString(HKEY_CLASSES_ROOT, ".lha", "", "OtherLha");
  WriteRawString(HKEY_CLASSES_ROOT, ".lha", "Content Type", "application/x-lha");
  const std::string lhaMeddled = Export(HKEY_CLASSES_ROOT, ".lha");

  // All groups off with shell integration on: everything is given back.
  SetAssociations(Options(false, true), OwnPlace());

  for (size_t i = 0; i < sizeof(kExtensions) / sizeof(kExtensions[0]); ++i) {
    const std::string extension = kExtensions[i];
    SCOPED_TRACE(extension);
    const std::string after = Export(HKEY_CLASSES_ROOT, extension);
    if (extension == ".lha") {
      // .lha changed owner after the take-over, so giving back leaves the other program's key
      // exactly as it set it.
      EXPECT_EQ(lhaMeddled, after);
    } else if (extension == ".tar") {
      // The record keeps no difference between a missing and an empty class
      // name: both come back as the empty text, the same "no class" to the shell.
      EXPECT_EQ("[.tar]\n\"\"=1:0000\n" + before[i].substr(7), after);
    } else if (extension == ".ace") {
      // A saved type naming our own class is given back as the empty text.
      EXPECT_EQ("[.ace]\n\"\"=1:0000\n", after);
    } else {
      // Every other extension comes back exactly, .arj's NullFile and the .zip and .lzh template
      // names included, and the keys that did not exist before are gone.
      EXPECT_EQ(before[i], after);
    }
  }
  // "-" is the export of a missing key: every volume key, set or not, is deleted.
  for (int n = 0; n < 100; ++n) EXPECT_EQ("-", Export(HKEY_CLASSES_ROOT, Volume(n))) << n;
}

TEST_F(Associations, GiveBackWithoutARecordEmptiesTheOwnedExtension) {
  // No record exists for .kvx, yet its class, in another letter case, still counts as the
  // product's.
  WriteRawString(HKEY_CLASSES_ROOT, ".kvx", "", "KELVOX");
  WriteRawString(HKEY_CLASSES_ROOT, ".kvx", "Content Type", "x/y");
  WriteRawString(HKEY_CLASSES_ROOT, ".kvx\\ShellNew", "FileName", "C:\\x\\kvxnew.dat");
  // Marks every seventh volume, .k00, .k07 up to .k98, as ours.
  for (int n = 0; n < 100; n += 7) WriteRawString(HKEY_CLASSES_ROOT, Volume(n), "", "Kelvox");
  // The first field false gives back, as the take-over then give-back pairs in the tests below
  // show.
  AssociateExtension(".kvx", {false, true, true, false}, OwnPlace());
  // Without a record the key is kept with an empty default value only: Content Type and the
  // ShellNew subkey go.
  EXPECT_EQ("[.kvx]\n\"\"=1:0000\n", Export(HKEY_CLASSES_ROOT, ".kvx"));
  // All volume keys are removed, the marked ones and the others alike.
  for (int n = 0; n < 100; ++n) EXPECT_FALSE(RawKeyExists(HKEY_CLASSES_ROOT, Volume(n))) << n;
}

TEST_F(Associations, GiveBackLeavesAnotherOwnerAndItsVolumesAlone) {
  WriteRawString(HKEY_CLASSES_ROOT, ".kvx", "", "SomeoneElse");
  WriteRawString(HKEY_CLASSES_ROOT, Volume(3), "", "Kelvox");
  // A record exists, but the current class is not the product's, so nothing is given back.
  WriteRawString(HKEY_CURRENT_USER, "Software\\Kelvox\\Setup\\.kvx", "Type", "Old");
  const std::string kvx = Export(HKEY_CLASSES_ROOT, ".kvx");
  AssociateExtension(".kvx", {false, true, true, false}, OwnPlace());
  EXPECT_EQ(kvx, Export(HKEY_CLASSES_ROOT, ".kvx"));
  // While the extension belongs to someone else, its volume keys are left too, even one that names
  // the product's class.
  EXPECT_EQ("Kelvox", Hkcr(Volume(3), ""));
}

TEST_F(Associations, GiveBackPointsTheVolumesAtThePreviousType) {
  WriteRawString(HKEY_CLASSES_ROOT, ".kvx", "", "OldKvx");
  WriteRawString(HKEY_CLASSES_ROOT, ".kvx", "Content Type", "application/x-kvx");
  AssociateExtension(".kvx", {true, false, true, false}, OwnPlace());
  // Take-over and give-back in turn, with the record written by the first call.
  AssociateExtension(".kvx", {false, false, true, false}, OwnPlace());
  EXPECT_EQ("OldKvx", Hkcr(".kvx", ""));
  EXPECT_EQ("application/x-kvx", Hkcr(".kvx", "Content Type"));
  // The take-over set the first thirty; the others were never ours.
  for (int n = 0; n < 100; ++n) {
    SCOPED_TRACE(n);
    // The volumes get the previous class and content type back, not deleted, since the extension
    // itself had an owner before.
    EXPECT_EQ(n < 30 ? "OldKvx" : "<missing>", Hkcr(Volume(n), ""));
    EXPECT_EQ(n < 30 ? "application/x-kvx" : "<missing>", Hkcr(Volume(n), "Content Type"));
  }
}

TEST_F(Associations, GiveBackLeavesVolumesAnotherProgramTookOver) {
  WriteRawString(HKEY_CLASSES_ROOT, ".kvx", "", "OldKvx");
  AssociateExtension(".kvx", {true, false, true, false}, OwnPlace());
  // Since setup, another program has made two of them its own.
  WriteRawString(HKEY_CLASSES_ROOT, Volume(5), "", "Splitter.Part");
  WriteRawString(HKEY_CLASSES_ROOT, Volume(5), "Content Type", "x/part");
  // Even an empty class counts as another owner's, because it no longer names the product's class.
  WriteRawString(HKEY_CLASSES_ROOT, Volume(29), "", "");
  const std::string five = Export(HKEY_CLASSES_ROOT, Volume(5));
  const std::string last = Export(HKEY_CLASSES_ROOT, Volume(29));
  AssociateExtension(".kvx", {false, false, true, false}, OwnPlace());
  EXPECT_EQ(five, Export(HKEY_CLASSES_ROOT, Volume(5)));
  EXPECT_EQ(last, Export(HKEY_CLASSES_ROOT, Volume(29)));
  // Its neighbours, still ours, are pointed at the previous class as usual.
  EXPECT_EQ("OldKvx", Hkcr(Volume(4), ""));
  EXPECT_EQ("OldKvx", Hkcr(Volume(6), ""));
}

TEST_F(Associations, WithoutShellIntegrationTheNewFileKeyIsUntouched) {
  WriteRawString(HKEY_CLASSES_ROOT, ".zip\\ShellNew", "Command", "other.exe /new");
  const std::string shellNew = Export(HKEY_CLASSES_ROOT, ".zip\\ShellNew");
  SetAssociations(Options(true, false), OwnPlace());
  // Without shell integration the class is still set, but the ShellNew key is neither written nor
  // recorded.
  EXPECT_EQ("Kelvox.ZIP", Hkcr(".zip", ""));
  EXPECT_EQ(shellNew, Export(HKEY_CLASSES_ROOT, ".zip\\ShellNew"));
  EXPECT_EQ("-", Export(HKEY_CLASSES_ROOT, ".kvx\\ShellNew"));
  // No template file is created either.
  EXPECT_FALSE(Exists(TestFolder() + "kvxnew.dat"));
  SetAssociations(Options(false, false), OwnPlace());
  // Giving back leaves the other program's ShellNew key as it was.
  EXPECT_EQ(shellNew, Export(HKEY_CLASSES_ROOT, ".zip\\ShellNew"));
}

TEST_F(Associations, AnExistingTemplateFileIsNeverRewritten) {
  WriteFileBytes(TestFolder() + "kvxnew.dat", "mine");
  AssociateExtension(".kvx", {true, true, true, false}, OwnPlace());
  // The file already there is kept as it is, yet ShellNew still points at it.
  EXPECT_EQ("mine", ReadFileBytes(TestFolder() + "kvxnew.dat"));
  EXPECT_EQ(TestFolder() + "kvxnew.dat", Hkcr(".kvx\\ShellNew", "FileName"));
  // Gives .kvx back.
  AssociateExtension(".kvx", {false, true, true, false}, OwnPlace());
}

TEST_F(Associations, AGroupGivesBackEachExtensionOnItsOwn) {
  SetAssociations(Options(true, false), OwnPlace());
  WriteRawString(HKEY_CLASSES_ROOT, ".lha", "", "OtherLha");
  SetupOptions options = Options(true, false);
  // Group 4 is .lzh and .lha, each given back on its own terms.
  options.flags[4] = 0;  // .lzh.lha
  SetAssociations(options, OwnPlace());
  // .lzh had no key before the take-over, so its key is deleted.
  EXPECT_EQ("-", Export(HKEY_CLASSES_ROOT, ".lzh"));
  // .lha was taken by another program in the meantime and keeps that owner.
  EXPECT_EQ("OtherLha", Hkcr(".lha", ""));
  EXPECT_EQ("Kelvox", Hkcr(".z", ""));
  EXPECT_EQ("Kelvox", Hkcr(".taz", ""));
  // Groups still on stay owned, .taz among them.
  EXPECT_TRUE(IsOwnedExtension(".taz"));
  EXPECT_FALSE(IsOwnedExtension(".lha"));
  // Gives everything back.
  SetAssociations(Options(false, false), OwnPlace());
}

// Runs in a copy of this program under another Windows version, from a
// scratch folder: takes .kvx and .zip over with the new-file templates.
TEST(AssociationsDriver, DISABLED_TakeOver) {
  // The settings key goes to a private user root for the driver run.
  const DriverUserRoot user;
  ASSERT_TRUE(user.Ready());
  // Reports the Windows version the copy sees, which the calling test compares against.
  DriverReport(SeenVersion());
  SetupOptions options;
  std::memset(&options, 0, sizeof(options));
  // Flags 0 and 1 are the .kvx and .zip groups, in the order of the group texts.
  options.flags[0] = options.flags[1] = options.flags[setup_option::kShellIntegration] = 1;
  SetAssociations(options, OwnPlace());
}

TEST_F(Associations, VolumesAndTemplatesFollowTheWindowsVersion) {
  struct Case {
    const char* version;
    const char* reported;  // platform id, major.minor
    int volumes;
    bool templateFile;
  };
  // Per Windows version: how many volume extensions are taken over, and whether the templates are
  // files or REG_BINARY Data values in ShellNew.
  const Case cases[] = {
      {"win95", "1 4.0", 100, false},
      {"win98", "1 4.10", 100, false},
      {"winme", "1 4.90", 100, true},
      {"win2k", "2 5.0", 30, true},
      {"winxp", "2 5.1", 30, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    // A fresh scratch folder per version: the copy runs from there, so its template files land
    // there.
    ScratchFolder folder("associations-versions");
    // Runs the disabled driver test in a copy of this program under the given version.
    const DriverRun run =
        RunAsVersion(c.version, folder.Path(), "AssociationsDriver.DISABLED_TakeOver");
    ASSERT_EQ(0, run.exitCode);
    EXPECT_EQ(c.reported, run.report);
    EXPECT_EQ("Kelvox", Hkcr(".kvx", ""));
    EXPECT_EQ("Kelvox.ZIP", Hkcr(".zip", ""));
    for (int n = 0; n < 100; ++n) {
      EXPECT_EQ(n < c.volumes ? "Kelvox" : "<missing>", Hkcr(Volume(n), "")) << n;
    }
    const std::string kvxFile = folder / "kvxnew.dat";
    const std::string zipFile = folder / "zipnew.dat";
    if (c.templateFile) {
      EXPECT_EQ(kvxFile, Hkcr(".kvx\\ShellNew", "FileName"));
      EXPECT_EQ(zipFile, Hkcr(".zip\\ShellNew", "FileName"));
      EXPECT_EQ(kOwnTemplate, ReadFileBytes(kvxFile));
      EXPECT_EQ(kZipTemplate, ReadFileBytes(zipFile));
      EXPECT_FALSE(ReadRaw(HKEY_CLASSES_ROOT, ".kvx\\ShellNew", "Data").present);
    } else {
      const RawValue own = ReadRaw(HKEY_CLASSES_ROOT, ".kvx\\ShellNew", "Data");
      const RawValue zip = ReadRaw(HKEY_CLASSES_ROOT, ".zip\\ShellNew", "Data");
      EXPECT_EQ(static_cast<DWORD>(REG_BINARY), own.type);
      EXPECT_EQ(kOwnTemplate, own.bytes);
      EXPECT_EQ(static_cast<DWORD>(REG_BINARY), zip.type);
      EXPECT_EQ(kZipTemplate, zip.bytes);
      EXPECT_FALSE(Exists(kvxFile));
      EXPECT_FALSE(ReadRaw(HKEY_CLASSES_ROOT, ".kvx\\ShellNew", "FileName").present);
    }
    // Giving back, here on the NT family, handles all 100 volume extensions.
    SetAssociations(Options(false, true), OwnPlace());
    EXPECT_EQ("-", Export(HKEY_CLASSES_ROOT, ".kvx"));
    EXPECT_EQ("-", Export(HKEY_CLASSES_ROOT, ".zip"));
    for (int n = 0; n < 100; ++n) EXPECT_FALSE(RawKeyExists(HKEY_CLASSES_ROOT, Volume(n))) << n;
    // A second setup keeps the existing record, so the record is deleted here, letting each
    // version's run start without one.
    RawDeleteTree(HKEY_CURRENT_USER, "Software\\Kelvox");
  }
}

}  // namespace
