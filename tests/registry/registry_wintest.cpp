// The registry layer against Wine's real registry. HKEY_CURRENT_USER is a
// private scratch key for each test (ScratchUserRoot); HKEY_CLASSES_ROOT and
// HKEY_LOCAL_MACHINE tests use keys of their own, empty at the start and put
// back as they were at the end.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <functional>
#include <string>

#include "common/registry_helpers.h"
#include "common/versions.h"
#include "common/wine_helpers.h"
#include "registry/registry.h"
#include "support/config.h"
#include "support/shortfall.h"
#include "support/system.h"
#include "support/product.h"

using namespace testing_support;

namespace {

const char kProductKey[] = KVX_SETTINGS_KEY;
const char kClassKey[] = "KvxRegistryTest";
const char kMachineKey[] = "Software\\KvxRegistryTest";

// gtest constructs the three members before it calls SetUp, so both trees are deleted only after
// their SavedTree objects have been built on them; each test then starts with the
// HKEY_CLASSES_ROOT and HKEY_LOCAL_MACHINE keys absent.
class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    RawDeleteTree(HKEY_CLASSES_ROOT, kClassKey);
    RawDeleteTree(HKEY_LOCAL_MACHINE, kMachineKey);
  }
  ScratchUserRoot user_{"registry"};
  SavedTree classes_{HKEY_CLASSES_ROOT, kClassKey};
  SavedTree machine_{HKEY_LOCAL_MACHINE, kMachineKey};
};

// A path of exactly `length` characters, in components the registry accepts.
std::string PathOfLength(size_t length) {
  // Builds components of at most 60 'p' characters joined by backslashes, and each backslash
  // counts toward the length. For 236 that is 60, 60 and 60 characters, each followed by a
  // backslash (183 so far), then 53, giving 236; for 237 the last component has 54.
  std::string path;
  while (path.size() < length) {
    if (!path.empty()) path += '\\';
    path += std::string(std::min<size_t>(60, length - path.size()), 'p');
  }
  return path;
}

// Each case gives the path as passed to the registry layer and the raw path where the value really
// lands. A relative HKEY_CURRENT_USER path goes under the product key, a leading backslash makes
// it start at the root, and the other roots take the path as it stands.
TEST_F(Registry, WritesTypedValuesUnderEachRoot) {
  struct Case {
    const char* name;
    HKEY root;
    const char* path;
    std::string rawPath;
  };
  const Case cases[] = {
      {"product key, relative", HKEY_CURRENT_USER, "Setup\\.zip", "Software\\Kelvox\\Setup\\.zip"},
      {"current user, absolute", HKEY_CURRENT_USER, "\\Software\\KvxAbs", "Software\\KvxAbs"},
      {"classes root", HKEY_CLASSES_ROOT, "KvxRegistryTest\\a", "KvxRegistryTest\\a"},
      {"local machine", HKEY_LOCAL_MACHINE, "Software\\KvxRegistryTest", "Software\\KvxRegistryTest"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(SetRegString(c.root, c.path, "Text", "hello"));
    // An empty value name writes the key's default value, here with empty text.
    EXPECT_TRUE(SetRegString(c.root, c.path, "", ""));
    EXPECT_TRUE(SetRegDword(c.root, c.path, "Number", 0xDEADBEEF));
    EXPECT_TRUE(SetRegBinary(c.root, c.path, "Bytes", "\x01\x00\x02", 3));
    RawValue text = ReadRaw(c.root, c.rawPath, "Text");
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), text.type);
    // REG_SZ is stored with its terminating zero, so "hello" takes 6 bytes.
    EXPECT_EQ(std::string("hello\0", 6), text.bytes);
    RawValue empty = ReadRaw(c.root, c.rawPath, "");
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), empty.type);
    EXPECT_EQ(std::string(1, '\0'), empty.bytes) << "the empty text is stored as one byte";
    RawValue number = ReadRaw(c.root, c.rawPath, "Number");
    EXPECT_EQ(static_cast<DWORD>(REG_DWORD), number.type);
    // The DWORD is stored little-endian: 0xDEADBEEF becomes EF BE AD DE.
    EXPECT_EQ(std::string("\xEF\xBE\xAD\xDE", 4), number.bytes);
    RawValue bytes = ReadRaw(c.root, c.rawPath, "Bytes");
    EXPECT_EQ(static_cast<DWORD>(REG_BINARY), bytes.type);
    // The embedded zero byte survives because the length, 3, is passed explicitly.
    EXPECT_EQ(std::string("\x01\x00\x02", 3), bytes.bytes);

    char out[16];
    EXPECT_TRUE(GetRegString(c.root, c.path, "Text", out, "dflt", sizeof(out)));
    EXPECT_STREQ("hello", out);
    // The default 7 must not come back when the value exists.
    EXPECT_EQ(0xDEADBEEFu, GetRegDword(c.root, c.path, "Number", 7));
    EXPECT_TRUE(RegKeyExists(c.root, c.path));
    DeleteRegValue(c.root, c.path, "Text");
    EXPECT_FALSE(ReadRaw(c.root, c.rawPath, "Text").present);
    // The key is removed only after its values are cleared. Its absence is checked both raw and
    // through RegKeyExists.
    DeleteRegKey(c.root, c.path);
    EXPECT_FALSE(RawKeyExists(c.root, c.rawPath));
    EXPECT_FALSE(RegKeyExists(c.root, c.path));
  }
  // EXPECT failures do not end the loop, so this clears the absolute key in case a step above left
  // it behind.
  RawDeleteTree(HKEY_CURRENT_USER, "Software\\KvxAbs");
}

TEST_F(Registry, ShorthandsWorkOnTheProductKey) {
  // The shorthands take no root and work relative to the product key under HKEY_CURRENT_USER; an
  // empty path names the product key itself.
  EXPECT_TRUE(SetRegString("Setup", "Name", "value"));
  EXPECT_TRUE(SetRegDword("Setup", "Flag", 1));
  EXPECT_TRUE(SetRegString("", "Top", "t"));
  // c_str() stops at the stored terminator, so the comparison ignores the trailing zero byte.
  EXPECT_EQ("value", std::string(ReadRaw(HKEY_CURRENT_USER, "Software\\Kelvox\\Setup", "Name")
                                     .bytes.c_str()));
  EXPECT_TRUE(ReadRaw(HKEY_CURRENT_USER, kProductKey, "Top").present);
  char out[8];
  EXPECT_TRUE(GetRegString("Setup", "Name", out, "x", sizeof(out)));
  EXPECT_STREQ("value", out);
  EXPECT_EQ(1u, GetRegDword("Setup", "Flag", 5));
  EXPECT_EQ(5u, GetRegDword("Setup", "Missing", 5));
  // A missing key returns false and still fills the buffer with the default.
  EXPECT_FALSE(GetRegString("Nowhere", "Name", out, "x", sizeof(out)));
  EXPECT_STREQ("x", out);
}

TEST_F(Registry, GetRegStringAlwaysLeavesATerminatedTextWithinItsSize) {
  const std::string key = "Software\\Kelvox\\Odd";
  // The buffer holds 12 bytes, but only 8 are offered, and the first 8 are set up to hold the
  // remaining entries. A binary default value with no terminator still reads as the text "ABC".
  WriteRaw(HKEY_CURRENT_USER, key, "", REG_BINARY, std::string("\x41\x42\x43", 3));
  WriteRaw(HKEY_CURRENT_USER, key, "Unterminated", REG_SZ, "abcd");
  // Eight bytes including the zero fit a size of 8. TooLong needs 9 bytes and is refused, and
  // FullNoZero fills all 8 bytes with no room left for a terminator, so it is refused too.
  WriteRaw(HKEY_CURRENT_USER, key, "Exact", REG_SZ, std::string("abcdefg\0", 8));
  WriteRaw(HKEY_CURRENT_USER, key, "TooLong", REG_SZ, std::string("abcdefgh\0", 9));
  WriteRaw(HKEY_CURRENT_USER, key, "FullNoZero", REG_BINARY, "abcdefgh");
  // A DWORD read as text stops at its first zero byte, which gives "12".
  WriteRaw(HKEY_CURRENT_USER, key, "Number", REG_DWORD, std::string("\x31\x32\x00\x00", 4));
  WriteRaw(HKEY_CURRENT_USER, key, "Empty", REG_SZ, "");
  struct Case {
    const char* name;
    const char* path;
    const char* value;
    bool read;
    std::string text;
  };
  const Case cases[] = {
      {"binary default value", "Odd", "", true, "ABC"},
      {"REG_SZ without terminator", "Odd", "Unterminated", true, "abcd"},
      {"exactly the size, terminated", "Odd", "Exact", true, "abcdefg"},
      {"one byte too long", "Odd", "TooLong", false, "dflt"},
      {"size bytes without terminator", "Odd", "FullNoZero", false, "dflt"},
      {"a DWORD read as bytes", "Odd", "Number", true, "12"},
      {"stored with no bytes", "Odd", "Empty", true, ""},
      {"missing value", "Odd", "Missing", false, "dflt"},
      {"missing key", "NoSuchKey", "", false, "dflt"},
      {"refused path", PathOfLength(237).c_str(), "", false, "dflt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char out[12];
    std::memset(out, 'G', sizeof(out));
    // The size 8 is smaller than the 12-byte buffer, so bytes 8 to 11 stay as 'G' guards that
    // would reveal any write past the size.
    EXPECT_EQ(c.read, GetRegString(c.path, c.value, out, "dflt", 8));
    EXPECT_EQ(c.text, std::string(out));
    EXPECT_LT(std::strlen(out), 8u);
    for (int i = 8; i < 12; ++i) EXPECT_EQ('G', out[i]) << "guard byte " << i;
  }
  char small[4];
  std::memset(small, 'G', sizeof(small));
  // With a size of 3, two characters of the default and a terminator fit, which gives "a ";
  // small[3] must stay untouched.
  EXPECT_FALSE(GetRegString("Odd", "Missing", small, "a long default", 3));
  EXPECT_STREQ("a ", small) << "the default is cut to the size";
  EXPECT_EQ('G', small[3]);
}

TEST_F(Registry, GetRegDwordTakesOnlyValuesThatFitFourBytes) {
  const std::string key = "Software\\Kelvox\\Numbers";
  // The byte count decides, not the type. Values of up to 4 bytes are read little-endian and
  // zero-extended, while 8 bytes give the default even when typed REG_DWORD.
  WriteRaw(HKEY_CURRENT_USER, key, "Four", REG_DWORD, std::string("\x04\x03\x02\x01", 4));
  WriteRaw(HKEY_CURRENT_USER, key, "Eight", REG_QWORD, std::string("\x01\0\0\0\0\0\0\0", 8));
  WriteRaw(HKEY_CURRENT_USER, key, "EightAsDword", REG_DWORD, std::string("\x01\0\0\0\0\0\0\0", 8));
  WriteRaw(HKEY_CURRENT_USER, key, "Two", REG_BINARY, std::string("\x34\x12", 2));
  // "ab\0" is three bytes, 61 62 00, and is read as 0x006261.
  WriteRaw(HKEY_CURRENT_USER, key, "Text", REG_SZ, std::string("ab\0", 3));
  struct Case {
    const char* value;
    DWORD expected;
  };
  const Case cases[] = {
      {"Four", 0x01020304}, {"Eight", 99},     {"EightAsDword", 99},
      {"Two", 0x1234},      {"Text", 0x6261},  {"Missing", 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(c.expected, GetRegDword("Numbers", c.value, 99));
  }
  EXPECT_EQ(99u, GetRegDword("NoSuchKey", "Four", 99));
}

TEST_F(Registry, PathsOf236CharactersAreTakenAnd237Refused) {
  const std::string ok = PathOfLength(236);
  const std::string refused = PathOfLength(237);
  ASSERT_EQ(236u, ok.size());
  ASSERT_EQ(237u, refused.size());
  const HKEY roots[] = {HKEY_CURRENT_USER, HKEY_CLASSES_ROOT};
  for (HKEY root : roots) {
    SCOPED_TRACE(root == HKEY_CURRENT_USER ? "current user" : "classes root");
    // The limit applies to the path as passed, prefix included. For the classes root,
    // "KvxRegistryTest\\" takes 16 characters and substr cuts the total back to 236 or 237. For
    // the current user, the product key is prepended afterwards and is not counted.
    const std::string base = root == HKEY_CURRENT_USER ? "" : std::string(kClassKey) + "\\";
    const std::string okPath = (base + ok).substr(0, 236);
    const std::string badPath = (base + refused).substr(0, 237);
    const std::string rawOk =
        root == HKEY_CURRENT_USER ? std::string(kProductKey) + "\\" + okPath : okPath;
    const std::string rawBad =
        root == HKEY_CURRENT_USER ? std::string(kProductKey) + "\\" + badPath : badPath;

    EXPECT_TRUE(SetRegString(root, okPath.c_str(), "v", "x"));
    EXPECT_TRUE(ReadRaw(root, rawOk, "v").present);
    EXPECT_TRUE(RegKeyExists(root, okPath.c_str()));
    char out[8];
    EXPECT_TRUE(GetRegString(root, okPath.c_str(), "v", out, "d", sizeof(out)));
    DeleteRegValue(root, okPath.c_str(), "v");
    EXPECT_FALSE(ReadRaw(root, rawOk, "v").present);
    DeleteRegKey(root, okPath.c_str());
    EXPECT_FALSE(RawKeyExists(root, rawOk));

    // The refused path must not reach the registry at all, not even cut short.
    WriteRawString(root, rawBad, "v", "there");
    EXPECT_FALSE(SetRegString(root, badPath.c_str(), "w", "x"));
    EXPECT_FALSE(SetRegDword(root, badPath.c_str(), "w", 1));
    EXPECT_FALSE(SetRegBinary(root, badPath.c_str(), "w", "x", 1));
    EXPECT_FALSE(ReadRaw(root, rawBad, "w").present);
    EXPECT_FALSE(RegKeyExists(root, badPath.c_str()));
    EXPECT_FALSE(GetRegString(root, badPath.c_str(), "v", out, "d", sizeof(out)));
    EXPECT_STREQ("d", out);
    EXPECT_EQ(3u, GetRegDword(root, badPath.c_str(), "v", 3));
    DeleteRegValue(root, badPath.c_str(), "v");
    DeleteRegKey(root, badPath.c_str());
    DeleteRegTree(root, badPath.c_str());
    // None of the three deletions reached the refused key, so "v" is still there.
    EXPECT_TRUE(ReadRaw(root, rawBad, "v").present);
    RawDeleteTree(root, root == HKEY_CURRENT_USER ? std::string(kProductKey) + "\\p" : kClassKey);
  }
}

TEST_F(Registry, DeleteRegKeyRemovesOneKeyOnly) {
  WriteRawString(HKEY_CLASSES_ROOT, "KvxRegistryTest\\Parent\\Child", "", "c");
  // A key with a subkey is left in place; it goes only once its child is gone.
  DeleteRegKey(HKEY_CLASSES_ROOT, "KvxRegistryTest\\Parent");
  EXPECT_TRUE(RawKeyExists(HKEY_CLASSES_ROOT, "KvxRegistryTest\\Parent\\Child"));
  DeleteRegKey(HKEY_CLASSES_ROOT, "KvxRegistryTest\\Parent\\Child");
  DeleteRegKey(HKEY_CLASSES_ROOT, "KvxRegistryTest\\Parent");
  EXPECT_FALSE(RawKeyExists(HKEY_CLASSES_ROOT, "KvxRegistryTest\\Parent"));
  // Deleting a value in a missing key does not create the key.
  DeleteRegValue(HKEY_CLASSES_ROOT, "KvxRegistryTest\\Missing", "v");
  EXPECT_FALSE(RawKeyExists(HKEY_CLASSES_ROOT, "KvxRegistryTest\\Missing"));
  // The empty path would name the root itself.
  DeleteRegKey(HKEY_CLASSES_ROOT, "");
  DeleteRegTree(HKEY_CLASSES_ROOT, "");
  // Neither call on the empty path removed anything below the root.
  EXPECT_TRUE(RawKeyExists(HKEY_CLASSES_ROOT, "KvxRegistryTest"));
}

TEST_F(Registry, DeleteRegKeyIfEmptyKeepsKeysThatHoldAnything) {
  // The key setup has four kinds of content. One key holds a named value, and one holds only an
  // empty default value. Sub has a child whose only value was deleted, so it keeps a subkey and
  // nothing else. Empty had one value created and then removed.
  WriteRawString(HKEY_CLASSES_ROOT, "KvxRegistryTest\\Value", "v", "x");
  WriteRawString(HKEY_CLASSES_ROOT, "KvxRegistryTest\\Default", "", "");
  WriteRawString(HKEY_CLASSES_ROOT, "KvxRegistryTest\\Sub\\Child", "", "c");
  DeleteRegValue(HKEY_CLASSES_ROOT, "KvxRegistryTest\\Sub\\Child", "");
  WriteRaw(HKEY_CLASSES_ROOT, "KvxRegistryTest\\Empty", "x", REG_SZ, "");
  DeleteRegValue(HKEY_CLASSES_ROOT, "KvxRegistryTest\\Empty", "x");
  for (const char* path : {"KvxRegistryTest\\Value", "KvxRegistryTest\\Default",
                           "KvxRegistryTest\\Sub", "KvxRegistryTest\\Empty"}) {
    DeleteRegKeyIfEmpty(HKEY_CLASSES_ROOT, path);
  }
  EXPECT_TRUE(RawKeyExists(HKEY_CLASSES_ROOT, "KvxRegistryTest\\Value"));
  EXPECT_TRUE(RawKeyExists(HKEY_CLASSES_ROOT, "KvxRegistryTest\\Default"));
  EXPECT_TRUE(RawKeyExists(HKEY_CLASSES_ROOT, "KvxRegistryTest\\Sub\\Child"));
  // Only the key that holds neither values nor subkeys is removed.
  EXPECT_FALSE(RawKeyExists(HKEY_CLASSES_ROOT, "KvxRegistryTest\\Empty"));
}

// What a job could not do is counted: a refused write, a key or value that
// stays. What was not there to remove is no failure, nor a key kept on
// purpose.
TEST_F(Registry, ARefusedWriteOrARemovalThatStaysIsCountedAMissingOneIsNot) {
  WriteRawString(HKEY_CLASSES_ROOT, "KvxRegistryTest\\Locked", "v", "x");
  WriteRawString(HKEY_CLASSES_ROOT, "KvxRegistryTest\\Parent\\Child", "", "c");
  WriteRawString(HKEY_CLASSES_ROOT, "KvxRegistryTest\\Full", "v", "x");
  // The 200-character name is one the tree walk cannot enumerate (see the test on names that do
  // not fit), so the deletion of B stays incomplete.
  WriteRawString(HKEY_CLASSES_ROOT, "KvxRegistryTest\\B\\" + std::string(200, 'm'), "", "x");
  // The Locked cases mean something only if the denial really took effect, hence ASSERT.
  const DenyingKey locked(HKEY_CLASSES_ROOT, "KvxRegistryTest\\Locked", KEY_SET_VALUE);
  ASSERT_TRUE(locked.Ready());
  // kClassKey plus a backslash plus 237 characters is over the 236 limit, so the write is refused
  // before it reaches the registry.
  const std::string tooLong = std::string(kClassKey) + "\\" + PathOfLength(237);
  const struct {
    const char* name;
    std::function<void()> act;
    int counted;
  } cases[] = {
      {"a write",
       [] { EXPECT_TRUE(SetRegString(HKEY_CLASSES_ROOT, "KvxRegistryTest\\New", "v", "x")); }, 0},
      {"a write the key refuses",
       [] {
         EXPECT_FALSE(SetRegString(HKEY_CLASSES_ROOT, "KvxRegistryTest\\Locked", "w", "x"));
       },
       1},
      {"a number the key refuses",
       [] { EXPECT_FALSE(SetRegDword(HKEY_CLASSES_ROOT, "KvxRegistryTest\\Locked", "w", 1)); }, 1},
      {"a path too long to write",
       [&] { EXPECT_FALSE(SetRegString(HKEY_CLASSES_ROOT, tooLong.c_str(), "w", "x")); }, 1},
      {"a value the key keeps",
       [] { DeleteRegValue(HKEY_CLASSES_ROOT, "KvxRegistryTest\\Locked", "v"); }, 1},
      {"a missing value in a key that refuses changes",
       [] { DeleteRegValue(HKEY_CLASSES_ROOT, "KvxRegistryTest\\Locked", "none"); }, 0},
      {"a value in a missing key",
       [] { DeleteRegValue(HKEY_CLASSES_ROOT, "KvxRegistryTest\\Missing", "v"); }, 0},
      {"a key with a subkey",
       [] { DeleteRegKey(HKEY_CLASSES_ROOT, "KvxRegistryTest\\Parent"); }, 1},
      {"a missing key", [] { DeleteRegKey(HKEY_CLASSES_ROOT, "KvxRegistryTest\\Missing"); }, 0},
      {"a missing tree", [] { DeleteRegTree(HKEY_CLASSES_ROOT, "KvxRegistryTest\\Missing"); }, 0},
      {"a tree with a name too long to walk",
       [] { DeleteRegTree(HKEY_CLASSES_ROOT, "KvxRegistryTest\\B"); }, 1},
      {"a key kept for its values",
       [] { DeleteRegKeyIfEmpty(HKEY_CLASSES_ROOT, "KvxRegistryTest\\Full"); }, 0},
      {"a missing key only if empty",
       [] { DeleteRegKeyIfEmpty(HKEY_CLASSES_ROOT, "KvxRegistryTest\\Missing"); }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Taking the difference around each act makes every case independent of what earlier cases
    // added to the count.
    const int before = shortfall::Read();
    c.act();
    EXPECT_EQ(c.counted, shortfall::Read() - before);
  }
  // Afterwards, Locked has kept "v" and gained no "w", and Parent survived its refused deletion.
  EXPECT_TRUE(ReadRaw(HKEY_CLASSES_ROOT, "KvxRegistryTest\\Locked", "v").present);
  EXPECT_FALSE(ReadRaw(HKEY_CLASSES_ROOT, "KvxRegistryTest\\Locked", "w").present);
  EXPECT_TRUE(RawKeyExists(HKEY_CLASSES_ROOT, "KvxRegistryTest\\Parent"));
}

// Builds `depth` levels with `width` keys each below `path` (raw calls).
void BuildTree(HKEY root, const std::string& path, int depth, int width) {
  // Each node gets the default value "node" and width children. Depth 4 with width 3 makes
  // 1+3+9+27+81 = 121 keys.
  WriteRawString(root, path, "", "node");
  if (depth == 0) return;
  for (int i = 0; i < width; ++i) {
    BuildTree(root, path + "\\k" + std::to_string(i), depth - 1, width);
  }
}

// A tree that one depth-first pass cannot remove (each deletion moves the
// later siblings down an index), with one level wider than 64 keys.
const char kTree[] = "KvxRegistryTest\\Tree";
void BuildDeepTree() {
  // The second call adds "wide" under the existing k1, with 70 children, and Sibling sits beside
  // Tree to catch a deletion that reaches too far.
  BuildTree(HKEY_CLASSES_ROOT, kTree, 4, 3);
  BuildTree(HKEY_CLASSES_ROOT, std::string(kTree) + "\\k1\\wide", 1, 70);
  WriteRawString(HKEY_CLASSES_ROOT, "KvxRegistryTest\\Sibling", "", "stays");
}

TEST_F(Registry, DeleteRegTreeRemovesADeepAndWideTree) {
  BuildDeepTree();
  // This confirms that the wide level really holds 70 subkeys before the deletion runs.
  ASSERT_EQ(70u, CountsOf(HKEY_CLASSES_ROOT, std::string(kTree) + "\\k1\\wide").subkeys);
  DeleteRegTree(HKEY_CLASSES_ROOT, kTree);
  // The same Export check is used by the version test below.
  EXPECT_EQ("-", Export(HKEY_CLASSES_ROOT, kTree));
  EXPECT_TRUE(RawKeyExists(HKEY_CLASSES_ROOT, "KvxRegistryTest\\Sibling"));

  // A missing key: the call ends, makes nothing and leaves the neighbours.
  DeleteRegTree(HKEY_CLASSES_ROOT, "KvxRegistryTest\\Missing");
  EXPECT_FALSE(RawKeyExists(HKEY_CLASSES_ROOT, "KvxRegistryTest\\Missing"));
  EXPECT_TRUE(RawKeyExists(HKEY_CLASSES_ROOT, "KvxRegistryTest\\Sibling"));
}

TEST_F(Registry, DeleteRegTreeOnTheEmptyUserPathRemovesTheProductKey) {
  // The empty path on HKEY_CURRENT_USER names the product key. KelvoxOther shares its name as a
  // prefix and must survive, and so must Software above it.
  BuildTree(HKEY_CURRENT_USER, "Software\\Kelvox\\Setup", 3, 2);
  WriteRawString(HKEY_CURRENT_USER, "Software\\KelvoxOther", "", "neighbour");
  DeleteRegTree(HKEY_CURRENT_USER, "");
  EXPECT_FALSE(RawKeyExists(HKEY_CURRENT_USER, kProductKey));
  EXPECT_TRUE(RawKeyExists(HKEY_CURRENT_USER, "Software\\KelvoxOther"));
  EXPECT_TRUE(RawKeyExists(HKEY_CURRENT_USER, "Software"));
}

TEST_F(Registry, DeleteRegTreeStopsAtNamesAndPathsThatDoNotFit) {
  const std::string name199(199, 'n');
  const std::string name200(200, 'm');
  // A 199-character name still fits the name buffer; 200 ends the enumeration.
  WriteRawString(HKEY_CLASSES_ROOT, "KvxRegistryTest\\A\\" + name199 + "\\leaf", "", "x");
  // The whole chain below A, including the 199-character level, is removed.
  DeleteRegTree(HKEY_CLASSES_ROOT, "KvxRegistryTest\\A");
  EXPECT_FALSE(RawKeyExists(HKEY_CLASSES_ROOT, "KvxRegistryTest\\A"));

  WriteRawString(HKEY_CLASSES_ROOT, "KvxRegistryTest\\B\\" + name200 + "\\leaf", "", "x");
  WriteRawString(HKEY_CLASSES_ROOT, "KvxRegistryTest\\B\\short", "", "x");
  DeleteRegTree(HKEY_CLASSES_ROOT, "KvxRegistryTest\\B");
  // The 200-character child and its leaf stay. Whether "short" was removed is not checked.
  EXPECT_TRUE(RawKeyExists(HKEY_CLASSES_ROOT, "KvxRegistryTest\\B\\" + name200 + "\\leaf"));

  // Three 199-character levels make a child path longer than 511 characters:
  // that key is skipped (Wine's ANSI calls refuse such paths anyway) and stays
  // with the keys above it; the deletion still ends.
  HKEY key = nullptr;
  // The chain is built with direct API calls, and each parent handle is closed only after its
  // child is created from it. Three 199-character levels plus the separators bring
  // "KvxRegistryTest\\C\\…" to 617 characters before the "x" leaf is reached.
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CLASSES_ROOT, "KvxRegistryTest\\C", 0, nullptr,
                                           0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
  for (const char* name : {name199.c_str(), name199.c_str(), name199.c_str(), "x"}) {
    HKEY child = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(key, name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                             &child, nullptr));
    RegCloseKey(key);
    key = child;
  }
  RegCloseKey(key);
  DeleteRegTree(HKEY_CLASSES_ROOT, "KvxRegistryTest\\C");
  // The first level stays because the subtree below it could not be cleared.
  EXPECT_TRUE(RawKeyExists(HKEY_CLASSES_ROOT, "KvxRegistryTest\\C\\" + name199));
}

// Runs in a copy of this program under another Windows version: deletes the
// tree the parent built and reports the family it saw (NtMajorVersion).
TEST(RegistryDriver, DISABLED_DeleteTree) {
  // This test is disabled, so it runs only when a copy is started with its name, as RunAsVersion
  // does below. It deletes the tree that the parent process built.
  DeleteRegTree(HKEY_CLASSES_ROOT, kTree);
  // The tests below count a report of "0" as the 9x family and anything else as NT.
  DriverReport(std::to_string(NtMajorVersion()));
}

// The 9x family first tries the one call that removes a tree there; Wine's
// RegDeleteKeyA never removes a key with subkeys, so the walk must follow.
TEST_F(Registry, DeleteRegTreeRemovesADeepTreeOnEitherFamily) {
  ScratchFolder folder("registry-versions");
  struct Case {
    const char* version;
    bool nt;
  };
  // The cases cover two 9x versions and two NT versions, each checked against the family the copy
  // reports.
  const Case cases[] = {{"win98", false}, {"winme", false}, {"win2k", true}, {"win10", true}};
  for (const Case& row : cases) {
    SCOPED_TRACE(row.version);
    // The tree is rebuilt for each row because the previous row's copy deleted it.
    BuildDeepTree();
    const DriverRun run =
        RunAsVersion(row.version, folder.Path(), "RegistryDriver.DISABLED_DeleteTree");
    // An exit code of 0 means the copied gtest run of the driver test passed.
    ASSERT_EQ(0, run.exitCode);
    EXPECT_EQ(row.nt, run.report != "0") << "NtMajorVersion in the copy: " << run.report;
    EXPECT_EQ("-", Export(HKEY_CLASSES_ROOT, kTree));
    EXPECT_TRUE(RawKeyExists(HKEY_CLASSES_ROOT, "KvxRegistryTest\\Sibling"));
  }
}

}  // namespace
