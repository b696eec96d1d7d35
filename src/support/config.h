// Every fixed bound of the program, in one place.
#pragma once

namespace config {

// Paths and window texts: the module file name, list entries, link paths.
constexpr int kPathSize = 1024;
// One localised string (GetLocalString) and the /warning message.
constexpr int kStringSize = 512;
// Rotating string buffers: a result stays valid through the next seven calls.
constexpr int kStringBufferCount = 8;
// The /wait pause, long enough for the first process to have ended.
constexpr unsigned kWaitMilliseconds = 2000;
// How long a setup or uninstall waits for another one of the product to end
// before it refuses: long enough for silent setups started together, short
// of a user's open dialog.
constexpr unsigned kJobWaitMilliseconds = 15000;
// The longest path the system's ANSI file functions take (MAX_PATH less the
// terminator). The program's own path must fit it: its files beside it and
// the current directory are named by such paths.
constexpr int kLongestSystemPath = 259;

// Language file: marker search and the message section.
constexpr int kMarkerBlockSize = 8192;
constexpr int kMarkerBlockCount = 64;
constexpr int kMarkerOverlap = 16;
constexpr int kSectionSize = 65536;
// Slack after the section so a terminator always fits.
constexpr int kSectionSlack = 1024;
// A last line with no line end yields at most this many bytes.
constexpr int kLastLineSpan = 255;

// File::ReadBytes: a character device or pipe that refuses a large read is
// asked again for this many bytes.
constexpr int kDeviceReadRetry = 20000;

// Registry: a mapped key path; the 20 spare leave room for the
// Software\Kelvox\ prefix and the terminator, so paths of at most 236
// characters are accepted under any root.
constexpr int kRegPathSize = 256;
constexpr int kRegPathSpare = 20;
// Recursive key deletion: a subkey name (longer ones end the enumeration) and
// a child path (one that does not fit is skipped).
constexpr int kRegSubkeyNameSize = 200;
constexpr int kRegChildPathSize = 512;

// Associations: one extension of a group text; a saved class name or MIME
// type; the class name read by the ownership test; a NullFile value.
constexpr int kExtensionSize = 52;
constexpr int kRegTextSize = 512;
constexpr int kOwnerTypeSize = 80;
constexpr int kNullFileSize = 10;
// Old-style volume extensions .k00-: how many at take-over on each family.
constexpr int kVolumeExtensionsNt = 30;
constexpr int kVolumeExtensions9x = 100;

// The folders below a program group looked through for links before it is
// deleted; a deeper tree is not the program's and stays.
constexpr int kGroupTreeDepth = 16;

// File types: a text derived from the program path (quotes, "%1", ",0").
constexpr int kCommandSize = 1056;

// Uninstall list: a line and its trailing blanks; a longer line is skipped
// whole, never cut into pieces that could name other files. Lines are read
// in blocks of this many bytes.
constexpr int kListLineSize = 2048;
constexpr int kListReadBlock = 16384;
// The self-removal script's folder: 8 random bytes (16 hex digits) in its
// name, so that nobody can plant anything there in advance; a name taken
// anyway (by chance or by a planted object) is given up for another, up to
// 16 times, after which no script is written.
constexpr int kScriptFolderRandomBytes = 8;
constexpr int kScriptFolderTries = 16;
// Free temporary names tried for a file in use: name.0.tmp to name.999.tmp.
constexpr int kTempNameTries = 1000;
// wininit.ini is read whole to add a [Rename] line; a larger file is left as
// it is rather than cut.
constexpr int kWininitSize = 65536;
// Self-removal script: 19 paths of at most 1023 bytes, each % doubled, and
// the fixed text (under 300 bytes) always fit.
constexpr int kScriptSize = 40960;
// Interpreter, " /c ", the script's name in doubled quotes and the terminator.
constexpr int kCommandLineSize = 2 * kPathSize + 8;

// Shortcuts: a link path is handed to the link object as UTF-16 in this many
// wide characters, terminator included, so it has at most 259 characters.
constexpr int kLinkPathChars = 260;
// A folder path as a list of one name for the shell's deletion: the path, its
// terminator and the second terminator that ends the list.
constexpr int kPathListSize = kPathSize + 1;
// A path as the system resolves an open file to (GetFinalPathNameByHandleA):
// a path of kPathSize with the \\?\UNC\ prefix it may carry (8 bytes).
constexpr int kResolvedPathSize = kPathSize + 8;

// Dialogs: a title, control text or class name read from a window; a
// dialog's scale entry; the direct children a localisation walk visits.
constexpr int kWindowTextSize = kPathSize;
constexpr int kScaleEntrySize = kStringSize;
constexpr int kDialogChildLimit = 512;
// Scaled positions and sizes are held within what window messages carry in
// 16 signed bits, whatever percentages a language file asks for.
constexpr int kWindowCoordinateLimit = 32767;

}  // namespace config
