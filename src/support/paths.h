// Composing paths from parts. Pure text work: each result is whole or
// nothing, never cut to fit.
#pragma once

// True for "X:\..." and "\\server\...": paths that do not depend on the
// current drive or folder.
bool IsFullPath(const char* path);

// `folder`, a backslash unless it ends in one, and `name`. False, with `out`
// empty, when the folder is not a full path or the result does not fit.
bool ComposeChildPath(const char* folder, const char* name, char* out, int size);

// `name` in the folder of `filePath`: the file's name part replaced. False,
// with `out` empty, when the path has no folder part or the result does not
// fit `size` bytes; a bare name would resolve under the current folder.
bool ComposeSiblingPath(const char* filePath, const char* name, char* out, int size);

// The path in double quotes, so that a path with blanks is one argument when
// the system runs it as a command line. False, with `out` empty, when it does
// not fit or the path is empty.
bool QuotePath(const char* path, char* out, int size);

// True when `name` names a file right in the folder it is put in: not empty,
// no path separator, no colon (drive or stream), and not a name of dots and
// blanks, which the system reads as "." or "..". Walks double-byte
// characters, so a trail byte with the value of a backslash is no separator.
bool IsPlainFileName(const char* name);
// True when `name` holds a character no file name may hold: < > " | ? * or a
// control character. Walks double-byte characters.
bool HasForbiddenNameCharacter(const char* name);
// True when a link of this name can be saved right in its folder: a plain
// file name with no forbidden character that names no device (CON, NUL,
// COM1, ..., whatever follows its first dot). The rule for the translated
// link names, shared with lngtool.
bool IsUsableLinkName(const char* name);

// True when the entry's name part names a device rather than a file (CON,
// PRN, AUX, NUL, COM1-COM9, LPT1-LPT9, CONIN$, CONOUT$, CLOCK$), in any
// letter case, with or without an extension, trailing dots or blanks: the
// system opens the device whatever folder is in front of it.
bool IsDeviceName(const char* entry);

// True when the installation folder (the program's folder, no trailing
// backslash) is the root of a drive or share, or empty: the whole volume
// would count as inside it.
bool IsRootFolder(const char* folder);

// True when setup and uninstall may work for the program at `programPath`:
// not in the root of a drive or share (IsRootFolder), and the whole path
// within config::kLongestSystemPath, where every file beside the program can
// still be made, named and deleted. Setup checks it before it writes
// anything, so that it never registers what uninstall would refuse.
bool IsUsableProgramPlace(const char* programPath);

// Forms "<name>.<number>.tmp"; false when it does not fit `size` bytes.
bool FormTempName(char* destination, int size, const char* name, int number);
