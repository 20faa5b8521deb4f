// Copies of sleep; posix_spawn returns once the new image runs, so its /proc entry already names it.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "unit/convert/swept_process.h"

extern char** environ;

SweptProcess::SweptProcess(const ScratchDir& dir, const std::string& folder, const std::string& name)
    : name_(name) {
  MakeDirectory(dir.Join(folder));
  std::string path = dir.Join(folder) + "/" + name;
  WriteTextFile(path, ReadTextFile("/bin/sleep"));
  chmod(path.c_str(), 0755);
  // The list must end with a null pointer; 120 is the sleep in seconds.
  char* argv[] = {&path[0], const_cast<char*>("120"), nullptr};
  pid_t pid = 0;
  EXPECT_EQ(0, posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ)) << path;
  pid_ = pid;
}

SweptProcess::~SweptProcess() {
  // For pid 0, kill would signal the test's own process group, and once a process is reaped its
  // number may belong to another.
  if (pid_ <= 0 || ended_) return;
  kill(pid_t(pid_), SIGTERM);
  waitpid(pid_t(pid_), nullptr, 0);
}

bool SweptProcess::Running() {
  int status = 0;
  return !ended_ && waitpid(pid_t(pid_), &status, WNOHANG) == 0;
}

bool SweptProcess::EndedBySweep() {
  int status = 0;
  // Blocks until the child ends. A copy that nobody kills exits normally after its 120 seconds,
  // which gives false.
  if (ended_ || waitpid(pid_t(pid_), &status, 0) != pid_t(pid_)) return false;
  ended_ = true;
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}
