/*
 * Checks how ChildProcess starts, waits for and stops processes, mostly by re-running the test
 * binary itself in small child modes. A test passes a mode's name after --child-mode= and that
 * mode's lambda is the child's work. What the child finds out comes back as text through its
 * output pipe, while its end is judged by wait status and process number.
 */
#include "process/child_process_posix.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "unit/test_support.h"

namespace {

// A child that reports what it inherited: SIGPIPE's disposition, whether SIGTERM is blocked, and
// which descriptors above 2 are open.
const ChildMode kReport("child-report", [](int, char**) {
  struct sigaction current = {};
  sigaction(SIGPIPE, nullptr, &current);
  sigset_t blocked;
  // With a null set the call changes nothing and only reads the current mask.
  sigprocmask(SIG_BLOCK, nullptr, &blocked);
  std::printf("SIGPIPE %s\n", current.sa_handler == SIG_DFL ? "default" : "changed");
  std::printf("SIGTERM %s\n", sigismember(&blocked, SIGTERM) ? "blocked" : "open");
  for (int fd = 3; fd < 256; ++fd) {
    // F_GETFD fails on a closed number, so a child that inherited nothing extra prints no line
    // here.
    if (fcntl(fd, F_GETFD) >= 0) std::printf("fd %d\n", fd);
  }
  char input = 0;
  // Zero bytes read means end of file, which the test expects of a child that was given no input.
  std::printf("stdin %s\n", read(0, &input, 1) == 0 ? "empty" : "data");
  return 0;
});

const ChildMode kSleeper("child-sleep", [](int, char**) -> int {
  for (;;) pause();
});

const ChildMode kStubborn("child-stubborn", [](int, char**) -> int {
  signal(SIGTERM, SIG_IGN);
  for (;;) pause();
});

std::string RunCollecting(const ChildOptions& options, ChildProcess& child) {
  std::string output, error;
  EXPECT_TRUE(RunWithOutputPipe(
      options, [&output](const char* chunk, std::size_t n) { output.append(chunk, n); }, child, &error))
      << error;
  return output;
}

TEST(ChildProcessTest, ChildStartsWithDefaultSignalsAndOnlyItsOwnDescriptors) {
  // What this process has changed must not reach the child.
  struct sigaction ignore = {}, before = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &before);
  sigset_t term, old;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &term, &old);
  const int stray = open("/dev/null", O_RDONLY);  // inheritable, not asked for
  ASSERT_GE(stray, 3);

  ChildOptions options;
  options.arguments = {TestBinaryPath(), "--child-mode=child-report"};
  ChildProcess child;
  const std::string output = RunCollecting(options, child);

  // The changed signal state would carry over into later tests, so it goes back before the checks.
  close(stray);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  sigaction(SIGPIPE, &before, nullptr);
  EXPECT_EQ("SIGPIPE default\nSIGTERM open\nstdin empty\n", output);
  EXPECT_TRUE(child.ExitedWith(0)) << child.EndText();
}

TEST(ChildProcessTest, AProgramThatCannotStartIsAnErrorNotAnExitCode) {
  ChildOptions options;
  options.arguments = {"/nonexistent/program"};
  ChildProcess child;
  std::string error;
  EXPECT_FALSE(child.Start(options, &error));
  EXPECT_NE(std::string::npos, error.find("/nonexistent/program")) << error;
  EXPECT_FALSE(child.Running());
  options.arguments = {"no-such-program-on-path-xyz"};
  EXPECT_FALSE(child.Start(options, &error));
}

TEST(ChildProcessTest, StopEndsAGroupWithTermOrKillAfterTheGrace) {
  for (const char* mode : {"--child-mode=child-sleep", "--child-mode=child-stubborn"}) {
    SCOPED_TRACE(mode);
    ChildOptions options;
    options.arguments = {TestBinaryPath(), mode};
    options.ownProcessGroup = true;
    ChildProcess child;
    std::string error;
    ASSERT_TRUE(child.Start(options, &error)) << error;
    const pid_t pid = child.pid();
    EXPECT_EQ(pid, getpgid(pid));
    // Still running after the wait, so it is Stop that ends the child.
    EXPECT_FALSE(child.Wait(50));
    child.Stop(300);
    EXPECT_FALSE(child.Running());
    // The sleeper can die of SIGTERM; the stubborn child ignores it and needs SIGKILL, which
    // cannot be ignored. Either way the status shows a signal, not an exit.
    EXPECT_TRUE(WIFSIGNALED(child.status()));
    EXPECT_TRUE(ProcessGone(pid));
  }
}

// A parent that starts a sleeping child with a death signal and then dies itself; it prints the
// child's process number first.
const ChildMode kDyingParent("child-dying-parent", [](int, char**) -> int {
  ChildOptions options;
  options.arguments = {TestBinaryPath().empty() ? "/proc/self/exe" : TestBinaryPath(),
                       "--child-mode=child-sleep"};
  options.deathSignal = SIGKILL;
  ChildProcess* child = new ChildProcess;  // never stopped: the parent dies with it running
  std::string error;
  if (!child->Start(options, &error)) return 2;
  std::printf("%d\n", int(child->pid()));
  // _exit does not flush stdio, so without this the number would stay in the buffer and be lost.
  std::fflush(stdout);
  _exit(0);
});

TEST(ChildProcessTest, ADeathSignalEndsTheChildWithItsParent) {
  char self[4096];
  // readlink adds no terminator, so one byte is kept free for it.
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  self[n] = '\0';
  ChildOptions options;
  options.arguments = {self, "--child-mode=child-dying-parent"};
  ChildProcess parent;
  const std::string output = RunCollecting(options, parent);
  const pid_t grandchild = std::atoi(output.c_str());
  ASSERT_GT(grandchild, 0) << output;
  // The sleeper never ends by itself, and its death may come a little after its parent's, so the
  // check allows some time.
  EXPECT_TRUE(EventuallyGone(grandchild));
}

}  // namespace
