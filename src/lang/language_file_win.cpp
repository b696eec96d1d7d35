#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "lang/language_file.h"
#include "lang/local_strings.h"
#include "support/config.h"
#include "support/file.h"
#include "support/program_path.h"
#include "support/text.h"

namespace {

// The language file as the marker search reads it.
class FileReader final : public ByteReader {
 public:
  explicit FileReader(File& file) : file_(file) {}
  int ReadAt(long long position, char* out, int count) override {
    file_.SetPosition(position);
    const int got = file_.ReadBytes(out, count);
    return got > 0 ? got : 0;
  }

 private:
  File& file_;
};

}  // namespace

void LanguageResources::Init(const char* fileName) {
  ReadMessageSection(fileName);
  DetectRightToLeft();
}

void LanguageResources::ReadMessageSection(const char* fileName) {
  char path[config::kPathSize];
  if (std::strchr(fileName, '\\')) {
    if (!CopyText(path, sizeof(path), fileName)) return;
  } else {
    if (!GetSiblingPath(fileName, path, sizeof(path))) return;
  }

  File file;
  if (!file.OpenExisting(path)) return;

  FileReader reader(file);
  const long long markerPosition = FindSectionMarker(reader);
  if (markerPosition < 0) return;

  file.SetPosition(markerPosition);
  char* buffer = static_cast<char*>(std::malloc(config::kSectionSize + config::kSectionSlack));
  if (!buffer) return;
  section_.Adopt(buffer, file.ReadBytes(buffer, config::kSectionSize), g_leadBytes);
}

void LanguageResources::DetectRightToLeft() {
  // The language module marks a right-to-left language with a dialog named RTL.
  if (FindResourceA(ResourceModule, "RTL", MAKEINTRESOURCEA(5))) {
    RightToLeft = true;
    return;
  }
  RightToLeft = section_.AsksRightToLeft();
}
