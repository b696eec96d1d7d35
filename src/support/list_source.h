// The installation list read from its file, for the uninstall job and for
// setup's checks and size estimate.
#pragma once

#include "support/file.h"
#include "support/installation_place.h"
#include "support/uninstall_list.h"

class FileSource final : public ByteSource {
 public:
  explicit FileSource(File& file) : file_(file) {}
  int Read(void* buffer, int count) override { return file_.ReadBytes(buffer, count); }
  void Rewind() override { file_.SetPosition(0); }

 private:
  File& file_;
};

// True when the installation list in `place`'s folder is there and reads as
// text of its encoding (ListTextIsWhole): an uninstall could work from it.
// Its full name goes into `path` (`size` bytes) either way, when it fits.
bool InstallationListIsReadable(const InstallationPlace& place, char* path, int size);
