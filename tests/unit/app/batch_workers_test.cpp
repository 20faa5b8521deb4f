/*
 * Checks, mostly through tables of inputs and expected answers, how many workers a batch may use
 * and when another job may start. Parsers turn the text of a setting, of /proc files and of
 * control group files into numbers, and small rules turn numbers into a worker count or a yes or
 * no. Where a memory size or a load is -1, it is not known, and the rules then leave that bound
 * out instead of refusing.
 */
#include "app/batch_workers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A leading zero passes only within two digits: "08" gives 8, but "064" is refused although 64 is
// in range.
TEST(ParseJobsSettingTest, AcceptsAWholeNumberFromOneTo64Only) {
  struct {
    const char* text;
    int workers;  // 0: refused
  } cases[] = {
      {"1", 1}, {"3", 3}, {"16", 16}, {"64", 64}, {"08", 8},
      {"0", 0}, {"65", 0}, {"100", 0}, {"", 0}, {" 2", 0}, {"2 ", 0}, {"+2", 0}, {"-1", 0},
      {"2.0", 0}, {"two", 0}, {"4x", 0}, {"0x10", 0}, {"064", 0},
  };
  for (const auto& c : cases) {
    // No accepted row gives -7, so finding it afterwards shows that a refused text left the
    // caller's value untouched.
    int workers = -7;
    EXPECT_EQ(c.workers != 0, ParseJobsSetting(c.text, &workers)) << '"' << c.text << '"';
    EXPECT_EQ(c.workers != 0 ? c.workers : -7, workers) << '"' << c.text << '"';
  }
}

// The smaller of the cores and the whole shares that fit in memory, kept between 1 and
// kMaxBatchWorkers: 16 cores with 5.5 shares give 5, and less than one share still gives 1.
TEST(AffordableWorkersTest, ACorePerWorkerAndEnoughMemoryForEachInstance) {
  const std::int64_t share = kWorkerMemoryBytes;
  struct {
    int cores;
    std::int64_t available;
    int workers;
  } cases[] = {
      {2, 24 * share, 2},      {16, 100 * share, 16},  {16, 5 * share + share / 2, 5},
      {8, share - 1, 1},       {8, 0, 1},              {4, -1, 4},  // memory unknown: the cores decide
      {0, 10 * share, 1},      {200, 1000 * share, kMaxBatchWorkers},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.workers, AffordableWorkers(c.cores, c.available)) << c.cores << " cores, " << c.available;
  }
}

// The memory needed is the larger of the planned size and the largest worker measured (0: none
// yet). The sizes here are fixed, so the rows hold only while the planned size lies between 550
// and 700 MB.
TEST(RoomForAnotherJobTest, FollowsWhatWorkersReallyHold) {
  constexpr std::int64_t MB = std::int64_t(1) << 20;
  const struct {
    const char* what;
    int running;
    std::int64_t available, largest;
    bool room;
  } cases[] = {
      {"nothing runs: one job always starts", 0, 10 * MB, 1400 * MB, true},
      {"memory unknown: no bound", 3, -1, 1400 * MB, true},
      {"none measured yet: the planned 600 MB", 1, 700 * MB, 0, true},
      {"none measured yet, less than planned", 1, 500 * MB, 0, false},
      {"a deck of 152 effects made a worker of 1.33 GB", 1, 1000 * MB, 1362 * MB, false},
      {"room for one more of that size", 1, 1400 * MB, 1362 * MB, true},
      {"small workers never ask for less than planned", 2, 550 * MB, 200 * MB, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.room, RoomForAnotherJob(c.running, c.available, c.largest)) << c.what;
}

TEST(WorkersForJobsTest, NeverMoreThanTheJobs) {
  EXPECT_EQ(3, WorkersForJobs(3, 60));
  EXPECT_EQ(2, WorkersForJobs(8, 2));
  EXPECT_EQ(1, WorkersForJobs(8, 1));
  EXPECT_EQ(1, WorkersForJobs(8, 0));
  EXPECT_EQ(1, WorkersForJobs(0, 5));
}

TEST(MachineMemoryTextTest, ReadsMeminfoAndTheControlGroupsLimit) {
  const std::string meminfo =
      "MemTotal:       24683520 kB\nMemFree:        21935000 kB\nMemAvailable:   23822336 kB\nBuffers: 1 kB\n";
  EXPECT_EQ(std::int64_t(23822336) * 1024, AvailableFromMeminfo(meminfo));
  EXPECT_EQ(-1, AvailableFromMeminfo("MemTotal: 1 kB\nMemFree: 1 kB\n"));  // kernels before 3.14
  EXPECT_EQ(-1, AvailableFromMeminfo("XMemAvailable: 5 kB\n"));

  EXPECT_EQ("/user.slice/run-1.scope", CgroupPathFromProcSelf("0::/user.slice/run-1.scope\n"));
  EXPECT_EQ("/ci/job", CgroupPathFromProcSelf("12:memory:/old\n0::/ci/job\n"));
  EXPECT_EQ("", CgroupPathFromProcSelf("0::/\n"));
  EXPECT_EQ("", CgroupPathFromProcSelf("4:memory:/docker/abc\n"));  // version 1 only
  EXPECT_EQ("", CgroupPathFromProcSelf(""));
  // Version 1 names its controllers between the colons, separated by commas. One whole entry must
  // be "memory", so "cpuacct,memory" matches and "memoryx" does not.
  EXPECT_EQ("/docker/abc", CgroupV1MemoryPathFromProcSelf("5:cpu:/x\n4:memory:/docker/abc\n0::/\n"));
  EXPECT_EQ("/job", CgroupV1MemoryPathFromProcSelf("3:cpuacct,memory:/job"));
  EXPECT_EQ("", CgroupV1MemoryPathFromProcSelf("4:memory:/\n"));
  EXPECT_EQ("", CgroupV1MemoryPathFromProcSelf("4:memoryx:/a\n0::/b\n"));

  // Limit less usage: 4 GiB - 1 GiB = 3 GiB. Usage above the limit gives 0, which must stay
  // distinct from -1, no limit known.
  EXPECT_EQ(std::int64_t(3) << 30, CgroupRoom("4294967296\n", "1073741824\n"));
  EXPECT_EQ(0, CgroupRoom("1000\n", "2000\n"));
  EXPECT_EQ(-1, CgroupRoom("max\n", "1073741824\n"));
  EXPECT_EQ(-1, CgroupRoom("", ""));
}

}  // namespace

TEST(OthersCoresTest, FromTwoReadingsOfProcStatLessTheRunsOwnTicks) {
  CpuTicks before, after;
  ASSERT_TRUE(CpuTicksFromProcStat("cpu  100 0 50 800 50 0 0 0 0 0\ncpu0 50 0 25 400 25 0 0 0 0 0\n", &before));
  // Waiting for the disk counts as idle: 800 + 50 = 850.
  EXPECT_EQ(850u, before.idle);
  EXPECT_EQ(1000u, before.total);
  // 200 ticks later on two cores (a second): 150 busy, 50 idle (10 of them waiting for the disk).
  ASSERT_TRUE(CpuTicksFromProcStat("cpu  250 0 50 840 60 0 0 0 0 0\n", &after));
  // 150 busy ticks of 200 on two cores make 150 / 200 * 2 = 1.5. The run's own ticks, fourth
  // argument less third, come off the busy ones first, and the result never drops below 0.
  EXPECT_DOUBLE_EQ(1.5, OthersCores(before, after, 0, 0, 2));
  EXPECT_DOUBLE_EQ(0.5, OthersCores(before, after, 1000, 1100, 2));  // the run itself kept one core busy
  EXPECT_DOUBLE_EQ(0, OthersCores(before, after, 0, 400, 2));        // a child's time counted late
  EXPECT_DOUBLE_EQ(-1, OthersCores(after, after, 0, 0, 2));          // nothing passed
  EXPECT_DOUBLE_EQ(-1, OthersCores(after, before, 0, 0, 2));
  ASSERT_TRUE(CpuTicksFromProcStat("cpu 1 2 3 4\n", &after));  // the oldest kernels: four fields
  EXPECT_EQ(10u, after.total);
  for (const char* text : {"", "cpu0 1 2 3 4 5\n", "cpu 1 2 3\n", "intr 5\ncpu 1 2 3 4\n"})
    EXPECT_FALSE(CpuTicksFromProcStat(text, &after)) << text;
}

// What others and the running jobs leave must be nearly a whole core: 2 - 0.2 - 1 = 0.8 is enough,
// 2 - 0.9 - 1 = 0.1 is not.
TEST(CoreForAnotherJobTest, EachRunningJobTakesACore) {
  struct {
    int cores;
    double others;
    int running;
    bool start;
  } cases[] = {
      {2, 0.0, 1, true},   // a quiet machine: the second core is free
      {2, 0.9, 1, false},  // another conversion takes it
      {2, 0.2, 1, true},   // a little background work
      {4, 1.0, 2, true},
      {4, 1.0, 3, false},
      {2, -1, 1, true},    // not measured yet
      {1, 0.0, 1, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.start, CoreForAnotherJob(c.cores, c.others, c.running)) << c.cores << " " << c.others << " " << c.running;
}
