// The installation list read from its file, for the uninstall job and for
// setup's size estimate.
#pragma once

#include "support/file.h"
#include "support/uninstall_list.h"

class FileSource final : public ByteSource {
 public:
  explicit FileSource(File& file) : file_(file) {}
  int Read(void* buffer, int count) override { return file_.ReadBytes(buffer, count); }
  void Rewind() override { file_.SetPosition(0); }

 private:
  File& file_;
};
