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
#include "util/progress_line.h"

namespace {

std::string Folder(const std::string& path) { return path.substr(0, FileNameStart(path)); }
std::string Name(const std::string& path) { return path.substr(FileNameStart(path)); }

// One step of a stand-in job: "wait-for-<x>" waits (up to 30 s) until a file <x> exists in `folder`,
// "make-<x>" makes it, "show<text>" shows <text> on the progress line, "crash" ends the worker.
void FakeStep(const std::string& step, const std::string& folder) {
  if (step.rfind("wait-for-", 0) == 0) {
    const std::string flag = folder + step.substr(9);
    bool seen = false;
    for (int i = 0; i < 3000 && !(seen = PathExists(flag)); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::printf(seen ? "saw the flag\n" : "gave up waiting\n");
  } else if (step.rfind("make-", 0) == 0) {
    WriteTextFile(folder + step.substr(5), "flag");
  } else if (step.rfind("show", 0) == 0) {
    ShowProgress(step.substr(4));
  } else if (step == "crash") {
    std::printf("half a job\n");
    std::fflush(stdout);
    kill(getpid(), SIGKILL);
  }
}

// A stand-in conversion, scripted by the input's file name: its steps (see FakeStep) joined by '+',
// a name with "fail" in it fails. Each job notes its worker's process ID in workers.log beside the
// output.
JobOutcome FakeConvert(const ConversionJob& job) {
  const std::string name = Name(job.inputPath), folder = Folder(job.outputPath);
  std::ofstream(folder + "workers.log", std::ios::app) << getpid() << "\n";
  std::printf("\"%s\" ==> \"%s\"\n", job.inputPath.c_str(), job.outputPath.c_str());
  std::istringstream steps(name);
  for (std::string step; std::getline(steps, step, '+');) FakeStep(step, folder);
  const bool ok = name.find("fail") == std::string::npos;
  std::printf(ok ? "[OK] %s\n" : "[Error] %s\n", job.outputPath.c_str());
  return {ok ? 1 : -2, ok};
}

int FakeWorker(int, char**) {
  ServeJobs(0, FakeConvert, true);
  return 0;
}
ChildMode fakeWorkerMode("fake-batch-worker", FakeWorker);

class BatchPoolTest : public ::testing::Test {
 protected:
  ConversionJob Job(const std::string& name) { return {scratch.Join(name), scratch.Join(name + ".pdf")}; }

  // Runs the jobs on `workers` stand-in workers; returns what was printed, and checks that it came
  // in whole pieces that never went back.
  // `shown`, when given, gets in order what the run showed on the progress line ("show <text>",
  // "erase") and when it printed lines ("print"); each text shown makes a file in the scratch folder
  // for the jobs to wait for: "shown-<deck number>-<the job's text>".
  std::string RunJobs(const std::vector<ConversionJob>& jobs, int workers, int* exitCode,
                      std::vector<std::string> command = {}, std::vector<std::string>* shown = nullptr) {
    BatchOrder order(jobs, false, [](const std::string&) { return false; });
    PoolSettings settings;
    settings.workerCommand = command.empty() ? std::vector<std::string>{TestBinaryPath(), "--child-mode=fake-batch-worker"}
                                             : command;
    settings.workers = workers;
    std::string printed;
    settings.print = [&printed, shown](const std::string& text) {
      if (shown && !text.empty()) shown->push_back("print");
      printed += text;
    };
    if (shown) {
      settings.progress = [this, shown](const std::string& text) {
        shown->push_back(text.empty() ? "erase" : "show " + text);
        // "Deck 3 of 4: text" makes "shown-3-text".
        if (!text.empty()) {
          WriteTextFile(scratch.Join("shown-" + text.substr(5, text.find(' ', 5) - 5) + "-" +
                                     text.substr(text.find(": ") + 2)),
                        "");
        }
      };
    }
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

TEST_F(BatchPoolTest, TheRunShowsTheProgressOfTheEarliestJobWithOne) {
  // The first job shows A, and A2 once the second job has sent B, which must not show while A2 is up.
  // The second job dies with B shown. The third job, on the first one's worker, shows A2 again.
  const std::vector<ConversionJob> jobs = {
      Job("showA+wait-for-shown-1-A+wait-for-sent-B+showA2+wait-for-shown-1-A2"),
      Job("wait-for-shown-1-A+showB+make-sent-B+wait-for-shown-2-B+crash"),
      Job("showA2+wait-for-shown-3-A2")};
  int exitCode = 0;
  std::vector<std::string> shown;
  const std::string printed = RunJobs(jobs, 2, &exitCode, {}, &shown);
  const std::string crashed =
      "\"" + jobs[1].inputPath + "\" ==> \"" + jobs[1].outputPath +
      "\"\nsaw the flag\nsaw the flag\nhalf a job\n[FAILED] The worker converting this "
      "deck stopped: it ended unexpectedly (signal 9).\n" +
      JobResultLine(-3, jobs[1].outputPath);
  EXPECT_EQ(Lines(jobs[0], "saw the flag\nsaw the flag\nsaw the flag\n", true) + crashed +
                Lines(jobs[2], "saw the flag\n", true),
            printed);
  EXPECT_EQ(1, exitCode);
  // B only once the first job has ended, and gone before the lines of its job; whether the third
  // job's A2 came before the second job died or after decides between two orders.
  const std::vector<std::string> start = {"show Deck 1 of 3: A", "show Deck 1 of 3: A2",
                                          "show Deck 2 of 3: B", "print"};
  std::vector<std::string> erasedFirst = start, replaced = start;
  for (const char* entry : {"erase", "print", "show Deck 3 of 3: A2", "erase", "print"})
    erasedFirst.push_back(entry);
  for (const char* entry : {"show Deck 3 of 3: A2", "print", "erase", "print"}) replaced.push_back(entry);
  EXPECT_TRUE(shown == erasedFirst || shown == replaced) << ::testing::PrintToString(shown);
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
