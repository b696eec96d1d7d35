#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "lang/language_file.h"
#include "lang/local_strings.h"
#include "support/config.h"
#include "support/file.h"
#include "support/program_path.h"
#include "support/text.h"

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

  char block[config::kMarkerBlockSize];
  long long markerPosition = -1;
  for (int blocks = 0; blocks < config::kMarkerBlockCount && markerPosition < 0; ++blocks) {
    const int base = static_cast<int>(file.GetPosition());
    const int got = file.ReadBytes(block, sizeof(block));
    if (got < config::kMarkerOverlap) break;
    const int offset = FindMarker(block, got);
    if (offset >= 0) markerPosition = static_cast<long long>(base) + offset;
    // The next block overlaps this one, so a marker across the edge is seen whole.
    file.SetPosition(static_cast<long long>(base) + got - config::kMarkerOverlap);
  }
  if (markerPosition < 0) return;

  file.SetPosition(markerPosition);
  char* buffer = static_cast<char*>(std::malloc(config::kSectionSize + config::kSectionSlack));
  if (!buffer) return;
  section_.Adopt(buffer, file.ReadBytes(buffer, config::kSectionSize));
}

void LanguageResources::DetectRightToLeft() {
  // The language module marks a right-to-left language with a dialog named RTL.
  if (FindResourceA(ResourceModule, "RTL", MAKEINTRESOURCEA(5))) {
    RightToLeft = true;
    return;
  }
  RightToLeft = section_.AsksRightToLeft();
}
