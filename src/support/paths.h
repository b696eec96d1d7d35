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
