// Starting and stopping child programs on POSIX: the one way every program of ours starts another.
// A child gets an argument vector (never a shell), /dev/null as standard input unless a descriptor is
// given, only the descriptors asked for, every signal at its default disposition with nothing
// blocked, and optionally its own process group and a signal for when its parent dies.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Standard stream choices besides a descriptor of the caller's.
constexpr int kChildStreamNull = -1;     // /dev/null
constexpr int kChildStreamInherit = -2;  // the caller's own stream of that number

struct ChildOptions {
  std::vector<std::string> arguments;  // program first; a name without '/' is looked up on PATH
  // The child's environment as "NAME=value" texts; empty keeps the caller's.
  std::vector<std::string> environment;
  int input = kChildStreamNull;
  int output = kChildStreamInherit;
  int error = kChildStreamInherit;
  bool ownProcessGroup = false;  // stop and kill then reach everything the child started
  int deathSignal = 0;           // sent to the child when the thread that started it ends; 0 for none
};

class ChildProcess {
 public:
  ChildProcess() = default;
  // A child that still runs is stopped: TERM, then KILL after the grace period.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;

  // Starts the program. False with `error` set ("execv(\"...\") failed: ...") when it cannot be
  // started; the program's own failure to exec is reported here too, not as an exit code.
  bool Start(const ChildOptions& options, std::string* error);

  // Whether a child was started and has not been collected yet.
  bool Running() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  // True once the child has ended (it is then collected, and with it what is left of its group);
  // waits at most `limitMs` for that, forever when negative. While an interrupt is being handled
  // (StopOnInterrupt), Start and Wait wait for the handler to end the process.
  bool Wait(std::int64_t limitMs);
  // Sends `signal` to the child, or to its whole group where it has one.
  void Signal(int signal) const;
  // TERM, then KILL when the child has not ended within `graceMs`; returns once it is collected.
  void Stop(std::int64_t graceMs = kDefaultGraceMs);

  // How the child ended (a wait status), once Wait has returned true.
  int status() const { return status_; }
  bool ExitedWith(int code) const;
  // "exit code N" or "signal N".
  std::string EndText() const;

  static constexpr std::int64_t kDefaultGraceMs = 5000;

 private:
  void Collect(int status);

  pid_t pid_ = 0;
  bool ownGroup_ = false;
  int status_ = 0;
};

// Runs a child whose standard output and error share one pipe (`options.output` and `.error` are
// set here) and hands each chunk it writes to `onChunk`, in order, as it arrives. Returns once the
// child has ended and the pipe is drained; a grandchild that keeps the pipe open does not hold the
// call. False with `error` set when the child cannot be started. `trace` (may be empty) hears of read
// and poll failures, which end the collection early. Afterwards `child` tells how the child ended. With
// `limitMs` (not negative), a child that runs longer is killed (with its group) at that time, and
// `overran` (may be null) says so.
bool RunWithOutputPipe(ChildOptions options, const std::function<void(const char*, std::size_t)>& onChunk,
                       ChildProcess& child, std::string* error,
                       const std::function<void(const char*)>& trace = nullptr, std::int64_t limitMs = -1,
                       bool* overran = nullptr);

// Blocks SIGINT, SIGTERM and SIGHUP in the calling thread (and so in every thread it starts later)
// and takes them in a thread of its own: there `first` runs (the interrupt handling closes the
// terminal's progress line with it, so that what the children and we print on the way out starts on a
// clean line), every child still running is stopped (KILL after `graceMs`), `cleanup` runs, and the
// process ends with 128 plus the signal's number. Call it before any other thread starts.
void StopOnInterrupt(std::function<void()> cleanup, std::int64_t graceMs = ChildProcess::kDefaultGraceMs,
                     std::function<void()> first = nullptr);
// While an interrupt is being handled, blocks until the handler ends the process; else returns at
// once. Work that ends because the handler stopped its child must not go on as if the child had
// failed, nor end the process with an exit code of its own.
void WaitForTheInterruptHandler();

// Our environment with `settings` ("NAME=value") in place of the variables of those names, for
// ChildOptions::environment.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& settings);

// The path that execv needs for `name`: a name with a '/' as it is, else the first executable file of
// that name on PATH. Empty when there is none.
std::string FindProgramOnPath(const std::string& name);

// The children started through ChildProcess that still run, for a program that must stop them all
// when it is interrupted: TERM to each, KILL after `graceMs` to those that remain. Safe to call from
// a thread of its own while other threads wait for those children.
void StopAllChildren(std::int64_t graceMs);
