#include "convert/libreoffice/office_connection_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "app/debug_print.h"
#include "convert/automation.h"
#include "util/paths.h"

namespace {

constexpr std::int64_t kTermLimitMs = 5000;
constexpr const char* kHelperName = "slidarex-office";

std::string ExitText(int status) {
  if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "status " + std::to_string(status);
}

std::int64_t MillisecondsLeft(std::chrono::steady_clock::time_point deadline) {
  auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return left.count() < 0 ? 0 : left.count();
}

std::string HelperPath() {
  char program[kLongPathChars];
  if (GetProgramPath(program, sizeof program) == 0) return kHelperName;
  std::string path = program;
  std::size_t slash = path.rfind('/');
  return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + kHelperName;
}

}  // namespace

HelperConnection::HelperConnection(std::vector<std::string> command, std::int64_t graceMs)
    : command_(std::move(command)), graceMs_(graceMs) {}

HelperConnection::~HelperConnection() { Stop(); }

void HelperConnection::Start() {
  const std::string& program = command_.at(0);
  if (access(program.c_str(), X_OK) != 0) {
    throw COleDispatchException("The LibreOffice helper \"" + program +
                                "\" cannot be run: " + std::strerror(errno) +
                                ". It is built beside slidarex where the LibreOffice SDK is installed.");
  }
  int sockets[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
    throw COleDispatchException(std::string("socketpair failed: ") + std::strerror(errno));
  }
  // The helper's diagnostics (and LibreOffice's) are shown under -debug only.
  int errorFd = g_debug ? 2 : open("/dev/null", O_WRONLY | O_CLOEXEC);
  std::vector<char*> argv;
  for (std::string& arg : command_) argv.push_back(&arg[0]);
  argv.push_back(nullptr);
  sigset_t none;
  sigemptyset(&none);
  pid_t parent = getpid();

  pid_t pid = fork();
  if (pid == 0) {
    dup2(sockets[1], 0);
    dup2(sockets[1], 1);
    if (errorFd >= 0 && errorFd != 2) dup2(errorFd, 2);
    // The helper ends, and takes LibreOffice with it, when slidarex dies however it dies.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(126);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int forkError = errno;
  close(sockets[1]);
  if (errorFd > 2) close(errorFd);
  if (pid < 0) {
    close(sockets[0]);
    throw COleDispatchException(std::string("fork failed: ") + std::strerror(forkError));
  }
  pid_ = pid;
  fd_ = sockets[0];
  buffer_ = office::LineBuffer();
  ++generation_;
}

std::vector<std::string> HelperConnection::Call(const std::vector<std::string>& request,
                                                std::int64_t limitMs) {
  // A helper that ended since the last call (LibreOffice took it down, or it was killed) is
  // replaced rather than reported.
  int status = 0;
  if (pid_ != 0 && waitpid(pid_, &status, WNOHANG) == pid_) {
    pid_ = 0;
    Kill();
  }
  if (pid_ == 0) Start();
  Send(office::EncodeMessage(request));
  std::vector<std::string> reply = Receive(limitMs);
  if (reply[0] == office::kReplyOk) {
    reply.erase(reply.begin());
    return reply;
  }
  if (reply[0] == office::kReplyError && reply.size() >= 2 && !reply[1].empty()) {
    throw COleDispatchException(reply[1]);
  }
  Fail("The LibreOffice helper gave a malformed answer.");
}

void HelperConnection::Send(const std::string& line) {
  std::size_t done = 0;
  while (done < line.size()) {
    ssize_t n = send(fd_, line.data() + done, line.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail("The LibreOffice helper ended unexpectedly.");
    done += std::size_t(n);
  }
}

std::vector<std::string> HelperConnection::Receive(std::int64_t limitMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs + graceMs_);
  std::string line;
  while (!buffer_.NextLine(&line)) {
    pollfd ready = {fd_, POLLIN, 0};
    int polled = poll(&ready, 1, int(std::min<std::int64_t>(MillisecondsLeft(deadline), 60000)));
    if (polled < 0 && errno == EINTR) continue;
    if (polled == 0) {
      if (MillisecondsLeft(deadline) > 0) continue;
      Fail("LibreOffice did not answer within " + std::to_string((limitMs + graceMs_ + 999) / 1000) +
           " s; it was stopped.");
    }
    char chunk[4096];
    ssize_t n = read(fd_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int status = 0;
      std::string how =
          WaitForExit(std::min(kTermLimitMs, graceMs_), &status) ? " (" + ExitText(status) + ")" : "";
      Fail("The LibreOffice helper ended unexpectedly" + how + ".");
    }
    buffer_.Append(chunk, std::size_t(n));
  }
  std::vector<std::string> fields;
  if (!office::DecodeMessage(line, &fields)) Fail("The LibreOffice helper gave a malformed answer.");
  return fields;
}

void HelperConnection::Fail(const std::string& description) {
  Kill();
  throw COleDispatchException(description);
}

bool HelperConnection::WaitForExit(std::int64_t limitMs, int* status) {
  if (pid_ == 0) return true;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  for (;;) {
    pid_t done = waitpid(pid_, status, WNOHANG);
    if (done == pid_ || (done < 0 && errno == ECHILD)) {
      pid_ = 0;
      return true;
    }
    if (MillisecondsLeft(deadline) == 0) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void HelperConnection::Kill() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (pid_ == 0) return;
  // SIGTERM first: the helper then ends its LibreOffice and removes what it left behind.
  kill(pid_, SIGTERM);
  if (WaitForExit(std::min(kTermLimitMs, graceMs_), nullptr)) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = 0;
}

void HelperConnection::Stop() {
  if (pid_ == 0) return;
  try {
    Send(office::EncodeMessage({"quit"}));
    Receive(0);  // the helper closes its documents and ends LibreOffice well within the grace
  } catch (const COleError&) {
    return;  // already stopped by the failure
  }
  close(fd_);
  fd_ = -1;
  if (!WaitForExit(std::min(kTermLimitMs, graceMs_), nullptr)) Kill();
}

OfficeConnection& SharedOfficeConnection() {
  static HelperConnection connection({HelperPath()});
  return connection;
}
