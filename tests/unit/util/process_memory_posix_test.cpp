#include "util/process_memory_posix.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "process/child_process_posix.h"
#include "unit/test_support.h"

namespace {

TEST(ParentFromStatTest, ReadsTheFieldAfterTheCommandName) {
  struct {
    std::string stat;
    pid_t parent;
  } cases[] = {
      {"1234 (soffice.bin) S 1200 1234 1200 0 -1 4194560", 1200},
      {"77 (a (b) c) R 76 77 1 0", 76},  // a name with spaces and parentheses
      {"9 ()) S 1 9 9 0", 1},
      {"", -1},
      {"12 (cut", -1},
      {"12 (name) S", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(c.parent, ParentFromStat(c.stat)) << c.stat;
}

TEST(ResidentPagesFromStatmTest, IsTheSecondNumber) {
  EXPECT_EQ(5032, ResidentPagesFromStatm("84311 5032 3051 2 0 6300 0\n"));
  EXPECT_EQ(-1, ResidentPagesFromStatm("84311"));
  EXPECT_EQ(-1, ResidentPagesFromStatm(""));
}

// Starts this test program in a child mode and waits for the first word it prints.
void StartAndAwaitWord(ChildProcess* child, std::vector<std::string> arguments) {
  int ready[2];
  ASSERT_EQ(0, pipe(ready));
  ChildOptions options;
  arguments.insert(arguments.begin(), TestBinaryPath());
  options.arguments = arguments;
  options.output = ready[1];
  std::string error;
  const bool started = child->Start(options, &error);
  close(ready[1]);
  char word[8] = {};
  const ssize_t got = started ? read(ready[0], word, sizeof word - 1) : -1;
  close(ready[0]);
  ASSERT_TRUE(started) << error;
  ASSERT_GT(got, 0);
}

// Holds argv[0] megabytes, says so on standard output, and waits to be stopped.
int HoldMemory(int argc, char** argv) {
  if (argc < 1) return 2;
  std::vector<char> held(std::size_t(std::stoi(argv[0])) << 20, 'x');
  std::printf("holding\n");
  std::fflush(stdout);
  for (;;) pause();
}
ChildMode holdMemoryMode("hold-memory", HoldMemory);

TEST(ResidentBytesOfTreeTest, CountsTheProcessAndWhatItStarted) {
  const std::int64_t alone = ResidentBytesOfTree(getpid());
  EXPECT_GT(alone, 0);
  ChildProcess child;
  StartAndAwaitWord(&child, {"--child-mode=hold-memory", "96"});
  if (HasFatalFailure()) return;

  const std::int64_t withChild = ResidentBytesOfTree(getpid());
  const std::int64_t childAlone = ResidentBytesOfTree(child.pid());
  EXPECT_GE(childAlone, std::int64_t(96) << 20);
  EXPECT_GE(withChild, alone + (std::int64_t(90) << 20));  // our own pages may shift a little meanwhile
  const pid_t pid = child.pid();
  child.Stop();
  EXPECT_EQ(0, ResidentBytesOfTree(pid));
}

TEST(CpuTicksFromStatTest, SumsUserAndSystemTimeWithWaitedChildren) {
  EXPECT_EQ(10 + 20 + 3 + 4,
            CpuTicksFromStat("1234 (soffice bin) S 1200 1234 1200 0 -1 4194560 500 0 0 0 10 20 3 4 20 0 1 0"));
  EXPECT_EQ(-1, CpuTicksFromStat("1234 (x) S 1200 1234 1200 0 -1 4194560 500 0 0 0 10 20"));
  EXPECT_EQ(-1, CpuTicksFromStat(""));
}

// Spends a third of a second of processor time, says so on standard output, and waits to be stopped.
int SpendProcessorTime(int, char**) {
  timespec used{};
  volatile unsigned long spin = 0;
  while (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used) == 0 && used.tv_sec == 0 && used.tv_nsec < 330000000) ++spin;
  std::printf("spent\n");
  std::fflush(stdout);
  for (;;) pause();
}
ChildMode spendMode("spend-processor-time", SpendProcessorTime);

TEST(CpuTicksOfTreeTest, CountsWhatTheProcessAndItsChildrenUsed) {
  ChildProcess child;
  StartAndAwaitWord(&child, {"--child-mode=spend-processor-time"});
  if (HasFatalFailure()) return;
  const std::int64_t third = sysconf(_SC_CLK_TCK) / 3;
  EXPECT_GE(CpuTicksOfTree(child.pid()), third - 2);  // the kernel counts in whole ticks
  EXPECT_GE(CpuTicksOfTree(getpid()), third - 2);
  const pid_t pid = child.pid();
  child.Stop();
  EXPECT_EQ(0, CpuTicksOfTree(pid));
}

}  // namespace
