#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "system/watchdog.h"

namespace {

// A child in a process group of its own that sleeps until it is killed.
pid_t StartSleepingGroup() {
  const pid_t child = fork();
  if (child == 0) {
    setpgid(0, 0);
    for (;;) pause();
  }
  setpgid(child, child);  // either side may come first
  return child;
}

// The child's status once it ends, waiting for as long as a slow machine may need; -1 if it still lives
// then (it is killed by the test).
int WaitForEnd(pid_t child, std::chrono::milliseconds bound) {
  const auto until = std::chrono::steady_clock::now() + bound;
  int status = 0;
  while (std::chrono::steady_clock::now() < until) {
    if (waitpid(child, &status, WNOHANG) == child) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(-child, SIGKILL);
  waitpid(child, &status, 0);
  return -1;
}

TEST(WatchdogTest, ACallThatOverrunsItsLimitHasItsGroupKilled) {
  Watchdog watchdog;
  const pid_t group = StartSleepingGroup();
  int status = -1;
  {
    WatchdogScope scope(watchdog, group, 100);
    status = WaitForEnd(group, std::chrono::seconds(60));
  }
  ASSERT_NE(-1, status) << "the group outlived its limit";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_TRUE(watchdog.Expired());
}

TEST(WatchdogTest, ACallThatEndsInTimeLeavesTheGroupAlone) {
  Watchdog watchdog;
  const pid_t group = StartSleepingGroup();
  { WatchdogScope scope(watchdog, group, 300); }
  // Past the limit that the scope had: nothing may come of it once the scope has ended.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_FALSE(watchdog.Expired());
  int status = 0;
  EXPECT_EQ(0, waitpid(group, &status, WNOHANG)) << "the group was ended";
  kill(-group, SIGKILL);
  waitpid(group, &status, 0);
}

TEST(WatchdogTest, ANewLimitReplacesTheOldOneAndExpiryIsForgotten) {
  Watchdog watchdog;
  const pid_t first = StartSleepingGroup();
  {
    WatchdogScope scope(watchdog, first, 50);
    ASSERT_NE(-1, WaitForEnd(first, std::chrono::seconds(60)));
  }
  ASSERT_TRUE(watchdog.Expired());
  const pid_t second = StartSleepingGroup();
  { WatchdogScope scope(watchdog, second, 60000); }
  EXPECT_FALSE(watchdog.Expired());
  int status = 0;
  EXPECT_EQ(0, waitpid(second, &status, WNOHANG));
  kill(-second, SIGKILL);
  waitpid(second, &status, 0);
}

}  // namespace
