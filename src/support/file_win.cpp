/*
 * Reads files through the Windows API behind File and two free helpers. A File keeps its handle in
 * a FileHandle, so an open handle is closed by CloseFile or by the destructor, and every failure
 * comes back as a return value.
 */
#include "support/file.h"

#include <windows.h>

#include "support/config.h"
#include "support/handles.h"

File::~File() { CloseFile(); }

bool File::IsOpen() const { return handle_.IsValid(); }

bool File::OpenExisting(const char* name) {
  HANDLE h = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  handle_.Reset(h);
  return true;
}

int File::ReadBytes(void* buffer, int count) {
  if (count < 0) return -1;
  DWORD got = 0;
  if (ReadFile(handle_.Get(), buffer, static_cast<DWORD>(count), &got, nullptr))
    return static_cast<int>(got);
  // Consoles and pipes refuse large reads; ask them once more for less.
  if (count > config::kDeviceReadRetry) {
    const DWORD type = GetFileType(handle_.Get());
    if (type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE) {
      got = 0;
      if (ReadFile(handle_.Get(), buffer, config::kDeviceReadRetry, &got, nullptr))
        return static_cast<int>(got);
    }
  }
  return -1;
}

void File::SetPosition(int64_t position) {
  if (!IsOpen()) return;
  // SetFilePointer takes the 64-bit position as two 32-bit halves, with the high half passed by
  // pointer: 0x100000010 gives low 0x10 and high 1.
  LONG high = static_cast<LONG>(position >> 32);
  SetFilePointer(handle_.Get(), static_cast<LONG>(position & 0xFFFFFFFF), &high, FILE_BEGIN);
}

bool File::CloseFile() {
  if (!IsOpen()) return true;
  return handle_.Close();
}

bool PathExists(const char* name) {
  return GetFileAttributesA(name) != INVALID_FILE_ATTRIBUTES;
}

bool WriteWhole(HANDLE file, const void* bytes, DWORD count) {
  DWORD written = 0;
  return WriteFile(file, bytes, count, &written, nullptr) && written == count;
}
