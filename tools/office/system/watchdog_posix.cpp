/*
 * One thread sleeps until a call is armed, then until its deadline; Arm and Disarm change the
 * shared state under the mutex and notify, so that the thread looks at it again.
 */
#include "system/watchdog.h"

#include <signal.h>

Watchdog::Watchdog() : thread_([this] { Run(); }) {}

Watchdog::~Watchdog() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void Watchdog::Arm(pid_t group, std::int64_t limitMs) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    armed_ = true;
    group_ = group;
    deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    expired_ = false;
  }
  changed_.notify_all();
}

void Watchdog::Disarm() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    armed_ = false;
  }
  changed_.notify_all();
}

void Watchdog::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    // When the wait times out, an Arm or Disarm may still get the mutex first, so the flag and the
    // clock are both checked again before the kill.
    if (!armed_) {
      changed_.wait(lock);
    } else if (changed_.wait_until(lock, deadline_) == std::cv_status::timeout && armed_ &&
               std::chrono::steady_clock::now() >= deadline_) {
      armed_ = false;
      expired_ = true;
      // Only the instance's own group: it was started with setpgid(0, 0), so this is never ours.
      if (group_ > 1) kill(-group_, SIGKILL);
    }
  }
}
