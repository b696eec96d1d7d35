#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "lang/language_file.h"
#include "lang/local_strings.h"
#include "support/config.h"
#include "support/file.h"
#include "support/paths.h"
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

void LanguageResources::Init(const char* path) {
  ReadMessageSection(path);
  DetectRightToLeft();
}

void LanguageResources::ReadMessageSection(const char* path) {
  // A bare name would be looked for under the current folder.
  if (!IsFullPath(path)) return;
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
  if (FindResourceA(g_resourceModule, "RTL", RT_DIALOG)) {
    rightToLeft = true;
    return;
  }
  rightToLeft = section_.AsksRightToLeft();
}
