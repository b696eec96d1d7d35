// The ANSI code pages a language file can be written in, and conversions of
// the program's UTF-16 resource texts into them. The program sees its texts
// through the system code page (LoadStringA, GetWindowTextA), so a language
// file only works on systems of the code page its keys were made for.
#pragma once

#include <string>

#include "support/text.h"

namespace lngtool {

// 936 (Simplified Chinese, double-byte) and 1252 (Western); 0 for others.
int ParseCodePage(const std::string& text);
// Any code page number of 1 to 65535 written in decimal digits; 0 otherwise.
int ParseCodePageNumber(const std::string& text);

// What a translator for a system of `codePage`, which lngtool cannot write
// or check, does instead: the translated language module. Whole lines.
std::string RouteFor(int codePage);

// How a file's bytes look to one who expects an ANSI code page.
enum class Utf8Sign {
  None,      // nothing that says UTF-8
  MarkOnly,  // a UTF-8 byte-order mark, and no UTF-8 text after it
  Utf8Text,  // non-ASCII text that is UTF-8 throughout, with or without a mark
};
Utf8Sign DetectUtf8(const std::string& bytes);

// The bytes of `text` in the code page. False when a character has no exact
// form there: a best-fit or '?' replacement would give a different key than
// the program computes, and different texts could share one.
bool FromUtf16(const std::u16string& text, int codePage, std::string* out);

// Code page bytes made readable on a UTF-8 terminal; bytes that are no
// character there are shown as \xNN.
std::string ToDisplay(const std::string& bytes, int codePage);
std::string ToDisplay(const std::u16string& text);

// The lead-byte table of a system with the code page.
LeadByteTable LeadBytesOf(int codePage);

// Sets the program-wide lead-byte table to the code page's, so the shared
// text code walks double-byte characters as the program does on such a system.
void UseLeadBytesOf(int codePage);

}  // namespace lngtool
