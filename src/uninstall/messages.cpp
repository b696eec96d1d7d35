/*
 * Builds one message in a single buffer: the completion text, a line feed, then what
 * FormatOneString makes of deleteFormat, ownDeleteFormat and programPath, written right after
 * them.
 */
#include "uninstall/messages.h"

#include <cstring>

#include "support/format.h"
#include "support/text.h"

void ComposeHandDeletionText(char* destination, int size, const char* completed,
                             const char* deleteFormat, const char* ownDeleteFormat,
                             const char* programPath) {
  if (size <= 0) return;
  if (!CopyText(destination, size, completed) || !AppendText(destination, size, "\n")) return;
  // The formatted part starts at the terminator, so it gets only the bytes still free.
  const size_t used = std::strlen(destination);
  FormatOneString(destination + used, size - static_cast<int>(used), deleteFormat,
                  ownDeleteFormat, programPath);
}
