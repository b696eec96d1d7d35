#include <windows.h>

#include "support/config.h"
#include "support/handles.h"
#include "support/system.h"
#include "support/text.h"
#include "uninstall/script_text.h"
#include "uninstall/uninstall.h"
#include "support/product.h"

namespace {

const char kScriptName[] = KVX_SCRIPT_NAME;

bool ToOemCodePage(const char* ansi, char* oem, int size) {
  WCHAR wide[config::kPathSize];
  if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, ansi, -1, wide, config::kPathSize) == 0)
    return false;
  // No best fit: a look-alike character could name another file.
  BOOL usedDefault = FALSE;
  int written = WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, wide, -1, oem, size, nullptr,
                                    &usedDefault);
  if (written == 0 && GetLastError() == ERROR_INVALID_FLAGS) {
    usedDefault = FALSE;
    written = WideCharToMultiByte(CP_OEMCP, 0, wide, -1, oem, size, nullptr, &usedDefault);
  }
  return written > 0 && !usedDefault;
}

// The interpreter reads a batch file in the OEM code page. A path with a
// character the OEM code page lacks is tried in its short form.
bool ToScriptPath(const char* ansi, char* oem, int size) {
  if (GetACP() == GetOEMCP()) return CopyText(oem, size, ansi);
  if (ToOemCodePage(ansi, oem, size)) return true;
  char shortPath[config::kPathSize];
  const DWORD got = GetShortPathNameA(ansi, shortPath, sizeof(shortPath));
  return got > 0 && got < sizeof(shortPath) && ToOemCodePage(shortPath, oem, size);
}

}  // namespace

bool WriteSelfRemovalScript(const char* programPath, const char* folderPath,
                            ScriptWarning warning) {
  char script[config::kPathSize];
  const DWORD tempLength = GetTempPathA(sizeof(script), script);
  if (tempLength == 0 || tempLength >= sizeof(script)) return false;
  if (!AppendBackslash(script, sizeof(script)) ||
      !AppendWhole(script, sizeof(script), kScriptName))
    return false;

  char program[config::kPathSize];
  char folder[config::kPathSize];
  char scriptInScript[config::kPathSize];
  if (!ToScriptPath(programPath, program, sizeof(program)) ||
      !ToScriptPath(folderPath, folder, sizeof(folder)) ||
      !ToScriptPath(script, scriptInScript, sizeof(scriptInScript)))
    return false;
  const bool ntFamily = NtMajorVersion() != 0;
  static char text[config::kScriptSize];
  const int length =
      BuildSelfRemovalScript(text, sizeof(text), ntFamily, program, folder, scriptInScript, warning);
  if (length < 0) return false;

  FileHandle file(CreateFileA(script, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsValid()) return false;
  const bool wrote = WriteWhole(file.Get(), text, static_cast<DWORD>(length));
  file.Close();
  // A script cut short could stop anywhere; it is not run.
  if (!wrote) {
    DeleteFileA(script);
    return false;
  }

  // Without an interpreter nothing starts; the program and folder stay, and
  // so would a script nobody runs: it goes.
  char interpreter[config::kPathSize] = "";
  const DWORD interpreterLength =
      GetEnvironmentVariableA("COMSPEC", interpreter, sizeof(interpreter));
  if (interpreterLength == 0 || interpreterLength >= sizeof(interpreter)) {
    DeleteFileA(script);
    return false;
  }
  // cmd.exe expands %NAME% in its own command line, quoted or not, so a
  // temporary folder named with one would hand it another path: it starts
  // in the temporary folder and is given the script's bare name.
  char scriptFolder[config::kPathSize];
  CopyText(scriptFolder, sizeof(scriptFolder), script);
  *NamePosition(scriptFolder) = '\0';
  char commandLine[config::kCommandLineSize] = "";
  // cmd.exe strips the outer quotes of /c "..." and reads what is left as a
  // command line: doubled quotes leave the quoted name whole after the
  // strip. command.com of the 9x family strips nothing.
  const char* quote = ntFamily ? "\"\"" : "\"";
  if (!AppendWhole(commandLine, sizeof(commandLine), interpreter) ||
      !AppendWhole(commandLine, sizeof(commandLine), " /c ") ||
      !AppendWhole(commandLine, sizeof(commandLine), quote) ||
      !AppendWhole(commandLine, sizeof(commandLine), kScriptName) ||
      !AppendWhole(commandLine, sizeof(commandLine), quote)) {
    DeleteFileA(script);
    return false;
  }

  STARTUPINFOA startup;
  ZeroMemory(&startup, sizeof(startup));
  startup.cb = sizeof(startup);
  FileHandle nul;
  if (ntFamily) {
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
  } else {
    // A detached interpreter of the 9x family needs standard handles.
    nul.Reset(CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0,
                          nullptr));
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nul.Get();
    startup.hStdOutput = nul.Get();
    startup.hStdError = nul.Get();
  }
  // The installation folder must not stay in use as anyone's current directory.
  SetCurrentDirectoryA("..");
  ProcessHandles process;
  if (!CreateProcessA(nullptr, commandLine, nullptr, nullptr, TRUE,
                      ntFamily ? 0 : DETACHED_PROCESS, nullptr, scriptFolder, &startup,
                      process.Receive())) {
    DeleteFileA(script);
    return false;
  }
  return true;
}
