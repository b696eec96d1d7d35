// The text of the self-removal script Uninstall_Kvx.Bat. Pure byte work.
#pragma once

// Writes the whole script into `destination` (`size` bytes, terminated):
// the first line for the platform family (`ntFamily`), five attempt blocks
// and the end block; lines end in CR LF, the last one has no line end. The
// paths are written as given, each quoted, with every % doubled so that the
// interpreter reads the path back unchanged. Returns the script's length, or
// -1 when it does not fit (then nothing is to be written).
//
// With ScriptWarning::kNone (/quiet) the end block has no /warning line: an
// unattended uninstall never shows a window, not even from its script.
enum class ScriptWarning { kWhenLeft, kNone };
int BuildSelfRemovalScript(char* destination, int size, bool ntFamily, const char* program,
                           const char* folder, const char* script,
                           ScriptWarning warning = ScriptWarning::kWhenLeft);

// Appends the name of the script's own folder, "KvxUninstall-" and `count`
// random bytes in hexadecimal, to `path`. False, with `path` unchanged,
// when it does not fit in `size`.
bool AppendScriptFolderName(char* path, int size, const unsigned char* random, int count);

// The interpreter the machine's environment names (its ComSpec value, as
// stored), made a path: a leading %SystemRoot% or %windir% (in any case) is
// replaced by `windowsFolder`. False, with `path` empty, for an empty
// value, one that names no absolute path (a drive and a backslash, or a
// share), one with any other variable left, or one that does not fit in
// `size`: the caller then takes the system's own.
bool MachineInterpreterPath(char* path, int size, const char* value, const char* windowsFolder);
