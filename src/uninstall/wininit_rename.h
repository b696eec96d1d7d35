// The [Rename] section of wininit.ini, which the 9x family works through at
// the next start. Pure byte work.
#pragma once

// Adds the line "NUL=<value>" to the [Rename] section of the profile text
// `text` (`length` bytes, in a buffer of `capacity` bytes), after the lines
// already there; the section is added at the end when it is missing. Every
// other byte stays as it was, so no entry of this or another program is lost
// (the profile-writing call keeps only one value per key). False, with the
// text unchanged, when the result would not fit.
bool AddRenameEntry(char* text, int* length, int capacity, const char* value);

// A file the updated profile text is written over: bytes at an offset from
// its start, and its end set at a length. Each says whether it succeeded.
class RewriteTarget {
 public:
  virtual bool WriteAt(int offset, const char* bytes, int count) = 0;
  virtual bool EndAt(int length) = 0;

 protected:
  ~RewriteTarget() = default;
};

// Puts `updated` (`length` bytes) in place of `original` (`originalLength`
// bytes) in `file`, so that the file never holds a mix of the two: when the
// new text cannot be written whole, the old one is written back. True when
// the new text is in place; false when the old one is (or, should even that
// write fail, when nothing more can be done).
bool RewriteWhole(RewriteTarget& file, const char* original, int originalLength,
                  const char* updated, int length);
