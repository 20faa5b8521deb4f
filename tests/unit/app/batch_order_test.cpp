#include "app/batch_order.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "util/paths.h"

namespace {

// What a conversion of a job does, scripted by its input's name: "fail" in it fails (-2, nothing
// written); else the output is written (1).
JobOutcome Scripted(const ConversionJob& job) {
  if (job.inputPath.find("fail") != std::string::npos) return {-2, false};
  return {1, true};
}

std::string LinesOf(const ConversionJob& job, const JobOutcome& outcome) {
  return "\"" + job.inputPath + "\" ==> \"" + job.outputPath + "\"\n" +
         (outcome.written ? "[OK] " + job.outputPath + "\n" : "[Error] " + job.outputPath + "\n");
}

struct Outcome {
  std::string printed;
  int exitCode;
  int mostAtOnce;
};

// Runs `jobs` with up to `slots` conversions at once over a file system of `existing` outputs; when
// several run, `pick` chooses which of them ends next. Checks on the way that no two running jobs
// share a path.
Outcome Simulate(const std::vector<ConversionJob>& jobs, bool skip, std::set<std::string> existing, int slots,
             const std::function<std::size_t(std::size_t running)>& pick) {
  BatchOrder order(jobs, skip, [&existing](const std::string& path) { return existing.count(path) > 0; });
  Outcome run{std::string(), 0, 0};
  std::vector<int> running;
  for (;;) {
    run.printed += order.TakePrintable();
    while (int(running.size()) < slots) {
      const int next = order.NextToStart();
      if (next < 0) break;
      auto same = [](const std::string& x, const std::string& y) { return ComparePathsNoCase(x.c_str(), y.c_str()) == 0; };
      for (int other : running) {
        const ConversionJob &a = order.Job(next), &b = order.Job(other);
        EXPECT_FALSE(same(a.outputPath, b.outputPath) || same(a.inputPath, b.outputPath) ||
                     same(a.outputPath, b.inputPath))
            << a.inputPath << " runs beside " << b.inputPath;
      }
      running.push_back(next);
    }
    run.printed += order.TakePrintable();
    run.mostAtOnce = std::max(run.mostAtOnce, int(running.size()));
    if (running.empty()) break;
    const std::size_t ending = pick(running.size());
    const int index = running[ending];
    running.erase(running.begin() + long(ending));
    const JobOutcome outcome = Scripted(order.Job(index));
    if (outcome.written) existing.insert(order.Job(index).outputPath);
    order.Finish(index, LinesOf(order.Job(index), outcome), outcome.result, outcome.written);
  }
  EXPECT_TRUE(order.AllPrinted());
  run.exitCode = order.ExitCode();
  return run;
}

// The batch one job after another, as a run with one worker does it: a job prints as it goes.
Outcome InTurn(const std::vector<ConversionJob>& jobs, bool skip, std::set<std::string> existing) {
  BatchOrder order(jobs, skip, [&existing](const std::string& path) { return existing.count(path) > 0; });
  Outcome run{std::string(), 0, 1};
  auto convert = [&](const ConversionJob& job) {
    const JobOutcome outcome = Scripted(job);
    if (outcome.written) existing.insert(job.outputPath);
    run.printed += LinesOf(job, outcome);
    return outcome;
  };
  run.exitCode = RunInTurn(order, convert, [&run](const std::string& text) { run.printed += text; });
  EXPECT_TRUE(order.AllPrinted());
  return run;
}

std::size_t OldestFirst(std::size_t) { return 0; }
std::size_t NewestFirst(std::size_t running) { return running - 1; }

const std::vector<ConversionJob> kMixedBatch = {
    {"/d/a.pptx", "/o/a.pdf"},        {"/d/b-fail.ppt", "/o/b.pdf"}, {"/d/b.pptx", "/o/b.pdf"},
    {"/d/c.ppt", "/o/c.pdf"},         {"/d/c.pptx", "/o/C.PDF"},     {"/d/kept.pptx", "/o/kept.pdf"},
    {"/d/e.pptx", "/o/e.pdf"},        {"/o/e.pdf", "/o/e2.pdf"},     {"/d/f-fail.pptx", "/o/f.pdf"},
    {"/d/g.pptx", "/o/g.pdf"},        {"/d/h.pptx", "/o/h.pdf"},     {"/d/i-fail.pptx", "/o/i.pdf"},
};

TEST(BatchOrderTest, OneAtATimeSkipsRefusesTwinsAndGivesTheLastResult) {
  const Outcome run = InTurn(kMixedBatch, true, {"/o/kept.pdf"});
  std::string expected;
  auto converted = [&](const char* in, const char* out, bool ok) {
    expected += std::string("\"") + in + "\" ==> \"" + out + "\"\n" + (ok ? "[OK] " : "[Error] ") + out + "\n";
  };
  converted("/d/a.pptx", "/o/a.pdf", true);
  converted("/d/b-fail.ppt", "/o/b.pdf", false);
  converted("/d/b.pptx", "/o/b.pdf", true);  // its twin wrote nothing: this one is converted
  converted("/d/c.ppt", "/o/c.pdf", true);
  expected += "\"/d/c.pptx\" ==> \"/o/C.PDF\"\n[Error] \"/d/c.pptx\" is not converted: its output \"/o/C.PDF\" "
              "was written from \"/d/c.ppt\" in this run.\n";
  expected += "[skip] /d/kept.pptx ==> /o/kept.pdf\n";
  converted("/d/e.pptx", "/o/e.pdf", true);
  converted("/o/e.pdf", "/o/e2.pdf", true);
  converted("/d/f-fail.pptx", "/o/f.pdf", false);
  converted("/d/g.pptx", "/o/g.pdf", true);
  converted("/d/h.pptx", "/o/h.pdf", true);
  converted("/d/i-fail.pptx", "/o/i.pdf", false);
  EXPECT_EQ(expected, run.printed);
  EXPECT_EQ(-2, run.exitCode);
}

TEST(BatchOrderTest, ManyAtOnceGiveTheSameLinesAndExitCodeWhateverEndsFirst) {
  struct Variant {
    std::vector<ConversionJob> jobs;
    bool skip;
    std::set<std::string> existing;
  };
  std::vector<ConversionJob> twinsOnly = {{"/d/t.ppt", "/o/t.pdf"}, {"/d/t.pptx", "/o/t.pdf"},
                                          {"/d/t.odp", "/o/T.pdf"}, {"/d/u.pptx", "/o/u.pdf"}};
  std::vector<ConversionJob> lastSkipped = {{"/d/x-fail.pptx", "/o/x.pdf"}, {"/d/y.pptx", "/o/y.pdf"}};
  const Variant variants[] = {
      {kMixedBatch, true, {"/o/kept.pdf"}},
      {kMixedBatch, false, {"/o/kept.pdf"}},
      {twinsOnly, true, {}},
      {lastSkipped, true, {"/o/y.pdf"}},  // exit code: the failed first job's
  };
  for (std::size_t v = 0; v < sizeof variants / sizeof variants[0]; ++v) {
    const Variant& variant = variants[v];
    const Outcome inTurn = InTurn(variant.jobs, variant.skip, variant.existing);
    for (int slots : {1, 2, 3, 8}) {
      std::mt19937 random(unsigned(slots * 7 + v));
      const std::function<std::size_t(std::size_t)> picks[] = {
          OldestFirst, NewestFirst, [&random](std::size_t running) { return std::size_t(random() % running); }};
      for (const auto& pick : picks) {
        const Outcome pooled = Simulate(variant.jobs, variant.skip, variant.existing, slots, pick);
        EXPECT_EQ(inTurn.printed, pooled.printed) << "variant " << v << ", " << slots << " at once";
        EXPECT_EQ(inTurn.exitCode, pooled.exitCode) << "variant " << v << ", " << slots << " at once";
      }
    }
  }
  // The pool is used: several jobs did run at once.
  EXPECT_EQ(3, Simulate(kMixedBatch, true, {"/o/kept.pdf"}, 3, NewestFirst).mostAtOnce);
}

TEST(BatchOrderTest, AJobWaitsForARunningJobThatSharesAPath) {
  struct Case {
    ConversionJob running, next;
    bool waits;
  };
  const Case cases[] = {
      {{"/d/a.ppt", "/o/a.pdf"}, {"/d/a.pptx", "/o/A.pdf"}, true},   // twins: the first's end decides
      {{"/d/a.pptx", "/d/b.pptx"}, {"/d/b.pptx", "/o/b.pdf"}, true},  // reads what the first writes
      {{"/d/a.pptx", "/o/a.pdf"}, {"/d/z.pptx", "/d/a.pptx"}, true},  // would replace what the first reads
      {{"/d/a.pptx", "/o/a.pdf"}, {"/d/b.pptx", "/o/b.pdf"}, false},
      {{"/d/a.pptx", "/o/a.pdf"}, {"/d/a.pdf.pptx", "/o/a.pdf.pdf"}, false},
  };
  for (const Case& c : cases) {
    BatchOrder order({c.running, c.next}, false, [](const std::string&) { return false; });
    ASSERT_EQ(0, order.NextToStart());
    int next = order.NextToStart();
    EXPECT_EQ(c.waits ? -1 : 1, next) << c.next.inputPath;
    order.Finish(0, "first\n", 1, true);
    // Now it is decided: started, or refused as a twin.
    if (c.waits) next = order.NextToStart();
    if (next >= 0) order.Finish(next, "second\n", 1, true);
    order.TakePrintable();
    EXPECT_TRUE(order.AllPrinted()) << c.next.inputPath;
  }
}

TEST(BatchOrderTest, ALaterJobsLinesWaitForEveryEarlierJob) {
  BatchOrder order({{"/d/a.pptx", "/o/a.pdf"}, {"/d/b.pptx", "/o/b.pdf"}, {"/d/c.pptx", "/o/c.pdf"}}, true,
                   [](const std::string& path) { return path == "/o/c.pdf"; });
  ASSERT_EQ(0, order.NextToStart());
  ASSERT_EQ(1, order.NextToStart());
  EXPECT_EQ(-1, order.NextToStart());  // c is skipped on the way
  order.Finish(1, "b\n", 1, true);
  EXPECT_EQ("", order.TakePrintable());
  EXPECT_FALSE(order.AllPrinted());
  order.Finish(0, "a\n", -3, false);
  EXPECT_EQ("a\nb\n[skip] /d/c.pptx ==> /o/c.pdf\n", order.TakePrintable());
  EXPECT_EQ("", order.TakePrintable());
  EXPECT_TRUE(order.AllPrinted());
  EXPECT_EQ(1, order.ExitCode());  // the skipped last job does not count
}

TEST(BatchOrderTest, EveryJobSkippedGivesZero) {
  BatchOrder order({{"/d/a.pptx", "/o/a.pdf"}, {"/d/b.pptx", "/o/b.pdf"}}, true,
                   [](const std::string&) { return true; });
  EXPECT_EQ(-1, order.NextToStart());
  EXPECT_EQ("[skip] /d/a.pptx ==> /o/a.pdf\n[skip] /d/b.pptx ==> /o/b.pdf\n", order.TakePrintable());
  EXPECT_EQ(0, order.ExitCode());
}

TEST(BatchOrderTest, TwinsAreNamesThatTheFileSystemTakesForOne) {
  // "A.pptx" and "a.pptx" in one folder: two files on Linux, whose outputs are two files too; one
  // file on Windows, where the second is refused as the first's twin.
  const std::vector<ConversionJob> jobs = {{"/d/A.pptx", "/o/A.pdf"}, {"/d/a.pptx", "/o/a.pdf"}};
  BatchOrder order(
      jobs, false, [](const std::string&) { return false; }, ComparePathsAsTheFileSystemDoes);
  ASSERT_EQ(0, order.NextToStart());
#ifdef _WIN32
  const bool twins = true;
#else
  const bool twins = false;
#endif
  EXPECT_EQ(twins ? -1 : 1, order.NextToStart());  // a twin waits for the first's end
  order.Finish(0, "A\n", 1, true);
  if (twins) {
    EXPECT_EQ(-1, order.NextToStart());
    EXPECT_NE(std::string::npos, order.TakePrintable().find("is not converted: its output"));
  } else {
    order.Finish(1, "a\n", 1, true);
    EXPECT_EQ("A\na\n", order.TakePrintable());
  }
  EXPECT_TRUE(order.AllPrinted());
  const std::vector<ConversionJob> written = {jobs[0]};
  EXPECT_EQ(twins, EarlierJobWithOutput(jobs[1], written, ComparePathsAsTheFileSystemDoes) != nullptr);
  // Windows' rule stays the rule where no other is given, on every platform.
  EXPECT_NE(nullptr, EarlierJobWithOutput(jobs[1], written));
}

TEST(EarlierJobWithOutputTest, FindsAnEarlierOutputOfTheSameNameInAnyCase) {
  const std::vector<ConversionJob> written = {{"/d/SampleShow.ppt", "/d/SampleShow.pdf"},
                                              {"/d/other.pptx", "/d/other.pdf"}};
  const ConversionJob twin = {"/d/SampleShow.pptx", "/d/sampleshow.PDF"};
  const ConversionJob fresh = {"/d/third.pptx", "/d/third.pdf"};
  const ConversionJob* found = EarlierJobWithOutput(twin, written);
  ASSERT_NE(nullptr, found);
  EXPECT_EQ("/d/SampleShow.ppt", found->inputPath);
  EXPECT_EQ(nullptr, EarlierJobWithOutput(fresh, written));
  EXPECT_EQ(nullptr, EarlierJobWithOutput(twin, {}));
}

}  // namespace
