/*
 * Runs an external encoder as a child process that writes to a part file, and moves the result to
 * its final path once it succeeds. Start finds the program, opens the log and forks; the returned
 * object then has to be polled, since the time limit, the exit code and the move are dealt with
 * only inside Status. Destroying the object kills an encoder that still runs and removes the part
 * file.
 */
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "convert/libreoffice/video_encoder.h"

namespace {

// Reads errno, so call it straight after the failed call.
std::string SystemText(const char* call, const std::string& argument) {
  return std::string(call) + "(\"" + argument + "\") failed: " + std::strerror(errno);
}

// The program as execv needs it: a name with a slash as given, else the first executable on PATH.
std::string FindProgram(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  // An unset and an empty PATH both fall back to the usual folders.
  std::stringstream folders(path && *path ? path : "/usr/local/bin:/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    // An empty entry means the current folder: with "/usr/bin::/bin" the second candidate for
    // "enc" is "./enc".
    const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  // Empty means not found, which Start turns into its error.
  return std::string();
}

bool CopyWholeFile(const std::string& from, const std::string& to, std::string* error) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  if (!in || !out) {
    *error = SystemText("open", in ? to : from);
    return false;
  }
  // Inserting an empty file sets the stream's fail bit and would count as a failed write;
  // MoveIntoPlace has ruled out size 0 before.
  out << in.rdbuf();
  // Closing flushes the last bytes, so a full disk shows in the check below.
  out.close();
  if (!out) {
    *error = SystemText("write", to);
    std::remove(to.c_str());
    return false;
  }
  return true;
}

// The last line of ffmpeg's messages, which names the reason for a failure.
std::string LastLogLine(const std::string& logPath) {
  // A log that cannot be read gives an empty text, and the failure message then goes without a
  // reason.
  std::ifstream log(logPath);
  std::string line, last;
  while (std::getline(log, line)) {
    if (!line.empty()) last = line;
  }
  return last;
}

// The status leaves "working" once, for done or failed, and then stays. pid_ is above 0 just as
// long as the child has not been reaped.
class PosixVideoEncoding : public VideoEncoding {
 public:
  PosixVideoEncoding(const Job& job, pid_t pid)
      : job_(job), pid_(pid), deadline_(std::chrono::steady_clock::now() + job.timeLimit) {}

  ~PosixVideoEncoding() override {
    if (pid_ > 0) Stop();
    // After a rename there is no such file any more and this does nothing; otherwise it clears
    // what an abandoned run left.
    std::remove(job_.partPath.c_str());
  }

  int Status() override {
    if (status_ != kVideoStatusWorking) return status_;
    int waitStatus = 0;
    // Asked before the deadline is looked at, so an encoder that finished late but before this
    // poll still counts.
    const pid_t done = waitpid(pid_, &waitStatus, WNOHANG);
    if (done == 0) {
      if (std::chrono::steady_clock::now() < deadline_) return status_;
      Stop();
      return Fail("the encoder ran past its time limit and was stopped");
    }
    // The child is reaped and the system may give its number to another process; zero keeps the
    // destructor from killing that one.
    pid_ = 0;
    if (done < 0) return Fail(SystemText("waitpid", job_.arguments[0]));
    if (WIFSIGNALED(waitStatus)) {
      return Fail(std::string("the encoder was killed by signal ") + std::to_string(WTERMSIG(waitStatus)));
    }
    // 127 is also what the child exits with when it cannot be set up or execv fails.
    if (WEXITSTATUS(waitStatus) != 0) {
      const std::string reason = LastLogLine(job_.logPath);
      return Fail("the encoder failed (exit code " + std::to_string(WEXITSTATUS(waitStatus)) + ")" +
                  (reason.empty() ? "" : ": " + reason));
    }
    return MoveIntoPlace();
  }

  std::string FailureText() const override { return failure_; }

 private:
  // SIGKILL cannot be caught, so the wait is short; it reaps the child, which would otherwise stay
  // as a zombie. A wait broken off by a signal is repeated.
  void Stop() {
    kill(pid_, SIGKILL);
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    pid_ = 0;
  }

  // Removes the partial video and records the reason; the output path is not touched here.
  int Fail(const std::string& reason) {
    std::remove(job_.partPath.c_str());
    failure_ = reason;
    return status_ = kVideoStatusFailed;
  }

  int MoveIntoPlace() {
    struct stat info;
    // An exit code of 0 alone is not enough: a missing or empty part file is a failure too.
    if (stat(job_.partPath.c_str(), &info) != 0 || info.st_size == 0) {
      return Fail("the encoder wrote no video");
    }
    if (rename(job_.partPath.c_str(), job_.outputPath.c_str()) != 0) {
      std::string error = SystemText("rename", job_.outputPath);
      // rename cannot cross file systems and gives EXDEV; only then is the file copied, and the
      // part file removed afterwards.
      if (errno != EXDEV || !CopyWholeFile(job_.partPath, job_.outputPath, &error)) return Fail(error);
      std::remove(job_.partPath.c_str());
    }
    return status_ = kVideoStatusDone;
  }

  // A copy, since the paths are needed long after Start has returned.
  Job job_;
  pid_t pid_;
  std::chrono::steady_clock::time_point deadline_;
  int status_ = kVideoStatusWorking;
  std::string failure_;
};

}  // namespace

std::unique_ptr<VideoEncoding> VideoEncoding::Start(const Job& job, std::string* error) {
  const std::string program = job.arguments.empty() ? std::string() : FindProgram(job.arguments[0]);
  if (program.empty()) {
    *error = "cannot find the encoder \"" + (job.arguments.empty() ? std::string() : job.arguments[0]) +
             "\" on PATH";
    return nullptr;
  }
  // Everything the child needs is made before fork: between fork and exec only plain system calls.
  std::vector<char*> argv;
  // The pointers refer to the strings in `job`, which outlive the fork. argv[0] stays the name as
  // given, while execv gets the path that was found.
  for (const std::string& argument : job.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  // Truncated, so that LastLogLine sees messages of this run only.
  const int log = open(job.logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (log < 0) {
    *error = SystemText("open", job.logPath);
    return nullptr;
  }
  // Taken before the fork, for the child to compare with.
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    // The encoder dies with the process that waits for it, so it never outlives a killed export.
    // (The signal follows the forking thread: exports are started from the thread that lives longest.)
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died before prctl took effect, no signal will come; the changed parent id
    // shows it and the child leaves.
    if (getppid() != parent) _exit(127);
    // Signal masks and ignored signals outlive exec: the encoder starts with the defaults.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction defaults = {};
    defaults.sa_handler = SIG_DFL;
    for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(sig, &defaults, nullptr);
    const int nullInput = open("/dev/null", O_RDONLY);
    // Copies made by dup2 do not inherit close-on-exec, so the log stays open as output and error
    // while the original descriptor closes at exec.
    if (nullInput < 0 || dup2(nullInput, 0) < 0 || dup2(log, 1) < 0 || dup2(log, 2) < 0) _exit(127);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  // close may change errno, so the value from fork is kept for the message.
  const int forkErrno = errno;
  close(log);
  if (pid < 0) {
    errno = forkErrno;
    *error = SystemText("fork", program);
    return nullptr;
  }
  // Comes back without knowing whether execv worked; a later Status tells.
  return std::unique_ptr<VideoEncoding>(new PosixVideoEncoding(job, pid));
}
