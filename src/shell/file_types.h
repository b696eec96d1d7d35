// The product's file-type classes Kelvox, Kelvox.ZIP and Kelvox.REV, and the
// binding of .rev to the last.
#pragma once

#include "support/installation_place.h"

// Writes descriptions, open commands of the main program in `place`'s folder
// and (where none is set) icons of the three classes, binds .rev, then tells
// the shell that associations changed.
void RegisterFileTypes(const InstallationPlace& place);
// Removes the three classes, and .rev while it still names Kelvox.REV (another
// program may have taken it over since).
void UnregisterFileTypes();
