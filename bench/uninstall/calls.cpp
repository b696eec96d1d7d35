// Times each system call of the uninstall job's per-file path, one by one,
// under the same conditions: the ways a file entry can be checked for links
// and deleted, side by side with the minimal program's three calls.
// Benchmark use only (scripts/bench-uninstall --calls).
//
//   calls.exe FOLDER [FILES [FOLDERS [ROUNDS]]]
//
// FOLDER (made if missing, emptied of what this program made) receives
// FOLDERS folders three levels deep (aNN\bNN\cNN) and FILES files spread
// over them: file i lies in folder i mod FOLDERS, and the files are visited
// in that order, so consecutive files never share a folder. Every round
// lays the files out afresh for each way (not timed) and then runs the ways
// one after the other, in a new order each round. Each call is timed on its
// own with QueryPerformanceCounter. Prints, per way and call, the mean time
// of one call in microseconds, and per way the mean time of one file.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

typedef DWORD(WINAPI* FinalPathFunction)(HANDLE, LPSTR, DWORD, DWORD);
typedef BOOL(WINAPI* SetInformationFunction)(HANDLE, int, LPVOID, DWORD);

const int kFileBasicInfo = 0;
const int kFileDispositionInfo = 4;
const DWORD kVolumeNameDos = 0x0;
const DWORD kVolumeNameGuid = 0x1;
const DWORD kVolumeNameNt = 0x2;
const DWORD kVolumeNameNone = 0x4;
struct FileBasicInfo {
  LARGE_INTEGER creationTime, lastAccessTime, lastWriteTime, changeTime;
  DWORD fileAttributes;
};
struct FileDispositionInfo {
  BOOLEAN deleteFile;
};

FinalPathFunction g_finalPath;
SetInformationFunction g_setInformation;
double g_tickMicroseconds;

// Total ticks and count per (way, call), in the order first seen.
struct Tally {
  long long ticks = 0;
  long long calls = 0;
};
std::vector<std::string> g_order;
std::map<std::string, Tally> g_tallies;
std::map<std::string, Tally> g_ways;  // ticks of all calls per file, per way

long long Now() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}

// Runs `call` and adds its time to the tally of WAY: CALL.
template <typename Call>
auto Timed(const std::string& way, const char* call, Call&& body) -> decltype(body()) {
  const long long t0 = Now();
  auto result = body();
  const long long t1 = Now();
  const std::string key = way + "\t" + call;
  if (g_tallies.find(key) == g_tallies.end()) g_order.push_back(key);
  g_tallies[key].ticks += t1 - t0;
  g_tallies[key].calls += 1;
  g_ways[way].ticks += t1 - t0;
  return result;
}

struct Layout {
  std::string root;
  std::vector<std::string> folders;  // each with its two parents before it
  std::vector<std::string> leaves;   // the folders that hold files
  std::vector<std::string> files;    // in visiting order
};

Layout MakeLayout(const std::string& root, int fileCount, int folderCount) {
  Layout layout;
  layout.root = root;
  char part[32];
  for (int i = 0; i < folderCount; ++i) {
    const int a = i / 100, b = (i / 10) % 10, c = i % 10;
    std::snprintf(part, sizeof(part), "\\a%02d", a);
    const std::string first = root + part;
    std::snprintf(part, sizeof(part), "\\b%02d", b);
    const std::string second = first + part;
    std::snprintf(part, sizeof(part), "\\c%02d", c);
    const std::string third = second + part;
    if (b == 0 && c == 0) layout.folders.push_back(first);
    if (c == 0) layout.folders.push_back(second);
    layout.folders.push_back(third);
    layout.leaves.push_back(third);
  }
  for (int i = 0; i < fileCount; ++i) {
    std::snprintf(part, sizeof(part), "\\file%06d.dat", i);
    layout.files.push_back(layout.leaves[i % folderCount] + part);
  }
  return layout;
}

bool LayOut(const Layout& layout) {
  for (const std::string& folder : layout.folders) CreateDirectoryA(folder.c_str(), nullptr);
  for (const std::string& name : layout.files) {
    HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    WriteFile(file, "kvx\r\n", 5, &written, nullptr);
    CloseHandle(file);
  }
  return true;
}

// Whatever is left of the files (a way that failed to delete some).
int Leftovers(const Layout& layout) {
  int left = 0;
  for (const std::string& name : layout.files) {
    if (GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES) {
      ++left;
      SetFileAttributesA(name.c_str(), 0);
      DeleteFileA(name.c_str());
    }
  }
  return left;
}

// The folder part of a file name, and its components below the root.
std::string FolderOf(const std::string& name) { return name.substr(0, name.rfind('\\')); }

void WalkFolders(const std::string& way, const Layout& layout, const std::string& folder) {
  for (size_t at = layout.root.size() + 1; at <= folder.size(); ++at) {
    if (at < folder.size() && folder[at] != '\\') continue;
    const std::string component = folder.substr(0, at);
    Timed(way, "GetFileAttributesA (folder on the way)",
          [&] { return GetFileAttributesA(component.c_str()); });
  }
}

void Delete(const std::string& way, HANDLE file) {
  FileDispositionInfo disposition = {TRUE};
  Timed(way, "SetFileInformationByHandle (delete)", [&] {
    return g_setInformation(file, kFileDispositionInfo, &disposition, sizeof(disposition));
  });
}

HANDLE OpenForDeletion(const std::string& way, const std::string& name) {
  return Timed(way, "CreateFileA (DELETE, the link itself)", [&] {
    return CreateFileA(name.c_str(), DELETE | FILE_WRITE_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  });
}

void Close(const std::string& way, HANDLE file) {
  Timed(way, "CloseHandle", [&] { return CloseHandle(file); });
}

// The minimal program: one attribute read, one reset, one delete by name.
void Minimal(const Layout& layout) {
  const std::string way = "minimal program";
  for (const std::string& name : layout.files) {
    Timed(way, "GetFileAttributesA", [&] { return GetFileAttributesA(name.c_str()); });
    Timed(way, "SetFileAttributesA", [&] { return SetFileAttributesA(name.c_str(), 0); });
    Timed(way, "DeleteFileA", [&] { return DeleteFileA(name.c_str()); });
  }
}

// The job before this change, on a list where no two neighbours share a
// folder: every entry's folder is new, so its folders are walked and the
// folder resolved, before the file is resolved through its handle.
void FolderPerEntry(const Layout& layout) {
  const std::string way = "folder checked per entry";
  char resolved[MAX_PATH + 16];
  for (const std::string& name : layout.files) {
    const std::string folder = FolderOf(name);
    WalkFolders(way, layout, folder);
    HANDLE handle = Timed(way, "CreateFileA (folder, no access)", [&] {
      return CreateFileA(folder.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    });
    Timed(way, "GetFinalPathNameByHandleA (folder, DOS)",
          [&] { return g_finalPath(handle, resolved, sizeof(resolved), kVolumeNameDos); });
    Close(way, handle);
    Timed(way, "GetFileAttributesA", [&] { return GetFileAttributesA(name.c_str()); });
    HANDLE file = OpenForDeletion(way, name);
    Timed(way, "GetFinalPathNameByHandleA (DOS)",
          [&] { return g_finalPath(file, resolved, sizeof(resolved), kVolumeNameDos); });
    Delete(way, file);
    Close(way, file);
  }
}

// One handle per file: its final path (with the DOS volume name) compared
// with the entry's own name under the resolved installation folder.
void OneHandle(const Layout& layout, const char* way, DWORD volumeName) {
  char resolved[MAX_PATH + 16];
  const char* call = volumeName == kVolumeNameDos ? "GetFinalPathNameByHandleA (DOS)"
                     : volumeName == kVolumeNameNt ? "GetFinalPathNameByHandleA (NT)"
                                                   : "GetFinalPathNameByHandleA (none)";
  for (const std::string& name : layout.files) {
    Timed(way, "GetFileAttributesA", [&] { return GetFileAttributesA(name.c_str()); });
    HANDLE file = OpenForDeletion(way, name);
    Timed(way, call, [&] { return g_finalPath(file, resolved, sizeof(resolved), volumeName); });
    if (volumeName != kVolumeNameDos) {
      // Without the DOS name the volume is told by its serial number.
      BY_HANDLE_FILE_INFORMATION info;
      Timed(way, "GetFileInformationByHandle (volume serial)",
            [&] { return GetFileInformationByHandle(file, &info); });
    }
    Timed(way, "compare (bytes)", [&] { return std::strcmp(resolved + 4, name.c_str()); });
    Delete(way, file);
    Close(way, file);
  }
}

// Every other query one might make on the open handle, each timed alone.
void Alternatives(const Layout& layout) {
  const std::string way = "other queries on the handle";
  char resolved[MAX_PATH + 16];
  for (const std::string& name : layout.files) {
    HANDLE file = OpenForDeletion(way, name);
    Timed(way, "GetFinalPathNameByHandleA (DOS)",
          [&] { return g_finalPath(file, resolved, sizeof(resolved), kVolumeNameDos); });
    Timed(way, "compare (CompareStringA, no case)", [&] {
      return CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE | SORT_STRINGSORT, resolved + 4,
                            -1, name.c_str(), -1);
    });
    Timed(way, "GetFinalPathNameByHandleA (NT)",
          [&] { return g_finalPath(file, resolved, sizeof(resolved), kVolumeNameNt); });
    Timed(way, "GetFinalPathNameByHandleA (none)",
          [&] { return g_finalPath(file, resolved, sizeof(resolved), kVolumeNameNone); });
    Timed(way, "GetFinalPathNameByHandleA (GUID)",
          [&] { return g_finalPath(file, resolved, sizeof(resolved), kVolumeNameGuid); });
    BY_HANDLE_FILE_INFORMATION info;
    Timed(way, "GetFileInformationByHandle (volume serial)",
          [&] { return GetFileInformationByHandle(file, &info); });
    FileBasicInfo basic;
    ZeroMemory(&basic, sizeof(basic));
    basic.fileAttributes = FILE_ATTRIBUTE_NORMAL;
    Timed(way, "SetFileInformationByHandle (clear read-only)",
          [&] { return g_setInformation(file, kFileBasicInfo, &basic, sizeof(basic)); });
    Delete(way, file);
    Close(way, file);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: calls.exe FOLDER [FILES [FOLDERS [ROUNDS]]]\n");
    return 2;
  }
  const std::string root = argv[1];
  const int files = argc > 2 ? std::atoi(argv[2]) : 2000;
  const int folders = argc > 3 ? std::atoi(argv[3]) : 200;
  const int rounds = argc > 4 ? std::atoi(argv[4]) : 5;
  if (files < 1 || folders < 1 || folders > 10000 || rounds < 1) {
    std::fprintf(stderr, "calls.exe: FILES, ROUNDS at least 1, FOLDERS 1 to 10000\n");
    return 2;
  }
  HMODULE kernel = GetModuleHandleA("kernel32");
  g_finalPath = reinterpret_cast<FinalPathFunction>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "GetFinalPathNameByHandleA")));
  g_setInformation = reinterpret_cast<SetInformationFunction>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "SetFileInformationByHandle")));
  if (!g_finalPath || !g_setInformation) {
    std::fprintf(stderr, "calls.exe: the system lacks GetFinalPathNameByHandleA\n");
    return 2;
  }
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  g_tickMicroseconds = 1e6 / static_cast<double>(frequency.QuadPart);

  CreateDirectoryA(root.c_str(), nullptr);
  const Layout layout = MakeLayout(root, files, folders);
  typedef void (*Way)(const Layout&);
  std::vector<Way> ways = {
      Minimal,
      FolderPerEntry,
      [](const Layout& l) { OneHandle(l, "one handle, DOS name", kVolumeNameDos); },
      [](const Layout& l) { OneHandle(l, "one handle, NT name + serial", kVolumeNameNt); },
      [](const Layout& l) { OneHandle(l, "one handle, no volume + serial", kVolumeNameNone); },
      Alternatives,
  };
  int left = 0;
  for (int round = 0; round < rounds; ++round) {
    // A new order each round, so that no way always follows the same one.
    std::rotate(ways.begin(), ways.begin() + round % ways.size(), ways.end());
    for (Way way : ways) {
      if (!LayOut(layout)) {
        std::fprintf(stderr, "calls.exe: cannot lay out the files in %s\n", root.c_str());
        return 1;
      }
      way(layout);
      left += Leftovers(layout);
    }
    std::fprintf(stderr, "  round %d of %d done\n", round + 1, rounds);
  }
  for (auto it = layout.folders.rbegin(); it != layout.folders.rend(); ++it)
    RemoveDirectoryA(it->c_str());

  const double perWay = static_cast<double>(files) * rounds;
  std::printf("%d files in %d folders, file i in folder i mod %d; %d rounds\n", files, folders,
              folders, rounds);
  std::printf("| way | call | calls per file | mean us per call |\n| --- | --- | ---: | ---: |\n");
  for (const std::string& key : g_order) {
    const Tally& tally = g_tallies[key];
    const size_t tab = key.find('\t');
    std::printf("| %s | %s | %.1f | %.1f |\n", key.substr(0, tab).c_str(),
                key.substr(tab + 1).c_str(), tally.calls / perWay,
                tally.ticks * g_tickMicroseconds / tally.calls);
  }
  std::printf("\n| way | us per file, all calls |\n| --- | ---: |\n");
  for (const auto& way : g_ways) {
    std::printf("| %s | %.1f |\n", way.first.c_str(), way.second.ticks * g_tickMicroseconds / perWay);
  }
  if (left) std::printf("\n%d files were left by the ways (deleted afterwards)\n", left);
  return 0;
}
