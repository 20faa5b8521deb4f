// The sweep against real processes, copies of an idle program under names made for this test run,
// so that nothing else on the machine can match them.
#include "convert/process_sweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "unit/convert/swept_process.h"
#include "unit/test_support.h"
#include "util/debug_print.h"

namespace {

struct SweepCase {
  const char* what;
  int debug;
  std::vector<std::string> started;  // file names; the image name is "SXW<pid>.EXE"
  std::vector<bool> ended;           // for each started process
};

TEST(ProcessSweepTest, EndsExactlyTheProcessesWhoseNameBeginsWithTheImageName) {
  const std::string id = std::to_string(CurrentProcessNumber());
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
    std::vector<std::unique_ptr<SweptProcess>> processes;
    for (std::size_t i = 0; i < c.started.size(); ++i)
      processes.push_back(std::make_unique<SweptProcess>(dir, "p" + std::to_string(i), c.started[i]));

    g_debug = c.debug;
    testing::internal::CaptureStdout();
    KillProcessesByName(image.c_str());
    std::string output = testing::internal::GetCapturedStdout();
    output.erase(std::remove(output.begin(), output.end(), '\r'), output.end());
    g_debug = 0;

    std::vector<std::string> expectedBlocks;
    for (std::size_t i = 0; i < processes.size(); ++i) {
      SweptProcess& process = *processes[i];
      SCOPED_TRACE(process.name());
      if (!c.ended[i]) {
        EXPECT_TRUE(process.Running());
        continue;
      }
      EXPECT_TRUE(process.EndedBySweep());
      if (!c.debug) continue;
      const std::string pid = std::to_string(process.pid());
      expectedBlocks.push_back(process.name() + " (PID to terminate: " + pid + ")\nExit code for " + image +
                               ": 259\nProcess: " + pid + ", was successful terminated.\n");
    }
    // Each ended process gives its three lines together; the order of the processes is the system's.
    std::sort(expectedBlocks.begin(), expectedBlocks.end());
    EXPECT_EQ(expectedBlocks, SortedLineBlocks(output, 3)) << output;
  }
}

}  // namespace
