// A scratch installation, the one the uninstall and setup tests share: a copy
// of the program under test in a folder under C:\kvxtest (or a path below
// it), a private temporary folder for the self-removal script, and the
// interpreter (ScopedInterpreter) set to the real one or to one that runs
// nothing (so the script is written and started but never runs).
// Everything goes at the end.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "common/registry_helpers.h"
#include "common/wine_helpers.h"

namespace testing_support {

inline std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// The interpreter the uninstall starts its script with, for as long as this
// lives: on the NT family the machine environment's ComSpec (the program
// never takes the user's COMSPEC there), on the 9x family COMSPEC; both set
// to `path`, or removed for nullptr, and put back at the end. The machine's
// value is the prefix's: only tests that hold the system-integration lock
// may set it.
class ScopedInterpreter {
 public:
  explicit ScopedInterpreter(const char* path)
      : machine_(HKEY_LOCAL_MACHINE, kMachineEnvironment, L"ComSpec"), comspec_("COMSPEC", path) {
    if (path) {
      WriteRawString(HKEY_LOCAL_MACHINE, kMachineEnvironment, "ComSpec", path);
    } else {
      RawDeleteValue(HKEY_LOCAL_MACHINE, kMachineEnvironment, "ComSpec");
    }
  }

 private:
  static constexpr const char* kMachineEnvironment =
      "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
  SavedValue machine_;
  ScopedEnvironment comspec_;
};

class Installation {
 public:
  // The program is named `programName`; the temporary folder is the
  // installation's name and `tempSuffix` (by default with blanks and a %);
  // `below`, when given, is a path of folders below the scratch folder that
  // holds the installation.
  Installation(const char* name, bool interpreter, const char* programName = "uninstall.exe",
               const char* tempSuffix = " temp %x", const std::string& below = "")
      : root_(name),
        temp_((std::string(name) + tempSuffix).c_str()),
        folder_(below.empty() ? root_.Path() : root_.Path() + "\\" + below),
        program_(folder_ + "\\" + programName),
        tmp_("TMP", temp_.Path().c_str()),
        tempVariable_("TEMP", temp_.Path().c_str()),
        interpreter_(interpreter ? SystemInterpreter().c_str() : IdleInterpreter().c_str()) {
    if (!below.empty()) MakeFolders(root_.Path(), below + "\\");
    CopyFileA(ProgramUnderTest().c_str(), program_.c_str(), FALSE);
  }
  Installation(const Installation&) = delete;
  Installation& operator=(const Installation&) = delete;

  const std::string& Folder() const { return folder_; }
  std::string operator/(const std::string& name) const { return folder_ + "\\" + name; }
  const std::string& Program() const { return program_; }
  // The self-removal script: in a folder of its own in the temporary folder
  // (the NT family), or in the temporary folder itself (the 9x family);
  // where there is none, a path where none is.
  std::string Script() const { return FindScript(temp_.Path()); }
  const std::string& Temp() const { return temp_.Path(); }
  // The folder the script lies in (the temporary folder's own on 9x).
  std::string ScriptFolder() const {
    const std::string script = Script();
    return script.substr(0, script.rfind('\\'));
  }

  // Writes a file, creating the folders on its way.
  void AddFile(const std::string& relative, const std::string& bytes = "x") const {
    MakeFolders(folder_, relative);
    WriteFileBytes(*this / relative, bytes);
  }
  void WriteList(const std::string& bytes) const { AddFile("Uninstall.lst", bytes); }

  // Starts the program with the arguments, from the installation folder.
  std::unique_ptr<StartedProcess> Start(const std::string& arguments) const {
    return std::make_unique<StartedProcess>(Quoted(program_) + arguments, Folder());
  }
  // Runs it to its end; the exit code, or -1 when it did not end in time.
  int Run(const std::string& arguments) const {
    return RunAndWait(Quoted(program_) + arguments, Folder(), 60000);
  }
  // Waits until the self-removal script has deleted itself (a deadline, not
  // a measure: the script's first line alone pauses two seconds).
  bool WaitForScript() const { return WaitUntilGone(Script(), 60000); }
  // The program's file once the job has begun its script: the job renames
  // it aside, to the first free name.N.tmp, so that a new installation in
  // the folder is not removed by the script.
  std::string ProgramAside() const { return program_ + ".0.tmp"; }

 private:
  // The folders of `relative` up to its last backslash, below `base`. By
  // characters: a double-byte trail byte may have the value of a backslash.
  static void MakeFolders(const std::string& base, const std::string& relative) {
    const char* start = relative.c_str();
    for (const char* p = start; *p; p = CharNextA(p)) {
      if (*p == '\\') {
        CreateDirectoryA((base + "\\" + std::string(start, p - start)).c_str(), nullptr);
      }
    }
  }

  ScratchFolder root_;
  ScratchFolder temp_;
  std::string folder_;
  std::string program_;
  ScopedEnvironment tmp_;
  ScopedEnvironment tempVariable_;
  ScopedInterpreter interpreter_;
};

}  // namespace testing_support
