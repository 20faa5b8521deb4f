// The sweep over /proc against real processes: copies of sleep under names made for this test run, so
// that nothing else on the machine can match them.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "convert/process_sweep.h"
#include "unit/test_support.h"
#include "util/debug_print.h"

extern char** environ;

namespace {

// One running copy of sleep; ended and reaped by the test if the sweep left it.
class SleepingProcess {
 public:
  SleepingProcess(const ScratchDir& dir, const std::string& folder, const std::string& name) : name_(name) {
    MakeDirectory(dir.Join(folder));
    std::string path = dir.Join(folder) + "/" + name;
    WriteTextFile(path, ReadTextFile("/bin/sleep"));
    chmod(path.c_str(), 0755);
    char* argv[] = {&path[0], const_cast<char*>("120"), nullptr};
    // posix_spawn returns once the new image runs, so its /proc entry already names it.
    EXPECT_EQ(0, posix_spawn(&pid_, path.c_str(), nullptr, nullptr, argv, environ)) << path;
  }
  ~SleepingProcess() {
    if (pid_ <= 0 || reaped_) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  SleepingProcess(const SleepingProcess&) = delete;
  SleepingProcess& operator=(const SleepingProcess&) = delete;

  pid_t pid() const { return pid_; }
  const std::string& name() const { return name_; }
  bool Running() {
    int status = 0;
    return waitpid(pid_, &status, WNOHANG) == 0;
  }
  // Reaps the process; the signal that ended it, or 0.
  int WaitForSignal() {
    int status = 0;
    if (waitpid(pid_, &status, 0) != pid_) return 0;
    reaped_ = true;
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }

 private:
  std::string name_;
  pid_t pid_ = 0;
  bool reaped_ = false;
};

struct SweepCase {
  const char* what;
  int debug;
  std::vector<std::string> started;  // names; the image name is "SXW<pid>.EXE"
  std::vector<bool> ended;
};

TEST(ProcessSweepTest, EndsExactlyTheProcessesWhoseNameBeginsWithTheImageName) {
  const std::string id = std::to_string(getpid());
  const std::string image = "SXW" + id + ".EXE";
  const SweepCase cases[] = {
      {"debug, three matches and a near miss",
       1,
       {image, "sxw" + id + ".exe", image + ".old", "SXW" + id + ".EX"},
       {true, true, true, false}},
      {"quiet", 0, {image, "SXW" + id + ".EX"}, {true, false}},
      {"debug, no match", 1, {"SXW" + id + ".EX"}, {false}},
  };
  for (const SweepCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    std::vector<std::unique_ptr<SleepingProcess>> processes;
    for (std::size_t i = 0; i < c.started.size(); ++i)
      processes.push_back(std::make_unique<SleepingProcess>(dir, "p" + std::to_string(i), c.started[i]));

    g_debug = c.debug;
    testing::internal::CaptureStdout();
    KillProcessesByName(image.c_str());
    std::string output = testing::internal::GetCapturedStdout();
    g_debug = 0;

    std::vector<std::string> expectedBlocks;
    for (std::size_t i = 0; i < processes.size(); ++i) {
      SleepingProcess& process = *processes[i];
      SCOPED_TRACE(process.name());
      if (!c.ended[i]) {
        EXPECT_TRUE(process.Running());
        continue;
      }
      EXPECT_EQ(SIGKILL, process.WaitForSignal());
      if (!c.debug) continue;
      std::string pid = std::to_string(process.pid());
      expectedBlocks.push_back(process.name() + " (PID to terminate: " + pid + ")\nExit code for " + image +
                               ": 259\nProcess: " + pid + ", was successful terminated.\n");
    }
    // Each ended process gives its three lines together; the order of the processes is the system's.
    std::vector<std::string> blocks;
    for (std::size_t start = 0; start < output.size();) {
      std::size_t end = start;
      for (int line = 0; line < 3 && end != std::string::npos; ++line) {
        end = output.find('\n', end);
        if (end != std::string::npos) ++end;
      }
      blocks.push_back(output.substr(start, end == std::string::npos ? std::string::npos : end - start));
      start = end == std::string::npos ? output.size() : end;
    }
    std::sort(blocks.begin(), blocks.end());
    std::sort(expectedBlocks.begin(), expectedBlocks.end());
    EXPECT_EQ(expectedBlocks, blocks) << output;
  }
}

}  // namespace
