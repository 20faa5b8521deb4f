// The proof that a run still lives: a lock that it holds on a file for as long as it lives. A process
// ID proves nothing where runs share a folder from two PID namespaces (containers) or two machines
// (NFS): the number may be free here and taken there. A lock (flock) goes with the process however it
// ends, is seen across PID namespaces and, on NFS v4, across machines. A leftover is a dead run's only
// when its lock can be taken; while a sweep holds that lock, no new run can hold it. POSIX only: the
// Windows program sweeps nothing.
#pragma once

#include <string>

class RunLock {
 public:
  RunLock() = default;
  ~RunLock();  // releases the lock (the file stays)
  RunLock(RunLock&& other) noexcept;
  RunLock& operator=(RunLock&& other) noexcept;
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;

  // Creates `path` where it is missing (never through a link, readable by us only) and holds a lock
  // on it: exclusive, or shared with other live runs (runs of one process number in other namespaces
  // share one file). Waits while a sweep holds it, a few seconds at most. False with `error` set.
  bool Hold(const std::string& path, bool shared, std::string* error);
  // Takes the lock of a dead run: true when `path` is a lock file of our user (no link) that no live
  // run holds. The lock is then held until this goes, so that no run takes it meanwhile. False for a
  // missing file, a live run's, a link or another user's file.
  bool TakeFromDeadRun(const std::string& path);
  // Removes the file while the lock is still held (the last run of a shared one, or a sweep).
  void RemoveFile();
  // Whether no other run holds the lock as well: tries to make a shared lock exclusive.
  bool HeldAlone();

  bool held() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }

 private:
  void Release();

  int fd_ = -1;
  std::string path_;
};
