// Ownership of the archive extensions: take-over with the previous owner
// saved under Setup\<ext> of the product settings key, give-back restoring it,
// the old-style volume extensions and the new-file templates.
#pragma once

#include "shell/setup_options.h"
#include "support/installation_place.h"

// Takes over every extension of a ticked group and gives back every other one
// the product owns. An extension whose previous owner cannot be recorded (and
// read back) is left to it, and a new-file template that cannot be written is
// not registered; both are counted in the job's shortfall, as is every write
// or removal the registry refuses. Sends no shell notification; the callers do.
void SetAssociations(const SetupOptions& options, const InstallationPlace& place);

// What a setup does with one extension.
struct ExtensionChoice {
  bool associate;         // taken over; otherwise given back
  bool shellIntegration;  // with a new-file template (made in `place`'s folder)
  bool ownFormat;         // of the group of the product's own format
  bool zip;               // of the .zip group
};

// One extension with its leading dot.
void AssociateExtension(const char* extension, const ExtensionChoice& choice,
                        const InstallationPlace& place);

// True when the extension's class under HKEY_CLASSES_ROOT is Kelvox or
// Kelvox.ZIP, letter case ignored.
bool IsOwnedExtension(const char* extension);
