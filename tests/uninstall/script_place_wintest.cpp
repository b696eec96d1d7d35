// Where the real uninstall.exe puts its self-removal script, against another
// process of the user that plants links, files and folders in the temporary
// folder beforehand or races the script while it may run. Wine stores access
// lists but does not enforce them; what is checked here is what holds under
// Wine too: nothing planted is followed or overwritten, each run takes a new
// folder, the script's access list is the one asked for, and share modes
// keep the script from being written and its folder from being replaced.
#include <aclapi.h>
#include <sddl.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "support/exit_codes.h"
#include "common/installation.h"
#include "common/quiet_run.h"
#include "common/wine_helpers.h"
#include "uninstall/private_folder_security.h"
#include "uninstall/uninstall.h"
#include "uninstall/uninstall_support.h"

using namespace testing_support;
using namespace uninstall_testing;

namespace {

// The script's old fixed name, and the victim a planted link aims at.
const char kOldScriptName[] = "Uninstall_Kvx.Bat";

// An installation whose job is done by the real interpreter; the program,
// its list and one product file.
void FillInstallation(const Installation& installation) {
  installation.AddFile("Kelvox.exe");
  installation.WriteList("Kelvox.exe\r\nuninstall.exe\r\nUninstall.lst\r\n");
}

// The interpreter is handed the script by its name relative to the
// temporary folder, which has a folder part: it is found also where the
// current folder is not searched for commands (a hardening setting Wine's
// interpreter ignores, so the command line the program builds is what is
// checked). The doubled quotes keep the name whole when cmd.exe strips the
// outer ones; the % of the temporary folder's name never reaches the line.
TEST(ScriptPlace, TheInterpreterIsGivenTheScriptByANameWithAFolderPart) {
  Installation installation("script-command", false);
  FillInstallation(installation);
  ScratchFolder shell("script-command-shell");
  const std::string interpreter = shell / "shell.exe";
  ASSERT_TRUE(CopyFileA(IdleInterpreter().c_str(), interpreter.c_str(), FALSE));
  const ScopedInterpreter machine(interpreter.c_str());

  EXPECT_EQ(exit_code::kDone, installation.Run(" /quiet"));
  std::string line;
  for (DWORD start = GetTickCount(); line.empty() && GetTickCount() - start < 30000; Sleep(50))
    line = ReadFileBytes(interpreter + ".ran");
  const std::string script = installation.Script();
  ASSERT_TRUE(Exists(script));
  const std::string relative = script.substr(installation.Temp().size() + 1);
  ASSERT_EQ(std::string::npos, relative.find('%'));
  EXPECT_NE(std::string::npos, relative.find('\\')) << relative;
  EXPECT_EQ(Quoted(interpreter) + " /c \"\"" + relative + "\"\"", line);
}

// The script runs with the uninstall's administrator rights, so its
// interpreter is never the one the job's environment names (any process of
// the user can set COMSPEC there): a stand-in named by it is never started,
// and the machine's interpreter runs the script.
TEST(ScriptPlace, TheUsersComspecNeverChoosesTheInterpreter) {
  Installation installation("script-user-comspec", true);
  FillInstallation(installation);
  ScratchFolder planted("script-user-comspec-planted");
  const std::string impostor = planted / "cmd.exe";
  ASSERT_TRUE(CopyFileA(IdleInterpreter().c_str(), impostor.c_str(), FALSE));
  const ScopedEnvironment comspec("COMSPEC", impostor.c_str());

  const QuietRun run = RunQuietly(Quoted(installation.Program()) + " /quiet",
                                  installation.Folder(), installation.Temp());
  EXPECT_EQ(exit_code::kDone, run.exitCode);
  EXPECT_FALSE(Exists(installation.Folder())) << "the script never ran";
  EXPECT_FALSE(Exists(impostor + ".ran")) << "the user's COMSPEC was started";
}

TEST(ScriptPlace, WhatIsPlantedUnderTheOldNameIsNeverFollowedOrTouched) {
  ScratchFolder victims("script-place-victims");
  const std::string victim = victims / "data.ini";
  struct Plant {
    const char* name;
    // Plants something at `at`; false when the system cannot.
    bool (*make)(const std::string& at, const std::string& victim);
  };
  const Plant plants[] = {
      {"a hard link to another file",
       [](const std::string& at, const std::string& target) {
         return CreateHardLinkA(at.c_str(), target.c_str(), nullptr) != FALSE;
       }},
      {"a folder",
       [](const std::string& at, const std::string&) {
         return CreateDirectoryA(at.c_str(), nullptr) != FALSE;
       }},
      {"a read-only file of the user's",
       [](const std::string& at, const std::string&) {
         WriteFileBytes(at, "mine");
         return SetFileAttributesA(at.c_str(), FILE_ATTRIBUTE_READONLY) != FALSE;
       }},
  };
  for (const Plant& plant : plants) {
    SCOPED_TRACE(plant.name);
    WriteFileBytes(victim, "victim");
    Installation installation("script-place-old-name", true);
    FillInstallation(installation);
    const std::string planted = installation.Temp() + "\\" + kOldScriptName;
    ASSERT_TRUE(plant.make(planted, victim));
    const std::string before = ReadFileBytes(victim);

    EXPECT_EQ(exit_code::kDone, installation.Run(" /quiet"));
    ASSERT_TRUE(installation.WaitForScript()) << "the script never ended";
    EXPECT_FALSE(Exists(installation.Folder())) << "the script did not run";
    EXPECT_EQ(before, ReadFileBytes(victim));
    EXPECT_TRUE(Exists(victim));
    EXPECT_TRUE(Exists(planted)) << "what was planted went";
    SetFileAttributesA(planted.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(planted.c_str());
    RemoveDirectoryA(planted.c_str());
  }
}

// A host symbolic link (Wine cannot make one itself) under the old name in
// T:\tests\links\temp, aimed at T:\tests\links\outside\victim.ini.
TEST(ScriptPlace, ASymbolicLinkUnderTheOldNameIsNeverFollowed) {
  const std::string root = TestFolder() + "links";
  const std::string temp = root + "\\temp";
  const std::string victim = root + "\\outside\\victim.ini";
  ASSERT_TRUE(GetFileAttributesA((temp + "\\" + kOldScriptName).c_str()) !=
              INVALID_FILE_ATTRIBUTES)
      << "run scripts/make-link-fixture first";
  const std::string before = ReadFileBytes(victim);
  ASSERT_EQ("victim", before);

  Installation installation("script-place-symlink", true);
  FillInstallation(installation);
  ScopedEnvironment tmp("TMP", temp.c_str());
  ScopedEnvironment tempVariable("TEMP", temp.c_str());
  EXPECT_EQ(exit_code::kDone, installation.Run(" /quiet"));
  EXPECT_TRUE(WaitUntilGone(installation.Folder(), 60000)) << "the script did not run";
  EXPECT_EQ(before, ReadFileBytes(victim));
  EXPECT_TRUE(GetFileAttributesA((temp + "\\" + kOldScriptName).c_str()) !=
              INVALID_FILE_ATTRIBUTES);
}

// The access list the program makes the script's folder with (Wine stores
// none of it for a folder, so it is read from what the program builds):
// nothing inherited, and only the token's owner, the system and the
// administrators may change what is inside; the user (where the owner is
// another) may read.
TEST(ScriptPlace, TheFoldersAccessListLetsOnlyTheJobsOwnerChangeIt) {
  PrivateFolderSecurity security;
  ASSERT_TRUE(security.Build());
  const PSECURITY_DESCRIPTOR descriptor = security.Attributes()->lpSecurityDescriptor;
  ASSERT_NE(nullptr, descriptor);
  EXPECT_FALSE(security.Attributes()->bInheritHandle);
  BOOL present = FALSE;
  BOOL defaulted = TRUE;
  PACL dacl = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted));
  ASSERT_TRUE(present);
  ASSERT_NE(nullptr, dacl) << "no access list: everyone may do anything";
  EXPECT_FALSE(defaulted);
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  ASSERT_TRUE(GetSecurityDescriptorControl(descriptor, &control, &revision));
  EXPECT_TRUE(control & SE_DACL_PROTECTED) << "the temporary folder's entries are inherited";

  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  unsigned char ownerBytes[128];
  unsigned char userBytes[128];
  DWORD got = 0;
  ASSERT_TRUE(GetTokenInformation(token, TokenOwner, ownerBytes, sizeof(ownerBytes), &got));
  ASSERT_TRUE(GetTokenInformation(token, TokenUser, userBytes, sizeof(userBytes), &got));
  CloseHandle(token);
  const PSID owner = reinterpret_cast<TOKEN_OWNER*>(ownerBytes)->Owner;
  const PSID user = reinterpret_cast<TOKEN_USER*>(userBytes)->User.Sid;
  unsigned char systemBytes[SECURITY_MAX_SID_SIZE];
  unsigned char administratorsBytes[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof(systemBytes);
  ASSERT_TRUE(CreateWellKnownSid(WinLocalSystemSid, nullptr, systemBytes, &size));
  size = sizeof(administratorsBytes);
  ASSERT_TRUE(CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administratorsBytes, &size));

  const DWORD kChanges = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA |
                         FILE_WRITE_ATTRIBUTES | FILE_DELETE_CHILD | DELETE | WRITE_DAC |
                         WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;
  bool ownerFull = false;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    ASSERT_TRUE(GetAce(dacl, i, &ace));
    const ACE_HEADER* header = static_cast<ACE_HEADER*>(ace);
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
    const ACCESS_ALLOWED_ACE* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    const PSID sid = const_cast<DWORD*>(&allowed->SidStart);
    const bool trusted = EqualSid(sid, owner) || EqualSid(sid, systemBytes) ||
                         EqualSid(sid, administratorsBytes);
    if (EqualSid(sid, owner) && (allowed->Mask & FILE_ALL_ACCESS) == FILE_ALL_ACCESS)
      ownerFull = true;
    char* text = nullptr;
    ConvertSidToStringSidA(sid, &text);
    const std::string name = text ? text : "?";
    LocalFree(text);
    if (!trusted) {
      EXPECT_EQ(0u, allowed->Mask & kChanges) << "entry " << i << " lets " << name << " change it";
      EXPECT_TRUE(EqualSid(sid, user)) << "entry " << i << " names " << name;
    }
    EXPECT_EQ(OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE,
              header->AceFlags & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE))
        << "entry " << i << " does not reach the script";
  }
  EXPECT_TRUE(ownerFull);
}

TEST(ScriptPlace, EachRunTakesANewPrivateFolderUnderAFreshName) {
  std::vector<std::string> names;
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    // The interpreter runs nothing: the script and its folder stay to be read.
    Installation installation("script-place-fresh", false);
    installation.WriteList("");
    EXPECT_EQ(exit_code::kDone, installation.Run(" /quiet"));
    const std::vector<std::string> folders = ScriptFolders(installation.Temp());
    ASSERT_EQ(1u, folders.size());
    const std::string name = folders[0].substr(folders[0].rfind('\\') + 1);
    ASSERT_EQ(std::string("KvxUninstall-").size() + 16, name.size()) << name;
    EXPECT_EQ(std::string::npos, name.find_first_not_of("0123456789abcdef", 13)) << name;
    names.push_back(name);
    EXPECT_TRUE(Exists(folders[0] + "\\" + kOldScriptName));
    EXPECT_FALSE(Exists(installation.Temp() + "\\" + kOldScriptName));
  }
  EXPECT_NE(names[0], names[1]);
}

// Another process of the user watches the temporary folder while the job
// and its script run, and tries to write a line into the script that would
// leave a mark. (Renaming the script, or its folder, for one of its own is
// refused by Windows alone: the folder's access list, a folder with an open
// file in it, and a folder handle not shared for deletion, none of which
// Wine enforces.)
class Racer {
 public:
  explicit Racer(const std::string& temp, const std::string& mark) : temp_(temp), mark_(mark) {
    thread_ = CreateThread(nullptr, 0, Run, this, 0, nullptr);
  }
  ~Racer() { Stop(); }
  Racer(const Racer&) = delete;
  Racer& operator=(const Racer&) = delete;
  void Stop() {
    if (thread_ == nullptr) return;
    stop_ = true;
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    thread_ = nullptr;
  }
  int scriptsSeen = 0;
  int written = 0;

 private:
  static DWORD WINAPI Run(LPVOID self) {
    static_cast<Racer*>(self)->Loop();
    return 0;
  }
  void Loop() {
    const std::string line = "\r\necho planted> \"" + mark_ + "\"\r\n";
    while (!stop_) {
      for (const std::string& folder : ScriptFolders(temp_)) {
        const std::string script = folder + "\\" + kOldScriptName;
        if (!Exists(script)) continue;
        ++scriptsSeen;
        HANDLE file = CreateFileA(script.c_str(), GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
          ++written;
          DWORD done = 0;
          SetFilePointer(file, 0, nullptr, FILE_END);
          WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &done, nullptr);
          CloseHandle(file);
        }
      }
      Sleep(1);
    }
  }

  std::string temp_;
  std::string mark_;
  std::atomic<bool> stop_{false};
  HANDLE thread_ = nullptr;
};

TEST(ScriptPlace, AProcessThatRacesTheScriptCannotWriteIt) {
  ScratchFolder marks("script-place-marks");
  const std::string mark = marks / "planted.txt";
  Installation installation("script-place-race", true);
  FillInstallation(installation);
  Racer racer(installation.Temp(), mark);
  // Under Wine, which enforces no access list, the racer may open the new
  // script in the moment between its writing and its reopening; the job
  // then finds it changed or shared for writing and starts no script (exit
  // 2, the program stays under its name). Otherwise the script runs as
  // written, and nobody can write it while it may run.
  const int exitCode = installation.Run(" /quiet");
  ASSERT_TRUE(exitCode == exit_code::kDone || exitCode == exit_code::kLeftBehind) << exitCode;
  if (exitCode == exit_code::kDone) {
    // The script's first line alone takes two seconds: the racer has time.
    ASSERT_TRUE(WaitUntilGone(installation.Folder(), 60000)) << "the script did not run";
    ASSERT_TRUE(WaitUntilGone(FindScript(installation.Temp()), 60000));
    racer.Stop();
    EXPECT_GT(racer.scriptsSeen, 0) << "the racer never saw the script";
    EXPECT_EQ(0, racer.written);
  } else {
    racer.Stop();
    EXPECT_TRUE(Exists(installation.Program()));
    EXPECT_FALSE(Exists(FindScript(installation.Temp())));
  }
  EXPECT_FALSE(Exists(mark)) << "a planted line ran";
}

// The folder's name comes from a source the test chooses: each name the
// program may take is planted first (a file, a folder, a hard link), and
// the program takes the next free one without touching what is there.
unsigned char g_nextFixedByte = 0;
bool FixedBytes(unsigned char* bytes, unsigned long count) {
  for (unsigned long i = 0; i < count; ++i) bytes[i] = g_nextFixedByte;
  ++g_nextFixedByte;
  return true;
}

TEST(ScriptPlace, NamesTakenByPlantedObjectsAreGivenUpForAFreeOne) {
  ScratchFolder temp("script-place-taken");
  ScratchFolder victims("script-place-taken-victims");
  const std::string victim = victims / "data.ini";
  WriteFileBytes(victim, "victim");
  const std::string comspecValue = IdleInterpreter();
  ScopedInterpreter interpreter(comspecValue.c_str());
  ScopedEnvironment tmp("TMP", temp.Path().c_str());
  ScopedEnvironment tempVariable("TEMP", temp.Path().c_str());
  auto name = [&](int n) {
    char hex[3];
    wsprintfA(hex, "%02x", n);
    std::string text = temp.Path() + "\\KvxUninstall-";
    for (int i = 0; i < 8; ++i) text += hex;
    return text;
  };
  // The first three names the fixed source gives are taken.
  WriteFileBytes(name(0), "a file of the user's");
  ASSERT_TRUE(CreateDirectoryA(name(1).c_str(), nullptr));
  WriteFileBytes(name(1) + "\\" + kOldScriptName, "a script of the user's");
  ASSERT_TRUE(CreateHardLinkA(name(2).c_str(), victim.c_str(), nullptr));

  char current[MAX_PATH];
  GetCurrentDirectoryA(sizeof(current), current);
  g_nextFixedByte = 0;
  SetScriptRandomSource(FixedBytes);
  ScratchFolder install("script-place-taken-install");
  const std::string program = install / "uninstall.exe";
  WriteFileBytes(program, "stand-in");
  const bool started = WriteSelfRemovalScript(program.c_str(), install.Path().c_str(),
                                              ScriptWarning::kNone);
  SetScriptRandomSource(nullptr);
  SetCurrentDirectoryA(current);
  ASSERT_TRUE(started);

  EXPECT_EQ("a file of the user's", ReadFileBytes(name(0)));
  EXPECT_EQ("a script of the user's", ReadFileBytes(name(1) + "\\" + kOldScriptName));
  EXPECT_EQ("victim", ReadFileBytes(victim));
  EXPECT_EQ("victim", ReadFileBytes(name(2)));
  ASSERT_TRUE(Exists(name(3) + "\\" + kOldScriptName)) << "the next free name was not taken";
  const std::string script = ReadFileBytes(name(3) + "\\" + kOldScriptName);
  EXPECT_NE(std::string::npos, script.find(name(3) + "\\" + kOldScriptName + "\""));
  // The stand-in interpreter has ended: the script and its folder can go.
  DeleteFileA((name(3) + "\\" + kOldScriptName).c_str());
  RemoveDirectoryA(name(3).c_str());
}

}  // namespace
