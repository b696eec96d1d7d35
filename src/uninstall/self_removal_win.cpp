#include <windows.h>

#include "registry/registry.h"
#include "support/config.h"
#include "support/file.h"
#include "support/handles.h"
#include "support/product.h"
#include "support/system.h"
#include "support/text.h"
#include "uninstall/private_folder_security.h"
#include "uninstall/script_text.h"
#include "uninstall/uninstall.h"

namespace {

const char kScriptName[] = KVX_SCRIPT_NAME;
// The machine's own environment variables; its key only administrators write.
const char kMachineEnvironmentKey[] =
    "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";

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

bool SystemRandomBytes(unsigned char* bytes, unsigned long count) {
  // RtlGenRandom, exported by that name since XP.
  typedef BOOLEAN(WINAPI * GenRandomFunction)(PVOID, ULONG);
  const GenRandomFunction generate =
      SystemFunction<GenRandomFunction>("advapi32", "SystemFunction036");
  return generate != nullptr && generate(bytes, count) != FALSE;
}

RandomSource g_randomSource = SystemRandomBytes;

// The interpreter that runs the script, into `path` (`size` bytes). The
// script runs with the uninstall's administrator rights, so on the NT
// family it is the one the machine's environment names, which only
// administrators can change, or else the system's own; never the COMSPEC of
// the job's environment, which any process of the user can set. The 9x
// family knows no rights and keeps COMSPEC.
bool FindInterpreter(bool ntFamily, char* path, int size) {
  if (!ntFamily) {
    const DWORD length = GetEnvironmentVariableA("COMSPEC", path, size);
    return length > 0 && length < static_cast<DWORD>(size);
  }
  char system[config::kPathSize];
  const UINT systemLength = GetSystemDirectoryA(system, sizeof(system));
  if (systemLength == 0 || systemLength >= sizeof(system)) return false;
  char windows[config::kPathSize];
  CopyText(windows, sizeof(windows), system);
  CutToFolder(windows);
  char value[config::kPathSize];
  GetRegString(HKEY_LOCAL_MACHINE, kMachineEnvironmentKey, "ComSpec", value, "",
               sizeof(value));
  if (MachineInterpreterPath(path, size, value, windows)) return true;
  return CopyText(path, size, system) && AppendBackslash(path, size) &&
         AppendWhole(path, size, "cmd.exe");
}

// Without the system's generator the name still differs from run to run; the
// folder's creation, which fails on anything already there, is what keeps
// a planted object out, and its access list what keeps it from being changed.
void FallbackBytes(unsigned char* bytes, unsigned long count) {
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  unsigned long long state = static_cast<unsigned long long>(counter.QuadPart) ^
                             (static_cast<unsigned long long>(GetTickCount()) << 32) ^
                             (static_cast<unsigned long long>(GetCurrentProcessId()) << 16) ^
                             reinterpret_cast<unsigned long long>(&counter);
  for (unsigned long i = 0; i < count; ++i) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    bytes[i] = static_cast<unsigned char>(state >> 56);
  }
}

// The script's place on the NT family: a folder of its own in the temporary
// folder, new, under a name nobody can know in advance; the script is new
// in it. Both stay open, in the interpreter too, until it ends: the script
// for reading and for its own deletion but never for writing, the folder so
// that it can be neither renamed nor removed. The folder, empty then, goes
// at the next uninstall.
class PrivateScriptPlace {
 public:
  // The folders of earlier uninstalls' scripts, empty once their scripts
  // deleted themselves, go now. Only empty folders can be removed, and the
  // one of a script still running is held open.
  static void RemoveEmptyLeftovers(const char* temp) {
    char pattern[config::kPathSize];
    if (!CopyText(pattern, sizeof(pattern), temp) ||
        !AppendWhole(pattern, sizeof(pattern), KVX_SCRIPT_FOLDER_PREFIX "*"))
      return;
    WIN32_FIND_DATAA found;
    const FindHandle search(FindFirstFileA(pattern, &found));
    if (!search.IsValid()) return;
    do {
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
          (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        continue;
      char leftover[config::kPathSize];
      if (CopyText(leftover, sizeof(leftover), temp) &&
          AppendWhole(leftover, sizeof(leftover), found.cFileName))
        (void)RemoveDirectoryA(leftover);  // deliberately unchecked: one in use stays
    } while (FindNextFileA(search.Get(), &found));
  }

  // `temp` ends in a backslash.
  bool Create(const char* temp) {
    PrivateFolderSecurity security;
    if (!security.Build()) return false;
    for (int attempt = 0; attempt < config::kScriptFolderTries; ++attempt) {
      unsigned char random[config::kScriptFolderRandomBytes];
      if (!g_randomSource(random, sizeof(random))) FallbackBytes(random, sizeof(random));
      if (!CopyText(folder_, sizeof(folder_), temp) ||
          !AppendScriptFolderName(folder_, sizeof(folder_), random, sizeof(random)))
        return false;
      // Fails on anything of that name: a file, a folder or a link.
      if (CreateDirectoryA(folder_, security.Attributes())) {
        created_ = true;
        break;
      }
    }
    if (!created_) return false;
    if (!CopyText(script_, sizeof(script_), folder_) ||
        !AppendBackslash(script_, sizeof(script_)) ||
        !AppendWhole(script_, sizeof(script_), kScriptName))
      return false;
    return true;
  }

  // Writes `text` as a new file, then holds it open for reading only, after
  // checking that what is there is exactly what was written.
  bool Write(const char* text, DWORD length) {
    {
      FileHandle file(CreateFileA(script_, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
      if (!file.IsValid()) return false;
      written_ = true;
      if (!WriteWhole(file.Get(), text, length)) return false;
    }
    SECURITY_ATTRIBUTES inherited = {sizeof(inherited), nullptr, TRUE};
    script_handle_.Reset(CreateFileA(script_, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                     &inherited, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT,
                                     nullptr));
    if (!script_handle_.IsValid() || !HoldsExactly(text, length)) return false;
    // Not shared for deletion: nobody can rename or remove the folder. (Not
    // deleted on close either: Wine then hides what is inside at once.)
    // A handle without data access would take no part in sharing.
    folder_handle_.Reset(CreateFileA(folder_, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                     nullptr));
    BY_HANDLE_FILE_INFORMATION folderInfo;
    return folder_handle_.IsValid() &&
           GetFileInformationByHandle(folder_handle_.Get(), &folderInfo) &&
           (folderInfo.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (folderInfo.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
  }

  // The interpreter has its own copies of both handles now.
  void Release() {
    script_handle_.Close();
    folder_handle_.Close();
  }

  // Nothing runs: the script and its folder go. One that stays is never
  // run, and a folder emptied later goes at the next uninstall.
  void Remove() {
    if (written_) (void)DeleteFileA(script_);
    script_handle_.Close();
    folder_handle_.Close();
    if (created_) (void)RemoveDirectoryA(folder_);
  }

  const char* Script() const { return script_; }

 private:
  bool HoldsExactly(const char* text, DWORD length) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(script_handle_.Get(), &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
        info.nNumberOfLinks != 1 || info.nFileSizeHigh != 0 || info.nFileSizeLow != length)
      return false;
    static char readBack[config::kScriptSize];
    DWORD read = 0;
    if (length > sizeof(readBack) ||
        !ReadFile(script_handle_.Get(), readBack, length, &read, nullptr) || read != length)
      return false;
    for (DWORD i = 0; i < length; ++i) {
      if (readBack[i] != text[i]) return false;
    }
    return true;
  }

  char folder_[config::kPathSize] = "";
  char script_[config::kPathSize] = "";
  bool created_ = false;
  bool written_ = false;
  FileHandle script_handle_;
  FileHandle folder_handle_;
};

}  // namespace

void SetScriptRandomSource(RandomSource source) {
  g_randomSource = source ? source : SystemRandomBytes;
}

bool WriteSelfRemovalScript(const char* programPath, const char* folderPath,
                            ScriptWarning warning) {
  char temp[config::kPathSize];
  const DWORD tempLength = GetTempPathA(sizeof(temp), temp);
  if (tempLength == 0 || tempLength >= sizeof(temp)) return false;
  if (!AppendBackslash(temp, sizeof(temp))) return false;

  const bool ntFamily = NtMajorVersion() != 0;
  PrivateScriptPlace place;
  char script[config::kPathSize];
  if (ntFamily) {
    PrivateScriptPlace::RemoveEmptyLeftovers(temp);
    if (!place.Create(temp)) {
      place.Remove();
      return false;
    }
    CopyText(script, sizeof(script), place.Script());
  } else {
    // The 9x family knows no rights and no links: every process may write
    // everywhere, so a place of its own would keep nobody out.
    if (!CopyText(script, sizeof(script), temp) ||
        !AppendWhole(script, sizeof(script), kScriptName))
      return false;
  }

  char program[config::kPathSize];
  char folder[config::kPathSize];
  char scriptInScript[config::kPathSize];
  static char text[config::kScriptSize];
  const int length =
      ToScriptPath(programPath, program, sizeof(program)) &&
              ToScriptPath(folderPath, folder, sizeof(folder)) &&
              ToScriptPath(script, scriptInScript, sizeof(scriptInScript))
          ? BuildSelfRemovalScript(text, sizeof(text), ntFamily, program, folder, scriptInScript,
                                   warning)
          : -1;
  if (length < 0) {
    place.Remove();
    return false;
  }

  if (ntFamily) {
    // A script cut short or changed could do anything; it is not run.
    if (!place.Write(text, static_cast<DWORD>(length))) {
      place.Remove();
      return false;
    }
  } else {
    FileHandle file(CreateFileA(script, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid()) return false;
    const bool wrote = WriteWhole(file.Get(), text, static_cast<DWORD>(length));
    file.Close();
    if (!wrote) {
      (void)DeleteFileA(script);  // cut short, it is never run
      return false;
    }
  }

  // Without an interpreter nothing starts; the program and folder stay, and
  // so would a script nobody runs: it goes.
  char interpreter[config::kPathSize] = "";
  const bool interpreterFound = FindInterpreter(ntFamily, interpreter, sizeof(interpreter));
  // cmd.exe expands %NAME% in its own command line, quoted or not, so a
  // temporary folder named with one would hand it another path: it starts
  // in the temporary folder and is given the script's name relative to it,
  // which has a folder part on the NT family (found also where the current
  // folder is not searched for commands).
  const char* relative = ntFamily ? script + lstrlenA(temp) : kScriptName;
  char commandLine[config::kCommandLineSize] = "";
  // cmd.exe strips the outer quotes of /c "..." and reads what is left as a
  // command line: doubled quotes leave the quoted name whole after the
  // strip. command.com of the 9x family strips nothing.
  const char* quote = ntFamily ? "\"\"" : "\"";
  // On the NT family the interpreter is named apart as well, so that a path
  // with blanks is never searched for piece by piece.
  const char* interpreterQuote = ntFamily ? "\"" : "";
  if (!interpreterFound || !AppendWhole(commandLine, sizeof(commandLine), interpreterQuote) ||
      !AppendWhole(commandLine, sizeof(commandLine), interpreter) ||
      !AppendWhole(commandLine, sizeof(commandLine), interpreterQuote) ||
      !AppendWhole(commandLine, sizeof(commandLine), " /c ") ||
      !AppendWhole(commandLine, sizeof(commandLine), quote) ||
      !AppendWhole(commandLine, sizeof(commandLine), relative) ||
      !AppendWhole(commandLine, sizeof(commandLine), quote)) {
    if (ntFamily) {
      place.Remove();
    } else {
      (void)DeleteFileA(script);  // never run; the caller names the program
    }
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
  // The installation folder must not stay in use as anyone's current
  // directory. Should this fail, it is in use only until this process ends,
  // which the script waits for.
  (void)SetCurrentDirectoryA("..");
  ProcessHandles process;
  if (!CreateProcessA(ntFamily ? interpreter : nullptr, commandLine, nullptr, nullptr, TRUE,
                      ntFamily ? 0 : DETACHED_PROCESS, nullptr, temp, &startup,
                      process.Receive())) {
    if (ntFamily) {
      place.Remove();
    } else {
      (void)DeleteFileA(script);  // never run; the caller names the program
    }
    return false;
  }
  place.Release();
  return true;
}
