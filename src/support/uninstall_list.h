// The installation list Uninstall.lst: its lines and the check that keeps
// every entry inside the installation folder. Pure byte work.
#pragma once

#include "support/config.h"

// Where the list's bytes come from; the program reads a File, tests a text.
class ByteSource {
 public:
  // Bytes read, 0 at the end, negative on failure.
  virtual int Read(void* buffer, int count) = 0;
  virtual void Rewind() = 0;

 protected:
  ~ByteSource() = default;
};

// How the list's text is written. A list without a byte-order mark is read
// in the system's ANSI code page, as installers have always written it; the
// others are known by their marks.
enum class ListEncoding { kAnsi, kUtf8, kUtf16Le, kUtf16Be };

// The list's text as its lines are read: an ANSI list byte for byte; a UTF-8
// list without its mark; a UTF-16 list turned into UTF-8 on the way, so that
// a line feed is one byte in every encoding.
class ListText final : public ByteSource {
 public:
  explicit ListText(ByteSource& raw) : raw_(raw) {}
  ListText(const ListText&) = delete;
  ListText& operator=(const ListText&) = delete;

  int Read(void* buffer, int count) override;
  void Rewind() override;
  // Known once something was read.
  ListEncoding Encoding() const { return encoding_; }
  // What was read so far held what no list of its encoding holds: a NUL
  // (a UTF-16 list without its mark is full of them), a broken UTF-8 or
  // UTF-16 sequence, half a character at the end; or the source failed.
  bool Broken() const { return broken_; }

 private:
  void Start();
  int NextRawByte();
  void TakeUtf8Byte(unsigned char byte);
  void TakeUtf16Unit(unsigned unit);
  void Emit(unsigned long codePoint);

  ByteSource& raw_;
  unsigned char in_[4096];
  int inUsed_ = 0;
  int inPosition_ = 0;
  bool rawEnded_ = false;
  bool started_ = false;
  ListEncoding encoding_ = ListEncoding::kAnsi;
  bool broken_ = false;
  // Bytes of one character made from UTF-16, not yet handed out.
  unsigned char pending_[4];
  int pendingUsed_ = 0;
  int pendingPosition_ = 0;
  // A high surrogate waiting for its low one.
  unsigned high_ = 0;
  // UTF-8 check: continuation bytes still due, and the range of the next.
  int due_ = 0;
  unsigned char low_ = 0x80, highest_ = 0xBF;
};

// Reads the whole text once and rewinds it: true when all of it reads as a
// list of its encoding (ListText::Broken).
bool ListTextIsWhole(ListText& text);

// True when `line` holds at least one byte past ASCII and is well-formed
// UTF-8 throughout: a line a tool wrote in UTF-8 without a mark, most likely.
bool LooksLikeUtf8(const char* line);

// Splits the list into lines at line feeds, reading in blocks.
class ListLines {
 public:
  explicit ListLines(ByteSource& source) : source_(source) {}
  ListLines(const ListLines&) = delete;
  ListLines& operator=(const ListLines&) = delete;

  // The next line, without its line feed, in `line` (`size` bytes, always
  // terminated). False at the end of the list. `whole` is false for a line
  // that cannot be an entry as it stands: one that does not fit `size` bytes
  // (blanks past the end do not count, they are trimmed anyway) or that holds
  // a NUL byte. Such a line is read to its end and must be skipped.
  bool Next(char* line, int size, bool* whole);
  // Back to the first line, for the next pass.
  void Rewind();

 private:
  ByteSource& source_;
  char block_[config::kListReadBlock];
  int used_ = 0;
  int position_ = 0;
  bool ended_ = false;
};

// True when the entry, appended to the installation folder, names something
// inside it: not rooted (\x, \\server\share), no drive or stream colon (C:,
// C:\x), no component that climbs out (.., and dot-and-blank forms the
// system reads as ..). An empty entry is the folder itself.
bool IsEntryInsideFolder(const char* entry);

// Forms the entry name: `folder` (ending in a backslash) followed by `entry`.
// False, with `name` unusable, when the whole name does not fit `size` bytes.
bool FormEntryName(char* name, int size, const char* folder, const char* entry);

// The full name of the entry a list line names, by the rules above: the
// line is trimmed of trailing blanks, and false comes back for a line that
// names no entry of the installation (not whole, empty, quoted, outside the
// folder, a device, or too long to form). `prefix` is the folder with its backslash.
bool FormListedEntryName(char* name, int size, const char* prefix, char* line, bool whole);

// Lines of the list that are settled for good (their entry was removed, or
// they can never be an entry), so that later passes skip them. Without
// memory for it, nothing is remembered and every line is looked at again,
// which gives the same outcome, only slower.
class SettledLines {
 public:
  SettledLines() = default;
  SettledLines(const SettledLines&) = delete;
  SettledLines& operator=(const SettledLines&) = delete;
  ~SettledLines();

  bool IsSettled(int line) const;
  void Settle(int line);

 private:
  unsigned char* bits_ = nullptr;
  int bytes_ = 0;
};
