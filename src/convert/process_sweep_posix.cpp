// The sweep over /proc: a process's name is the base name of its executable, read from the
// /proc/<pid>/exe link. Processes that cannot be looked at (another user's) keep the name "unknown".
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "convert/process_sweep.h"
#include "util/debug_print.h"
#include "util/path_text.h"
#include "util/paths.h"
#include "util/posix_support.h"

namespace {

constexpr std::size_t kMaxProcessIds = 1024;
constexpr unsigned kStillActive = 259;  // what a running process reports as its exit code on Windows

// The first kMaxProcessIds process IDs in the order /proc lists them; empty when /proc cannot be read.
std::vector<pid_t> ListProcesses() {
  std::vector<pid_t> ids;
  DirHandle proc(opendir("/proc"));
  if (!proc.get()) return ids;
  while (dirent* entry = readdir(proc.get())) {
    char* end = nullptr;
    long pid = std::strtol(entry->d_name, &end, 10);
    if (*end != '\0' || pid <= 0 || !std::isdigit(static_cast<unsigned char>(entry->d_name[0]))) continue;
    ids.push_back(static_cast<pid_t>(pid));
    if (ids.size() == kMaxProcessIds) break;
  }
  return ids;
}

std::string ModuleName(pid_t pid) {
  char target[4096];
  std::string link = "/proc/" + std::to_string(pid) + "/exe";
  ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
  if (length <= 0) return "unknown";
  target[length] = '\0';
  const char* slash = std::strrchr(target, '/');
  std::string name = slash ? slash + 1 : target;
  return name.substr(0, 259);
}

// The exit code as Windows would report it: the still-active code for a running process, the exit
// status for one that has ended but not been reaped. False when the process is gone.
bool ReadExitCode(pid_t pid, unsigned* exitCode) {
  // Read without throwing: the process may end while its file is read.
  const std::string text = ReadWholeFile("/proc/" + std::to_string(pid) + "/stat");
  std::size_t close = text.rfind(')');  // the command name in parentheses may hold anything
  if (close == std::string::npos || close + 2 >= text.size()) return false;
  std::istringstream fields(text.substr(close + 2));
  std::string state;
  fields >> state;
  if (state != "Z" && state != "X") {
    *exitCode = kStillActive;
    return true;
  }
  // Field 52 (the wait status) follows 49 more fields after the state.
  std::string field;
  for (int i = 0; i < 49 && fields >> field; ++i) {
  }
  int status = 0;
  if (!(fields >> status)) return false;
  *exitCode = WIFEXITED(status) ? static_cast<unsigned>(WEXITSTATUS(status)) : 128u + WTERMSIG(status);
  return true;
}

void Terminate(pid_t pid, const char* imageName) {
  if (kill(pid, 0) != 0) return;  // not ours to end
  unsigned exitCode = 0;
  if (!ReadExitCode(pid, &exitCode)) {
    std::printf("Could not get ExitCode.\n");
    std::fflush(stdout);
    return;
  }
  DebugPrint("Exit code for %s: %u\n", imageName, exitCode);
  kill(pid, SIGKILL);
  DebugPrint("Process: %u, was successful terminated.\n", static_cast<unsigned>(pid));
}

}  // namespace

void KillProcessesByName(const char* imageName) {
  if (!imageName || !*imageName) return;
  for (pid_t pid : ListProcesses()) {
    std::string name = ModuleName(pid);
    if (!StartsWithNoCase(name, imageName)) continue;
    DebugPrint("%s (PID to terminate: %u)\n", name.c_str(), static_cast<unsigned>(pid));
    Terminate(pid, imageName);
  }
}
