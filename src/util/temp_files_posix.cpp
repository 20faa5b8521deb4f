#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <set>
#include <vector>

#include "util/folders.h"
#include "util/posix_support.h"
#include "util/run_lock.h"
#include "util/temp_files_platform.h"

bool ReadEnvironmentVariable(const char* name, std::string* value) {
  const char* found = std::getenv(name);
  if (!found) return false;
  *value = found;
  return true;
}

long long CurrentTimeSeconds() { return static_cast<long long>(std::time(nullptr)); }

int CurrentProcessId() { return static_cast<int>(getpid()); }

// Without a usable temporary folder, the system's own rather than "/", which an ordinary user cannot
// write.
const char* CurrentDriveRoot() { return "/tmp"; }

bool TempNameTaken(const char* path) {
  // lstat: a dangling symbolic link is a name in use too, and is never written through.
  struct stat info;
  if (lstat(path, &info) == 0) return true;
  return errno == EACCES;
}

// A '\' is an ordinary byte of a file name here.
bool EndsWithDirectorySeparator(const std::string& directory) {
  return !directory.empty() && directory.back() == '/';
}

bool DeleteTempFile(const char* path) { return unlink(path) == 0; }

namespace {

RunLock g_namesLock;

std::string Joined(const std::string& directory, const std::string& name) {
  return directory + (EndsWithDirectorySeparator(directory) ? "" : "/") + name;
}

// The process number of a name "<prefix><number><tail...>", 0 for other names.
long NumberAfter(const std::string& name, const std::string& prefix, const char* tail) {
  if (name.compare(0, prefix.size(), prefix) != 0) return 0;
  char* end = nullptr;
  const long pid = std::strtol(name.c_str() + prefix.size(), &end, 10);
  const std::string rest = end;
  return pid > 0 && rest.compare(0, std::strlen(tail), tail) == 0 ? pid : 0;
}

bool IsOwnFile(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid();
}

}  // namespace

void DeleteDeadRunsTempFiles(const std::string& directory, const std::string& prefix) {
  std::map<long, std::vector<std::string>> files;  // by process number
  std::set<long> locks;
  if (DirHandle dir{opendir(directory.c_str())}) {
    while (dirent* entry = readdir(dir.get())) {
      const std::string name = entry->d_name;
      if (const long pid = NumberAfter(name, prefix, "-")) files[pid].push_back(name);
      if (const long pid = NumberAfter(name, prefix, ".lock");
          pid && name == prefix + std::to_string(pid) + ".lock")
        locks.insert(pid);
    }
  }
  for (long pid : locks) files[pid];  // a lock file alone goes too once its run ended
  for (const auto& [pid, names] : files) {
    RunLock proof;
    const bool locked = locks.count(pid) != 0;
    if (locked ? !proof.TakeFromDeadRun(Joined(directory, prefix + std::to_string(pid) + ".lock"))
               : kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
      continue;
    for (const std::string& name : names) {
      if (IsOwnFile(Joined(directory, name))) unlink(Joined(directory, name).c_str());
    }
    proof.RemoveFile();
  }
}

void HoldRunTempNamesLock(const std::string& directory, const std::string& prefix, int processId) {
  std::string error;
  // Without the lock the run works as before; only its files are not protected from a sweep
  // that cannot tell it alive.
  g_namesLock.Hold(Joined(directory, prefix + std::to_string(processId) + ".lock"), true, &error);
}

void ReleaseRunTempNamesLock() {
  if (g_namesLock.HeldAlone()) g_namesLock.RemoveFile();
  g_namesLock = RunLock();
}
