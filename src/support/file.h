// Reading one file: open for shared reading, read, position, close.
// Silent: failures come back as results.
#pragma once

#include <cstdint>

#include "support/handles.h"

class File {
 public:
  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  // Opens an existing file for reading; others may go on reading and writing it.
  bool OpenExisting(const char* name);
  // Bytes read, 0 at the end of the file, -1 on failure.
  int ReadBytes(void* buffer, int count);
  // Moves to a position from the start; failures are ignored.
  void SetPosition(int64_t position);
  // True when the close succeeded or nothing was open. Closed afterwards in any case.
  bool CloseFile();
  bool IsOpen() const;

 private:
  FileHandle handle_;
};

// True for an existing file or folder.
bool PathExists(const char* name);

// Writes all `count` bytes; false when the write failed or came up short.
bool WriteWhole(HANDLE file, const void* bytes, DWORD count);
