// The sweep against real processes of the Wine prefix: copies of a plain idle program (not the COM
// stand-in, whose abrupt end would leave its class registered) run under the names to match.
//
// Suites named PowerPnt* start or end processes named POWERPNT.EXE; they never run side by side.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "convert/process_sweep.h"
#include "unit/test_support.h"
#include "util/debug_print.h"

namespace {

constexpr DWORD kStillActive = 259;
constexpr DWORD kGuardMilliseconds = 60000;  // only against a hang; nothing is timed

// One running copy of the idle program; ended by the test if the sweep left it.
class IdleProcess {
 public:
  IdleProcess(const ScratchDir& dir, const std::string& relativePath) {
    static int counter = 0;
    std::string folder = dir.Join(relativePath.substr(0, relativePath.find('/')));
    MakeDirectory(folder);
    path_ = dir.Join(relativePath);
    std::replace(path_.begin(), path_.end(), '/', '\\');
    std::string program = std::string(SLIDAREX_STANDIN_DIR) + "/idle_process.exe";
    EXPECT_TRUE(CopyFileA(program.c_str(), path_.c_str(), FALSE)) << program;
    std::string eventName =
        "slidarex-idle-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter);
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, eventName.c_str());
    std::string commandLine = "\"" + path_ + "\" 120 " + eventName;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    EXPECT_TRUE(CreateProcessA(path_.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &info))
        << path_ << " error " << GetLastError();
    process_ = info.hProcess;
    pid_ = info.dwProcessId;
    if (info.hThread) CloseHandle(info.hThread);
    // Its image is loaded once it has set the event; before that the sweep could not see its name.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(ready, kGuardMilliseconds)) << path_;
    CloseHandle(ready);
  }
  ~IdleProcess() {
    if (!process_) return;
    if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) TerminateProcess(process_, 7);
    CloseHandle(process_);
  }
  IdleProcess(const IdleProcess&) = delete;
  IdleProcess& operator=(const IdleProcess&) = delete;

  DWORD pid() const { return pid_; }
  std::string name() const { return path_.substr(path_.rfind('\\') + 1); }
  bool Running() const { return WaitForSingleObject(process_, 0) == WAIT_TIMEOUT; }
  // Waits for the end that the sweep requested; the exit code it ended with, or -1 if it did not end.
  long WaitForEnd() const {
    if (WaitForSingleObject(process_, kGuardMilliseconds) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    return static_cast<long>(code);
  }

 private:
  std::string path_;
  HANDLE process_ = nullptr;
  DWORD pid_ = 0;
};

// The output, cut into blocks of three lines, sorted: the order of the blocks is the system's.
std::vector<std::string> SortedBlocks(const std::string& output) {
  std::vector<std::string> blocks;
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = start;
    for (int line = 0; line < 3 && end != std::string::npos; ++line) {
      end = output.find('\n', end);
      if (end != std::string::npos) ++end;
    }
    blocks.push_back(output.substr(start, end == std::string::npos ? std::string::npos : end - start));
    start = end == std::string::npos ? output.size() : end;
  }
  std::sort(blocks.begin(), blocks.end());
  return blocks;
}

struct SweepCase {
  const char* what;
  int debug;
  std::vector<std::string> started;  // folder/name
  std::vector<bool> ended;           // for each started process
};

TEST(PowerPntSweepTest, EndsExactlyTheProcessesWhoseNameBeginsWithTheImageName) {
  const SweepCase cases[] = {
      {"debug, four matches and one near miss",
       1,
       {"a/POWERPNT.EXE", "b/POWERPNT.EXE", "c/powerpnt.exe", "d/POWERPNT.EXE.old", "e/POWERP.EXE"},
       {true, true, true, true, false}},
      {"quiet", 0, {"a/POWERPNT.EXE", "e/POWERP.EXE"}, {true, false}},
      {"debug, no match", 1, {"e/POWERP.EXE"}, {false}},
  };
  for (const SweepCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    std::vector<std::unique_ptr<IdleProcess>> processes;
    for (const std::string& name : c.started) processes.push_back(std::make_unique<IdleProcess>(dir, name));

    g_debug = c.debug;
    testing::internal::CaptureStdout();
    KillProcessesByName("POWERPNT.EXE");
    std::string output = testing::internal::GetCapturedStdout();
    output.erase(std::remove(output.begin(), output.end(), '\r'), output.end());
    g_debug = 0;

    std::vector<std::string> expectedBlocks;
    for (std::size_t i = 0; i < processes.size(); ++i) {
      const IdleProcess& process = *processes[i];
      SCOPED_TRACE(process.name());
      if (!c.ended[i]) {
        EXPECT_TRUE(process.Running());
        continue;
      }
      EXPECT_EQ(static_cast<long>(kStillActive), process.WaitForEnd());
      if (!c.debug) continue;
      std::string pid = std::to_string(process.pid());
      expectedBlocks.push_back(process.name() + " (PID to terminate: " + pid +
                               ")\nExit code for POWERPNT.EXE: 259\nProcess: " + pid +
                               ", was successful terminated.\n");
    }
    std::sort(expectedBlocks.begin(), expectedBlocks.end());
    EXPECT_EQ(expectedBlocks, SortedBlocks(output)) << output;
  }
}

}  // namespace
