#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "system/publish_file.h"
#include "util/channel_io_posix.h"
#include "util/folders.h"
#include "util/path_text.h"
#include "util/posix_support.h"
#include "util/run_lock.h"
#include "util/system_error.h"

namespace {

std::mutex g_inProgressLock;
std::string g_inProgress;

void SetInProgress(const std::string& path) {
  std::lock_guard<std::mutex> hold(g_inProgressLock);
  g_inProgress = path;
}

// Copies every byte; false with errno set on the first failure, the close and the sync included.
bool CopyChecked(const std::string& from, const std::string& to) {
  ScopedFd in(open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.Get() < 0) return false;
  // Made afresh by the caller (whatever lay at the name removed first) or here; never written through a
  // link.
  ScopedFd out(open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (out.Get() < 0) return false;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = read(in.Get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    if (!WriteWhole(out.Get(), buffer, static_cast<std::size_t>(got))) return false;
  }
  if (fsync(out.Get()) != 0) return false;
  return close(out.Release()) == 0;
}

}  // namespace

bool PublishFile(const std::string& from, const std::string& to, std::string* error) {
  if (std::rename(from.c_str(), to.c_str()) == 0) return true;
  int failure = errno;
  if (failure == EXDEV) {
    const std::string scratch = ScratchNameBeside(to, static_cast<unsigned long>(getpid()));
    // What helpers killed while they copied left beside it goes; this copy holds its own lock.
    RemoveDeadScratchFilesBeside(FolderPart(to));
    RunLock claim;
    std::string claimError;
    SetInProgress(scratch);
    // Whatever lies at the name (a link or a hard link planted there) is removed, which leaves its target
    // alone, and the name is taken afresh.
    unlink(scratch.c_str());
    // Made here with an output's mode (the claim would make it private), then claimed.
    const int made = open(scratch.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (made >= 0) close(made);
    const bool copied = claim.Hold(scratch, false, &claimError) && CopyChecked(from, scratch);
    failure = errno;
    if (copied && std::rename(scratch.c_str(), to.c_str()) == 0) {
      SetInProgress(std::string());
      std::remove(from.c_str());
      return true;
    }
    if (copied) failure = errno;
    std::remove(scratch.c_str());
    SetInProgress(std::string());
  }
  std::remove(from.c_str());
  *error = ErrnoText(failure);
  return false;
}

bool CopyToNewFile(const std::string& from, const std::string& to, std::string* error) {
  // A link or file planted at the name is removed (which leaves a link's target alone) and the name
  // taken afresh.
  unlink(to.c_str());
  if (CopyChecked(from, to)) return true;
  *error = ErrnoText(errno);
  unlink(to.c_str());
  return false;
}

void RemovePublishInProgress() {
  std::lock_guard<std::mutex> hold(g_inProgressLock);
  if (!g_inProgress.empty()) unlink(g_inProgress.c_str());
}
