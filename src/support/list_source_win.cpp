#include "support/list_source.h"

#include "support/product.h"
#include "support/program_path.h"

bool InstallationListIsReadable(char* path, int size) {
  if (!GetSiblingPath(KVX_LIST_FILE, path, size)) return false;
  File list;
  FileSource source(list);
  ListText text(source);
  return list.OpenExisting(path) && ListTextIsWhole(text);
}
