/*
 * Checks that the installation list beside the program opens and reads whole as text; the file is
 * closed again on return.
 */
#include "support/list_source.h"

#include "support/product.h"
#include "support/installation_place.h"

bool InstallationListIsReadable(const InstallationPlace& place, char* path, int size) {
  if (!place.Sibling(KVX_LIST_FILE, path, size)) return false;
  File list;
  FileSource source(list);
  ListText text(source);
  return list.OpenExisting(path) && ListTextIsWhole(text);
}
