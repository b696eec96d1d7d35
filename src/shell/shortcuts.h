// The desktop link, the Start-menu link and the "Kelvox" program groups of
// the user and, on the NT family, of all users.
#pragma once

#include "shell/setup_options.h"
#include "support/installation_place.h"

// Brings the links to the programs of `place` in line with flags 20 (desktop), 21 (Start menu) and 22
// (program groups): a flag on creates, a flag off deletes. With flag 22 on,
// `groupFolder` (config::kPathSize bytes, or null) receives the user's group
// folder; otherwise it is left alone. A group's links an earlier setup made
// under other names (in another language) go once their new ones are made;
// a group that is a link or junction gets nothing and loses nothing. A link
// asked for that is not made (a special folder the shell cannot name
// included), and a link or group meant to go that stays, is counted in the
// job's shortfall.
void SetShortcuts(const SetupOptions& options, const InstallationPlace& place, char* groupFolder);

// Saves a link to `target` with `description` (or none) at `linkPath`,
// replacing a file there. False when the link object is unavailable, the link
// path is not absolute or has more than 259 characters, or saving failed.
bool CreateShortcut(const char* target, const char* linkPath, const char* description);

// The user's desktop folder. False, with `path` empty, when the shell names
// none or it does not fit `size` bytes.
bool GetDesktopFolder(char* path, int size);

// Deletes the folder with everything in it, for good. False when it does not
// exist, is not an absolute path below a root, or the shell reports failure.
bool DeleteFolderTree(const char* folder);

