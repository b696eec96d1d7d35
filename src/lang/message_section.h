// The message section of a language file as bytes: escapes and line ends
// resolved, lines indexed by key, texts translated by the CRC-32 key of kind,
// context and text. No file access, so it builds anywhere.
#pragma once

#include "lang/array.h"
#include "support/text.h"

enum class TextKind { String = 0, Dialog = 1, Other = 2 };

// Offset of the section marker in a block of `count` bytes, or -1. Offsets
// past count - 16 are not examined, so a marker cut by the block's end is
// left to the next, overlapping block.
int FindMarker(const char* block, int count);

// A language file as the marker search reads it: at most `count` bytes at
// `position` into `out`; the count read (0 at the end or on a failure).
class ByteReader {
 public:
  virtual int ReadAt(long long position, char* out, int count) = 0;

 protected:
  ~ByteReader() = default;
};

// Where the section marker lies in the file: its offset, or -1. The file is
// read in blocks of config::kMarkerBlockSize that overlap by
// config::kMarkerOverlap bytes, at most config::kMarkerBlockCount of them; a
// short block is the end of the file. The program and lngtool both look
// with this.
long long FindSectionMarker(ByteReader& file);

// The key of a text as 8 lowercase hexadecimal digits and a terminator. CR LF
// and a lone CR in the text count as a line feed.
void MakeKey(char (&key)[16], const char* text, const char* context, TextKind kind);

class MessageSection {
 public:
  MessageSection() = default;
  MessageSection(const MessageSection&) = delete;
  MessageSection& operator=(const MessageSection&) = delete;
  ~MessageSection();

  // Takes ownership of a malloc'ed buffer of the section size plus slack that
  // holds `length` bytes read from the marker on (-1: the read failed), then
  // resolves escapes and line ends and builds the sorted index. Replaces any
  // section adopted before. The escape pass steps over the double-byte
  // characters of `leadBytes` (the code page the file is written in), so a
  // second byte with the value of a backslash is never taken for one; a
  // backslash right after such a character is dropped (files made for a
  // byte-wise reading wrote one there).
  void Adopt(char* buffer, int length, const LeadByteTable& leadBytes);
  // Copies at most a section's worth of bytes and adopts them. False when
  // memory for the buffer could not be had.
  bool LoadFromBytes(const char* bytes, int count, const LeadByteTable& leadBytes = g_leadBytes);
  bool IsLoaded() const { return text_ != nullptr; }

  // Writes the translation of `text` into `destination` (`size` bytes, always
  // terminated, cut when longer), or the text itself when there is none.
  // `destination` may be `text` itself. `context` may be null.
  void TranslateText(char* destination, int size, const char* text, const char* context,
                     TextKind kind) const;
  // The file's own answer to the right-to-left question.
  bool AsksRightToLeft() const;

  // Offset of a line after the first that starts with `key` (8 bytes), found
  // through the index, or -1.
  int FindEntry(const char* key) const;
  // The resolved section, terminated; null before anything was adopted.
  const char* Text() const { return text_; }
  int Length() const { return length_; }

 private:
  // Entry lines in file order, the first line included: the fallback for
  // what the index leaves out.
  int ScanEntries(const char* key) const;

  char* text_ = nullptr;
  int length_ = 0;
  Array<int> index_;
};
