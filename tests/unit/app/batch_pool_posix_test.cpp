#include "app/batch_pool_posix.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/driver.h"
#include "unit/test_support.h"
#include "util/path_text.h"

namespace {

std::string Folder(const std::string& path) { return path.substr(0, FileNameStart(path)); }
std::string Name(const std::string& path) { return path.substr(FileNameStart(path)); }

// A stand-in conversion, scripted by the input's file name: "wait-for-<x>" waits (up to 30 s) until a
// file <x> exists beside the output, "make-<x>" makes it, "crash" ends the worker in the middle,
// "fail" fails. Each job notes its worker's process ID in workers.log beside the output.
JobOutcome FakeConvert(const ConversionJob& job) {
  const std::string name = Name(job.inputPath), folder = Folder(job.outputPath);
  std::ofstream(folder + "workers.log", std::ios::app) << getpid() << "\n";
  std::printf("\"%s\" ==> \"%s\"\n", job.inputPath.c_str(), job.outputPath.c_str());
  if (name.rfind("wait-for-", 0) == 0) {
    const std::string flag = folder + name.substr(9);
    bool seen = false;
    for (int i = 0; i < 3000 && !(seen = PathExists(flag)); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::printf(seen ? "saw the flag\n" : "gave up waiting\n");
  } else if (name.rfind("make-", 0) == 0) {
    WriteTextFile(folder + name.substr(5), "flag");
  } else if (name == "crash") {
    std::printf("half a job\n");
    std::fflush(stdout);
    kill(getpid(), SIGKILL);
  }
  const bool ok = name.find("fail") == std::string::npos;
  std::printf(ok ? "[OK] %s\n" : "[Error] %s\n", job.outputPath.c_str());
  return {ok ? 1 : -2, ok};
}

int FakeWorker(int, char**) {
  ServeJobs(0, FakeConvert);
  return 0;
}
ChildMode fakeWorkerMode("fake-batch-worker", FakeWorker);

class BatchPoolTest : public ::testing::Test {
 protected:
  ConversionJob Job(const std::string& name) { return {scratch.Join(name), scratch.Join(name + ".pdf")}; }

  // Runs the jobs on `workers` stand-in workers; returns what was printed, and checks that it came
  // in whole pieces that never went back.
  std::string RunJobs(const std::vector<ConversionJob>& jobs, int workers, int* exitCode,
                      std::vector<std::string> command = {}) {
    BatchOrder order(jobs, false, [](const std::string&) { return false; });
    PoolSettings settings;
    settings.workerCommand = command.empty() ? std::vector<std::string>{TestBinaryPath(), "--child-mode=fake-batch-worker"}
                                             : command;
    settings.workers = workers;
    std::string printed;
    settings.print = [&printed](const std::string& text) { printed += text; };
    *exitCode = RunPool(order, settings);
    return printed;
  }

  std::set<std::string> Workers() {
    std::istringstream log(ReadTextFile(scratch.Join("workers.log")));
    std::set<std::string> pids;
    for (std::string pid; log >> pid;) pids.insert(pid);
    return pids;
  }

  std::string Lines(const ConversionJob& job, const std::string& middle, bool ok) {
    return "\"" + job.inputPath + "\" ==> \"" + job.outputPath + "\"\n" + middle + (ok ? "[OK] " : "[Error] ") +
           job.outputPath + "\n";
  }

  ScratchDir scratch;
};

TEST_F(BatchPoolTest, JobsRunAtOnceAndPrintWholeInBatchOrder) {
  // The first job can only end once the second has run: it ends last, yet prints first.
  const std::vector<ConversionJob> jobs = {Job("wait-for-flag"), Job("make-flag"), Job("one"),
                                           Job("two-fail"),      Job("three"),     Job("four")};
  int exitCode = 0;
  const std::string printed = RunJobs(jobs, 3, &exitCode);
  const std::string expected = Lines(jobs[0], "saw the flag\n", true) + Lines(jobs[1], "", true) +
                               Lines(jobs[2], "", true) + Lines(jobs[3], "", false) + Lines(jobs[4], "", true) +
                               Lines(jobs[5], "", true);
  EXPECT_EQ(expected, printed);
  EXPECT_EQ(1, exitCode);
  EXPECT_GE(Workers().size(), 2u);
  EXPECT_LE(Workers().size(), 3u);
}

TEST_F(BatchPoolTest, AWorkerThatDiesFailsItsJobOnlyAndTheNextJobsGoOn) {
  const std::vector<ConversionJob> jobs = {Job("a"), Job("crash"), Job("b"), Job("c"), Job("d")};
  int exitCode = 0;
  const std::string printed = RunJobs(jobs, 2, &exitCode);
  const std::string crashed = "\"" + jobs[1].inputPath + "\" ==> \"" + jobs[1].outputPath +
                              "\"\nhalf a job\n[FAILED] The worker converting this deck stopped: it ended "
                              "unexpectedly (signal 9).\n" +
                              JobResultLine(-3, jobs[1].outputPath);
  EXPECT_EQ(Lines(jobs[0], "", true) + crashed + Lines(jobs[2], "", true) + Lines(jobs[3], "", true) +
                Lines(jobs[4], "", true),
            printed);
  EXPECT_EQ(1, exitCode);
}

TEST_F(BatchPoolTest, AWorkerThatCannotStartFailsItsJobsWithTheReason) {
  const std::vector<ConversionJob> jobs = {Job("a"), Job("b")};
  const std::string missing = scratch.Join("no-such-program");
  int exitCode = 0;
  const std::string printed = RunJobs(jobs, 2, &exitCode, {missing});
  std::string expected;
  for (const ConversionJob& job : jobs) {
    expected += "\"" + job.inputPath + "\" ==> \"" + job.outputPath + "\"\n[FAILED] execv(\"" + missing +
                "\") failed: No such file or directory\n" + JobResultLine(-3, job.outputPath);
  }
  EXPECT_EQ(expected, printed);
  EXPECT_EQ(-3, exitCode);
}

}  // namespace
