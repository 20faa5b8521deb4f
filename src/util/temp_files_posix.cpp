#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "util/posix_support.h"
#include "util/temp_files_platform.h"
#include "util/folders.h"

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
  RemoveDeadRunsLeftovers(directory, prefix);
}
