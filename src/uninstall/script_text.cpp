/*
 * Builds the self-removal batch text, the script folder's name and the interpreter path, all as
 * bounded byte work into caller buffers. ScriptWriter collects characters and remembers any
 * overflow, so BuildSelfRemovalScript checks for room only once, at the end.
 * MachineInterpreterPath swaps a leading Windows-folder variable for the given folder, then
 * rejects any result that is not absolute or still holds a %.
 */
#include "uninstall/script_text.h"

#include <cstring>

#include "support/product.h"
#include "support/text.h"

namespace {

// Whether `text` begins with `prefix`, ASCII letters in any case.
bool StartsWithNoCase(const char* text, const char* prefix) {
  for (; *prefix; ++text, ++prefix) {
    if (AsciiLower(*text) != AsciiLower(*prefix)) return false;
  }
  return true;
}

// The number of del/rd blocks the script repeats; each block jumps to :done as soon as the program
// is gone, so the later blocks are skipped.
constexpr int kAttempts = 5;

class ScriptWriter {
 public:
  ScriptWriter(char* destination, int size) : destination_(destination), size_(size) {}

  void Text(const char* text) {
    for (; *text; ++text) Put(*text);
  }
  // Every % doubled: the interpreter expands %...% and drops a lone %. In the
  // double-byte code pages a trail byte is never 0x25, so bytes may be walked.
  void Path(const char* path) {
    Put('"');
    for (; *path; ++path) {
      if (*path == '%') Put('%');
      Put(*path);
    }
    Put('"');
  }
  int Finish() {
    // Once any character has been dropped, fits_ stays false, so a cut script is never returned as
    // if whole.
    if (!fits_ || used_ >= size_) return -1;
    destination_[used_] = '\0';
    return used_;
  }

 private:
  void Put(char c) {
    // One byte is always kept for the terminator: with size 4, three characters fit.
    if (used_ + 1 >= size_) {
      fits_ = false;
      return;
    }
    destination_[used_++] = c;
  }

  char* destination_;
  int size_;
  int used_ = 0;
  bool fits_ = true;
};

}  // namespace

int BuildSelfRemovalScript(char* destination, int size, bool ntFamily, const char* program,
                           const char* folder, const char* script, ScriptWarning warning) {
  // With no room at all, not even the terminator is written.
  if (size <= 0) return -1;
  ScriptWriter out(destination, size);
  if (!ntFamily) out.Text("start /wait ");
  out.Path(program);
  out.Text(" /wait\r\n");
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    out.Text("del ");
    out.Path(program);
    out.Text("\r\nrd ");
    out.Path(folder);
    out.Text("\r\nif not exist ");
    out.Path(program);
    out.Text(" goto done\r\n");
  }
  out.Text(":done\r\n");
  if (warning == ScriptWarning::kWhenLeft) {
    out.Text("if exist ");
    out.Path(program);
    out.Text(" ");
    out.Path(program);
    out.Text(" /warning\r\n");
  }
  out.Text("del ");
  out.Path(script);
  const int length = out.Finish();
  // On overflow the buffer is left empty rather than holding a partial script.
  if (length < 0) destination[0] = '\0';
  return length;
}

bool AppendScriptFolderName(char* path, int size, const unsigned char* random, int count) {
  static const char kPrefix[] = KVX_SCRIPT_FOLDER_PREFIX;
  static const char kDigits[] = "0123456789abcdef";
  const int used = static_cast<int>(std::strlen(path));
  const int prefixLength = static_cast<int>(sizeof(kPrefix)) - 1;
  // The terminator needs a byte too: with used 10, a prefix of 13 and count 8, 39 characters need
  // size 40 or more. The check comes before any write, so a failure leaves path as it was.
  if (count < 0 || used + prefixLength + 2 * count >= size) return false;
  char* out = path + used;
  std::memcpy(out, kPrefix, prefixLength);
  out += prefixLength;
  // Each byte becomes two lowercase hex digits, high nibble first: 0xA3 gives "a3".
  for (int i = 0; i < count; ++i) {
    *out++ = kDigits[random[i] >> 4];
    *out++ = kDigits[random[i] & 15];
  }
  *out = '\0';
  return true;
}

bool MachineInterpreterPath(char* path, int size, const char* value, const char* windowsFolder) {
  if (size <= 0) return false;
  path[0] = '\0';
  const char* rest = value;
  const char* folder = "";
  static const char* const kWindowsFolderVariables[] = {"%SystemRoot%", "%windir%"};
  // The variable is only matched at the very start of the value, and the first match wins.
  for (const char* variable : kWindowsFolderVariables) {
    if (StartsWithNoCase(value, variable)) {
      rest = value + std::strlen(variable);
      folder = windowsFolder;
      break;
    }
  }
  const size_t folderLength = std::strlen(folder);
  const size_t restLength = std::strlen(rest);
  // An empty result, or one that leaves no byte for the terminator, is rejected with path still
  // empty.
  if (folderLength + restLength == 0 || folderLength + restLength >= static_cast<size_t>(size))
    return false;
  std::memcpy(path, folder, folderLength);
  std::memcpy(path + folderLength, rest, restLength + 1);
  // The user's own variables must never choose what runs with the job's
  // rights, and a relative name would be looked for in the current folder.
  const bool drivePath = IsAsciiLetter(path[0]) && path[1] == ':' && path[2] == '\\';
  const bool sharePath = path[0] == '\\' && path[1] == '\\';
  if (std::strchr(path, '%') != nullptr || !(drivePath || sharePath)) {
    path[0] = '\0';
    return false;
  }
  return true;
}
