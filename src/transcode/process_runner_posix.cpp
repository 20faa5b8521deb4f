#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "transcode/process_runner.h"

extern char** environ;

namespace {

// Closes a file descriptor once.
class ScopedFd {
 public:
  ScopedFd() = default;
  ~ScopedFd() { Close(); }
  ScopedFd(const ScopedFd&) = delete;
  ScopedFd& operator=(const ScopedFd&) = delete;

  int Get() const { return fd_; }
  void Reset(int fd) {
    Close();
    fd_ = fd;
  }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

class SpawnActions {
 public:
  SpawnActions() { posix_spawn_file_actions_init(&actions_); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  posix_spawn_file_actions_t* Get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

class SpawnAttributes {
 public:
  SpawnAttributes() { posix_spawnattr_init(&attributes_); }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attributes_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  posix_spawnattr_t* Get() { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
};

// Starts the child with /dev/null as its standard input and the pipe's write end as its standard
// output and error. The argument vector goes to the child as it is: no shell ever sees it.
bool SpawnChild(const std::vector<std::string>& arguments, int writeEnd, pid_t& child) {
  SpawnActions actions;
  if (posix_spawn_file_actions_addopen(actions.Get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0) != 0 ||
      posix_spawn_file_actions_adddup2(actions.Get(), writeEnd, STDOUT_FILENO) != 0 ||
      posix_spawn_file_actions_adddup2(actions.Get(), writeEnd, STDERR_FILENO) != 0)
    return false;
  // The child starts with default signal handling and nothing blocked, whatever the caller set.
  SpawnAttributes attributes;
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(attributes.Get(), &none);
  posix_spawnattr_setsigdefault(attributes.Get(), &defaults);
  posix_spawnattr_setflags(attributes.Get(), POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  return posix_spawnp(&child, argv[0], actions.Get(), attributes.Get(), argv.data(), environ) == 0;
}

// Reads one chunk into `output`. False at the pipe's end or on a read error.
bool ReadChunk(int fd, std::string& output) {
  char buffer[kChildReadChunk + 1] = {};
  ssize_t got;
  do {
    got = read(fd, buffer, kChildReadChunk);
  } while (got < 0 && errno == EINTR);
  if (got < 0 && errno != EAGAIN) TraceMessage("read failed.");
  if (got <= 0) return false;
  buffer[got] = '\0';
  AppendChunkText(buffer, static_cast<std::size_t>(got), output);
  return true;
}

bool ChildHasEnded(pid_t child, bool& reaped) {
  int status = 0;
  pid_t result;
  do {
    result = waitpid(child, &status, WNOHANG);
  } while (result < 0 && errno == EINTR);
  reaped = result == child;
  return result != 0;
}

// Collects until the pipe reports its end or, like the Windows runner, until the pipe is empty and the
// child has ended (a grandchild that keeps the pipe open then does not hold the call). Polls in steps
// of 100 ms while nothing arrives.
void CollectOutput(int readEnd, pid_t child, std::string& output) {
  bool reaped = false;
  for (;;) {
    pollfd entry = {readEnd, POLLIN, 0};
    int ready = poll(&entry, 1, 100);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) {
      TraceMessage("poll failed.");
      break;
    }
    if (ready > 0) {
      if (!ReadChunk(readEnd, output)) break;
      continue;
    }
    if (ChildHasEnded(child, reaped)) {
      while (ReadChunk(readEnd, output)) {
      }
      break;
    }
  }
  if (reaped) return;
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

int RunProcessCaptureOutput(const ChildCommand& command, std::string& output) {
  if (command.arguments.empty() || command.arguments[0].empty()) return 0;
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return 0;
  ScopedFd readEnd, writeEnd;
  readEnd.Reset(ends[0]);
  writeEnd.Reset(ends[1]);
  pid_t child = 0;
  if (!SpawnChild(command.arguments, writeEnd.Get(), child)) return 0;
  // Only the child holds the write end from here on, so the pipe ends when the child's copies close.
  writeEnd.Close();
  // After the child has ended, the last reads must not wait for a grandchild's writes.
  fcntl(readEnd.Get(), F_SETFL, fcntl(readEnd.Get(), F_GETFL) | O_NONBLOCK);
  CollectOutput(readEnd.Get(), child, output);
  return 1;
}
