#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "util/run_lock.h"
#include "util/system_error.h"

namespace {

// Whether `fd` is still the file at `path`: a sweep may have removed it between our open and our lock.
bool StillAt(int fd, const std::string& path) {
  struct stat opened, named;
  return fstat(fd, &opened) == 0 && lstat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
         opened.st_ino == named.st_ino;
}

}  // namespace

RunLock::~RunLock() { Release(); }

RunLock::RunLock(RunLock&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) { other.fd_ = -1; }

RunLock& RunLock::operator=(RunLock&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    other.fd_ = -1;
  }
  return *this;
}

void RunLock::Release() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

bool RunLock::Hold(const std::string& path, bool shared, std::string* error) {
  Release();
  // A sweep holds a dead run's lock only while it removes what that run left: a few tries suffice.
  for (int attempt = 0; attempt < 200; ++attempt) {
    // Read and write: an exclusive lock over NFS is a write lock.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      *error = CallFailed("open(\"" + path + "\")");
      return false;
    }
    if (flock(fd, (shared ? LOCK_SH : LOCK_EX) | LOCK_NB) == 0 && StillAt(fd, path)) {
      fd_ = fd;
      path_ = path;
      return true;
    }
    const int why = errno;
    close(fd);
    if (why != EWOULDBLOCK && why != EINTR && why != ENOENT && why != 0) {
      errno = why;
      *error = CallFailed("flock(\"" + path + "\")");
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  *error = "flock(\"" + path + "\") failed: the lock stayed taken";
  return false;
}

bool RunLock::TakeFromDeadRun(const std::string& path) {
  Release();
  const int fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid() ||
      flock(fd, LOCK_EX | LOCK_NB) != 0 || !StillAt(fd, path)) {
    close(fd);
    return false;
  }
  fd_ = fd;
  path_ = path;
  return true;
}

void RunLock::RemoveFile() {
  if (fd_ >= 0 && StillAt(fd_, path_)) unlink(path_.c_str());
}

bool RunLock::HeldAlone() { return fd_ >= 0 && flock(fd_, LOCK_EX | LOCK_NB) == 0; }
