#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "util/posix_support.h"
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

void DeleteDeadRunsTempFiles(const std::string& directory, const std::string& prefix) {
  DirHandle dir(opendir(directory.c_str()));
  if (!dir) return;
  while (dirent* entry = readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    char* end = nullptr;
    const long pid = std::strtol(name.c_str() + prefix.size(), &end, 10);
    if (pid <= 0 || *end != '-') continue;
    const std::string path = directory + (EndsWithDirectorySeparator(directory) ? "" : "/") + name;
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid()) continue;
    if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    unlink(path.c_str());
  }
}
