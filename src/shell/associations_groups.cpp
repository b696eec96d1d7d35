/*
 * Holds the extension group texts and the byte-level helpers the association code uses: splitting
 * a group into single extensions, rebuilding a new-file template from its stored tail, matching
 * the product's class names and naming volume extensions.
 */
#include "shell/associations_groups.h"

#include "support/text.h"
#include "support/product.h"

namespace associations {

const char* const kGroupTexts[kGroupCount] = {
    ".kvx", ".zip", ".cab", ".arj", ".lzh.lha", ".ace", ".7z", ".tar",
    ".gz.tgz", ".uue.xxe.uu", ".bz2.tbz2.bz.tbz", ".jar", ".iso", ".z.taz"};

namespace {
// Stored without their first byte, which TemplateBytes puts back.
const unsigned char kOwnTemplateTail[kOwnTemplateSize - 1] = {0x76, 0x78, 0x21, 0x1A, 0x07, 0x00,
                                                              0xCF, 0x90, 0x73, 0x00, 0x00, 0x0D};
const unsigned char kZipTemplateTail[kZipTemplateSize - 1] = {0x4B, 0x05, 0x06};
}  // namespace

int TemplateBytes(bool ownFormat, unsigned char* out, int size) {
  const int count = ownFormat ? kOwnTemplateSize : kZipTemplateSize;
  // Checked before any write, so a buffer that is too small is left untouched.
  if (size < count) return 0;
  out[0] = ownFormat ? 0x4B : 0x50;
  const unsigned char* tail = ownFormat ? kOwnTemplateTail : kZipTemplateTail;
  for (int i = 1; i < count; ++i) out[i] = tail[i - 1];
  return count;
}

const char* NextExtension(const char* groupText, char* out, int size) {
  CopyText(out, size, groupText);
  if (groupText[0] == '\0') return nullptr;
  // Starts at 1 so the group's leading dot is not taken as a separator; for ".lzh.lha", out
  // becomes ".lzh" and ".lha" is returned, then a second call yields ".lha" and nullptr.
  for (int i = 1; groupText[i] != '\0'; ++i) {
    if (groupText[i] == '.') {
      if (i < size) out[i] = '\0';
      return groupText + i;
    }
  }
  return nullptr;
}

bool IsProductClassName(const char* text) {
  return EqualsAsciiNoCase(text, KVX_ARCHIVE_CLASS) || EqualsAsciiNoCase(text, KVX_ZIP_CLASS);
}

void FormatVolumeExtension(int number, char* out) {
  out[0] = '.';
  out[1] = 'k';
  // Keeps two digits only: 7 gives ".k07".
  out[2] = static_cast<char>('0' + (number / 10) % 10);
  out[3] = static_cast<char>('0' + number % 10);
  out[4] = '\0';
}

}  // namespace associations
