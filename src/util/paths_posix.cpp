/*
 * Answers the path helpers' system questions with POSIX calls, and reads the executable's path
 * from Linux's /proc.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>

#include "util/paths.h"
#include "util/paths_platform.h"

bool ReadCurrentDirectory(char* buffer, std::size_t size) {
  return size > 0 && getcwd(buffer, size) != nullptr;
}

int QueryPathKind(const char* path) {
  struct stat info;
  // stat follows links: one to a folder counts as a folder, a dangling one as missing.
  if (stat(path, &info) != 0) return kPathMissing;
  return S_ISDIR(info.st_mode) ? kPathDirectory : kPathOther;
}

bool ReadExecutablePath(char* buffer, std::size_t size) {
  if (size == 0) return false;
  ssize_t length = readlink("/proc/self/exe", buffer, size - 1);
  // readlink cuts silently and adds no NUL, so a result that fills the space may be incomplete and
  // is refused.
  if (length <= 0 || static_cast<std::size_t>(length) >= size - 1) return false;
  buffer[length] = '\0';
  return true;
}

int ComparePathsAsTheFileSystemDoes(const char* a, const char* b) { return std::strcmp(a, b); }
