// Helpers shared by the unit tests: a scratch folder, files, the current directory, environment
// variables and captured standard output.
#pragma once

#include <string>
#include <vector>

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  // path() joined with `name` by the platform's separator.
  std::string Join(const std::string& name) const;

 private:
  std::string path_;
};

void WriteTextFile(const std::string& path, const std::string& content);
std::string ReadTextFile(const std::string& path);
bool PathExists(const std::string& path);
void MakeDirectory(const std::string& path);
std::string CurrentDirectory();

// Changes the current directory for the lifetime of the object.
class ScopedCurrentDirectory {
 public:
  explicit ScopedCurrentDirectory(const std::string& path);
  ~ScopedCurrentDirectory();

 private:
  std::string previous_;
};

// Sets (or, with a null value, unsets) an environment variable for the lifetime of the object. An
// empty value leaves the variable set but empty in the system's environment, on Windows too.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value);
  ~ScopedEnv();

 private:
  std::string name_;
  bool hadValue_;
  std::string previous_;
};

void SetEnv(const char* name, const char* value);  // null unsets

// The running test's process number.
long CurrentProcessNumber();

// The value that follows `option` in an argument list, or "" when the option is absent.
std::string OptionValue(const std::vector<std::string>& args, const std::string& option);

// `text` cut into blocks of `linesPerBlock` lines, sorted: for output whose blocks come in the
// system's order.
std::vector<std::string> SortedLineBlocks(const std::string& text, int linesPerBlock);

// The test binary doubles as the child program of process tests: started with
// "--child-mode=<name> [args...]" it runs the mode registered under that name and exits with its
// result instead of running tests. Register with a static ChildMode object. A copy of the binary
// started under another name runs the mode named by the environment variable SLIDAREX_STANDIN_MODE
// with all its arguments instead.
using ChildModeFunction = int (*)(int argc, char** argv);  // args after the mode word
struct ChildMode {
  ChildMode(const char* name, ChildModeFunction function);
};
// The path of the running test binary, for starting it as a child.
std::string TestBinaryPath();

#ifndef _WIN32
#include <signal.h>

#include <chrono>
#include <fstream>
#include <thread>

// Gone: no such process, or a zombie that nobody of ours will reap.
inline bool ProcessGone(pid_t pid) {
  if (kill(pid, 0) != 0) return true;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string pidText, name, state;
  stat >> pidText >> name >> state;
  return state == "Z";
}

// Waits for a process that is not our child to go, for as long as a slow machine may need.
inline bool EventuallyGone(pid_t pid) {
  for (int i = 0; i < 3000; ++i) {
    if (ProcessGone(pid)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return ProcessGone(pid);
}
#endif
