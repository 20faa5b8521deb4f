#include "process/child_process_posix.h"
#include "util/system_error.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>
#include <thread>

extern char** environ;

namespace {

constexpr auto kPollStep = std::chrono::milliseconds(10);
// Descriptors are moved up here before they are put in place, so that none is overwritten by another.
constexpr int kHighDescriptor = 10;

struct LiveChild {
  pid_t pid;
  bool ownGroup;
};

std::mutex g_liveLock;
std::vector<LiveChild> g_live;

void Remember(pid_t pid, bool ownGroup) {
  std::lock_guard<std::mutex> hold(g_liveLock);
  g_live.push_back({pid, ownGroup});
}

void Forget(pid_t pid) {
  std::lock_guard<std::mutex> hold(g_liveLock);
  g_live.erase(
      std::remove_if(g_live.begin(), g_live.end(), [pid](const LiveChild& c) { return c.pid == pid; }),
      g_live.end());
}

void SendTo(pid_t pid, bool ownGroup, int signal) {
  if (pid > 1) kill(ownGroup ? -pid : pid, signal);
}

// Whether the child has ended, without collecting it: an ended child stays a zombie, so its process
// and group number cannot be taken by another process before the group is killed.
bool HasEnded(pid_t pid, int* status) {
  siginfo_t info{};
  int result;
  do {
    result = waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT);
  } while (result != 0 && errno == EINTR);
  if (result != 0) return true;  // already collected elsewhere
  if (info.si_pid != pid) return false;
  if (status) *status = info.si_code == CLD_EXITED ? W_EXITCODE(info.si_status, 0) : info.si_status;
  return true;
}

void CloseDescriptorsFrom(int first) {
#ifdef SYS_close_range
  if (syscall(SYS_close_range, static_cast<unsigned>(first), ~0u, 0u) == 0) return;
#endif
  for (int fd = first; fd < 65536; ++fd) close(fd);
}

// What the child does between fork and exec: only async-signal-safe calls, on data made before fork.
[[noreturn]] void RunChild(const char* program, char* const* argv, char* const* envp, const int (&streams)[3],
                           bool ownGroup, int deathSignal, pid_t parent, int reportFd) {
  auto fail = [&reportFd]() {
    int code = errno;
    ssize_t ignored = write(reportFd, &code, sizeof code);
    (void)ignored;
    _exit(127);
  };
  if (ownGroup && setpgid(0, 0) != 0) fail();
  if (deathSignal != 0) {
    if (prctl(PR_SET_PDEATHSIG, deathSignal) != 0) fail();
    if (getppid() != parent) _exit(127);  // the parent is already gone
  }
  // Every signal at its default, nothing blocked: ignored signals and masks outlive exec.
  struct sigaction defaults = {};
  defaults.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig != SIGKILL && sig != SIGSTOP) sigaction(sig, &defaults, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);

  int moved[3];
  for (int i = 0; i < 3; ++i) {
    int source = streams[i];
    if (source == kChildStreamInherit) source = i;
    if (source == kChildStreamNull) source = open("/dev/null", i == 0 ? O_RDONLY : O_WRONLY);
    if (source < 0) fail();
    moved[i] = fcntl(source, F_DUPFD, kHighDescriptor);
    if (moved[i] < 0) fail();
  }
  for (int i = 0; i < 3; ++i) {
    if (dup2(moved[i], i) < 0) fail();
  }
  // The report pipe closes itself at exec; everything else above the three streams goes now.
  int report = fcntl(reportFd, F_DUPFD_CLOEXEC, 3);
  if (report < 0) fail();
  dup2(report, 3);
  fcntl(3, F_SETFD, FD_CLOEXEC);
  reportFd = 3;
  CloseDescriptorsFrom(4);
  execve(program, argv, envp);
  fail();
  _exit(127);
}

std::vector<char*> Pointers(const std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (const std::string& text : texts) pointers.push_back(const_cast<char*>(text.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

std::vector<std::string> EnvironmentWith(const std::vector<std::string>& settings) {
  auto name = [](const std::string& setting) { return setting.substr(0, setting.find('=') + 1); };
  std::vector<std::string> result;
  for (char** entry = environ; *entry; ++entry) {
    const std::string setting = *entry;
    if (std::none_of(settings.begin(), settings.end(),
                     [&](const std::string& s) { return name(s) == name(setting); }))
      result.push_back(setting);
  }
  result.insert(result.end(), settings.begin(), settings.end());
  return result;
}

std::string FindProgramOnPath(const std::string& name) {
  if (name.empty()) return std::string();
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::stringstream folders(path && *path ? path : "/usr/local/bin:/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
    struct stat info;
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return std::string();
}

ChildProcess::~ChildProcess() {
  if (Running()) Stop();
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept { *this = std::move(other); }

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    if (Running()) Stop();
    pid_ = other.pid_;
    ownGroup_ = other.ownGroup_;
    status_ = other.status_;
    other.pid_ = 0;
  }
  return *this;
}

bool ChildProcess::Start(const ChildOptions& options, std::string* error) {
  // The interrupt handler stops the children it knows of and ends the process: a child started now
  // would outlive its clean-up.
  WaitForTheInterruptHandler();
  if (Running()) Stop();
  const std::string name = options.arguments.empty() ? std::string() : options.arguments[0];
  const std::string program = FindProgramOnPath(name);
  if (program.empty()) {
    *error = CallFailed("execv(\"" + name + "\")", ENOENT);
    return false;
  }
  // Everything the child needs is made before fork.
  std::vector<char*> argv = Pointers(options.arguments);
  std::vector<char*> envp =
      options.environment.empty() ? std::vector<char*>() : Pointers(options.environment);
  char* const* environment = options.environment.empty() ? environ : envp.data();
  const int streams[3] = {options.input, options.output, options.error};
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    *error = CallFailed("pipe2");
    return false;
  }
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    close(report[0]);
    RunChild(program.c_str(), argv.data(), environment, streams, options.ownProcessGroup, options.deathSignal,
             parent, report[1]);
  }
  const int forkError = errno;
  close(report[1]);
  if (pid < 0) {
    close(report[0]);
    *error = CallFailed("fork", forkError);
    return false;
  }
  // Also from this side, so that the group exists before anyone may signal it.
  if (options.ownProcessGroup) setpgid(pid, pid);
  int childError = 0;
  ssize_t got;
  do {
    got = read(report[0], &childError, sizeof childError);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  if (got > 0) {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    *error = CallFailed("execv(\"" + program + "\")", childError);
    return false;
  }
  pid_ = pid;
  ownGroup_ = options.ownProcessGroup;
  status_ = 0;
  Remember(pid_, ownGroup_);
  return true;
}

void ChildProcess::Collect(int status) {
  // Whatever the child left running in its own group goes with it.
  if (ownGroup_) SendTo(pid_, true, SIGKILL);
  int reaped = 0;
  pid_t result;
  do {
    result = waitpid(pid_, &reaped, 0);
  } while (result < 0 && errno == EINTR);
  status_ = result == pid_ ? reaped : status;
  Forget(pid_);
  pid_ = 0;
}

bool ChildProcess::Wait(std::int64_t limitMs) {
  // While an interrupt is handled, the handler alone deals with children: a thread that learnt now
  // that its child ended would react (start LibreOffice again, write into the folder being removed,
  // report a failure) in the middle of the clean-up.
  WaitForTheInterruptHandler();
  if (!Running()) return true;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max<std::int64_t>(limitMs, 0));
  for (;;) {
    int status = 0;
    if (HasEnded(pid_, &status)) {
      Collect(status);
      return true;
    }
    if (limitMs >= 0 && std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPollStep);
  }
}

void ChildProcess::Signal(int signal) const {
  if (Running()) SendTo(pid_, ownGroup_, signal);
}

void ChildProcess::Stop(std::int64_t graceMs) {
  if (!Running()) return;
  Signal(SIGTERM);
  if (Wait(graceMs)) return;
  Signal(SIGKILL);
  Wait(-1);
}

bool ChildProcess::ExitedWith(int code) const { return WIFEXITED(status_) && WEXITSTATUS(status_) == code; }

std::string ChildProcess::EndText() const {
  if (WIFEXITED(status_)) return "exit code " + std::to_string(WEXITSTATUS(status_));
  if (WIFSIGNALED(status_)) return "signal " + std::to_string(WTERMSIG(status_));
  return "status " + std::to_string(status_);
}

void StopAllChildren(std::int64_t graceMs) {
  std::vector<LiveChild> children;
  {
    std::lock_guard<std::mutex> hold(g_liveLock);
    children = g_live;
  }
  for (const LiveChild& child : children) SendTo(child.pid, child.ownGroup, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMs);
  for (const LiveChild& child : children) {
    while (!HasEnded(child.pid, nullptr)) {
      if (std::chrono::steady_clock::now() >= deadline) {
        SendTo(child.pid, child.ownGroup, SIGKILL);
        break;
      }
      std::this_thread::sleep_for(kPollStep);
    }
  }
  for (const LiveChild& child : children) {
    while (!HasEnded(child.pid, nullptr)) std::this_thread::sleep_for(kPollStep);
  }
}

namespace {

constexpr std::size_t kPipeChunk = 8191;
constexpr int kPollIntervalMs = 100;

// False at the pipe's end, when nothing is waiting, or on a read error.
bool ReadChunk(int fd, const std::function<void(const char*, std::size_t)>& onChunk,
               const std::function<void(const char*)>& trace) {
  char buffer[kPipeChunk + 1];
  ssize_t got;
  do {
    got = read(fd, buffer, kPipeChunk);
  } while (got < 0 && errno == EINTR);
  if (got < 0 && errno != EAGAIN && trace) trace("read failed.");
  if (got <= 0) return false;
  buffer[got] = '\0';
  onChunk(buffer, static_cast<std::size_t>(got));
  return true;
}

}  // namespace

bool RunWithOutputPipe(ChildOptions options, const std::function<void(const char*, std::size_t)>& onChunk,
                       ChildProcess& child, std::string* error, const std::function<void(const char*)>& trace,
                       std::int64_t limitMs, bool* overran) {
  if (overran) *overran = false;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs < 0 ? 0 : limitMs);
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) {
    *error = CallFailed("pipe2");
    return false;
  }
  options.output = options.error = ends[1];
  const bool started = child.Start(options, error);
  // Only the child holds the write end from here on, so the pipe ends when the child's copies close.
  close(ends[1]);
  if (!started) {
    close(ends[0]);
    return false;
  }
  // After the child has ended, the last reads must not wait for a grandchild's writes.
  fcntl(ends[0], F_SETFL, fcntl(ends[0], F_GETFL) | O_NONBLOCK);
  for (;;) {
    if (limitMs >= 0 && std::chrono::steady_clock::now() >= deadline) {
      child.Stop(0);
      if (overran) *overran = true;
      break;
    }
    pollfd entry = {ends[0], POLLIN, 0};
    const int ready = poll(&entry, 1, kPollIntervalMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) {
      if (trace) trace("poll failed.");
      break;
    }
    if (ready > 0) {
      if (!ReadChunk(ends[0], onChunk, trace)) break;
      continue;
    }
    if (child.Wait(0)) {
      while (ReadChunk(ends[0], onChunk, trace)) {
      }
      break;
    }
  }
  close(ends[0]);
  child.Wait(-1);
  return true;
}

namespace {

std::atomic<int> g_interruptSignal{0};

}  // namespace

void WaitForTheInterruptHandler() {
  while (g_interruptSignal.load() != 0) pause();
}

void StopOnInterrupt(std::function<void()> cleanup, std::int64_t graceMs, std::function<void()> first) {
  std::atexit(WaitForTheInterruptHandler);
  sigset_t set;
  sigemptyset(&set);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, sig);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  // Taken by one thread, so that no other thread is interrupted and the clean-up may use ordinary calls.
  std::thread([set, cleanup, graceMs, first] {
    int sig = 0;
    while (sigwait(&set, &sig) != 0) {
    }
    g_interruptSignal = sig;
    if (first) first();
    StopAllChildren(graceMs);
    if (cleanup) cleanup();
    _exit(128 + sig);
  }).detach();
}
