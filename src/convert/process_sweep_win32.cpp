// The sweep over the process-status library, which is loaded by name for each sweep so that a system
// without it makes the sweep a silent no-op.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <utility>

#include "convert/process_sweep.h"
#include "util/debug_print.h"
#include "util/path_text.h"
#include "util/win32_support.h"

namespace {

constexpr DWORD kQueryAccess = 0x410;         // PROCESS_QUERY_INFORMATION | PROCESS_VM_READ
constexpr DWORD kTerminateAccess = 0x1F0FFF;  // all access
constexpr DWORD kMaxProcessIds = 1024;
constexpr DWORD kModuleNameSize = 260;

using EnumProcessesFunction = BOOL(WINAPI*)(DWORD*, DWORD, DWORD*);
using EnumProcessModulesFunction = BOOL(WINAPI*)(HANDLE, HMODULE*, DWORD, DWORD*);
using GetModuleBaseNameAFunction = DWORD(WINAPI*)(HANDLE, HMODULE, LPSTR, DWORD);

// Owns one loaded module and frees it on destruction. Copying is deleted because two owners would
// each call FreeLibrary for the same load.
class Library {
 public:
  explicit Library(const char* name) : module_(LoadLibraryA(name)) {}
  ~Library() {
    if (module_) FreeLibrary(module_);
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  explicit operator bool() const { return module_ != nullptr; }

  // Yields null when the module has no export of that name, so callers test the result before
  // calling through it.
  template <typename Function>
  Function Find(const char* name) const {
    // Through a plain function pointer type: the compiler accepts that cast between function types.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module_, name)));
  }

 private:
  HMODULE module_;
};

// Entry points inside the loaded library; they may be called only while the `Library` they came
// from is alive.
struct Psapi {
  EnumProcessesFunction enumProcesses;
  EnumProcessModulesFunction enumProcessModules;
  GetModuleBaseNameAFunction getModuleBaseName;
};

bool IsNtFamily() {
  OSVERSIONINFOA version = {};
  // GetVersionExA reads this size to tell which structure it was given, and fails if it is not
  // set.
  version.dwOSVersionInfoSize = sizeof version;  // 148
  return GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

// Opens its own handle, since the one in `Examine` lacks the right to terminate. A process that
// refuses this access is skipped without a message.
void Terminate(DWORD pid, const char* imageName) {
  ScopedHandle process(OpenProcess(kTerminateAccess, FALSE, pid));
  if (!process.Get()) return;
  DWORD exitCode = 0;
  if (!GetExitCodeProcess(process.Get(), &exitCode)) {
    std::printf("Could not get ExitCode.\n");
    std::fflush(stdout);
    return;
  }
  DebugPrint("Exit code for %s: %lu\n", imageName, static_cast<unsigned long>(exitCode));
  // A process that is still running reports 259 (STILL_ACTIVE) as its exit code, so that is the
  // code it is ended with.
  TerminateProcess(process.Get(), exitCode);
  DebugPrint("Process: %lu, was successful terminated.\n", static_cast<unsigned long>(pid));
}

// The name stays "unknown" when the process cannot be opened or its modules cannot be listed, and
// is then compared like any other.
void Examine(const Psapi& psapi, DWORD pid, const char* imageName) {
  char moduleName[kModuleNameSize] = "unknown";
  ScopedHandle query(OpenProcess(kQueryAccess, FALSE, pid));
  HMODULE firstModule = nullptr;
  DWORD needed = 0;
  // There is room for one handle only, which is enough: the first module listed is the executable
  // itself.
  if (query.Get() && psapi.enumProcessModules(query.Get(), &firstModule, sizeof firstModule, &needed)) {
    psapi.getModuleBaseName(query.Get(), firstModule, moduleName, kModuleNameSize);
    moduleName[kModuleNameSize - 1] = '\0';
  }
  if (!StartsWithNoCase(moduleName, imageName)) return;
  DebugPrint("%s (PID to terminate: %lu)\n", moduleName, static_cast<unsigned long>(pid));
  Terminate(pid, imageName);
}

}  // namespace

void KillProcessesByName(const char* imageName) {
  if (!imageName || !*imageName || !IsNtFamily()) return;
  Library library("PSAPI.DLL");
  if (!library) return;
  Psapi psapi = {library.Find<EnumProcessesFunction>("EnumProcesses"),
                 library.Find<EnumProcessModulesFunction>("EnumProcessModules"),
                 library.Find<GetModuleBaseNameAFunction>("GetModuleBaseNameA")};
  if (!psapi.enumProcesses || !psapi.enumProcessModules || !psapi.getModuleBaseName) return;
  // Holds 1024 IDs (4096 bytes); processes beyond that are not examined in this sweep.
  DWORD ids[kMaxProcessIds];
  DWORD filled = 0;
  if (!psapi.enumProcesses(ids, sizeof ids, &filled)) return;
  // `filled` counts bytes, not IDs: 480 bytes make 120 IDs.
  for (DWORD i = 0; i < filled / sizeof(DWORD); ++i) Examine(psapi, ids[i], imageName);
}
