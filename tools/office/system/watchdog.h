// Bounds the time of each call into LibreOffice. UNO calls have no time limit of their own, so a
// thread watches the clock and, when a call overruns, kills the LibreOffice process group; the
// blocked call then returns with an exception and the caller sees Expired().
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class Watchdog {
 public:
  Watchdog();
  ~Watchdog();
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

  // Kills process group `group` unless Disarm() comes within `limitMs`.
  void Arm(pid_t group, std::int64_t limitMs);
  void Disarm();
  // Whether the last armed period ended by killing.
  bool Expired() const { return expired_; }

 private:
  void Run();

  std::mutex mutex_;
  std::condition_variable changed_;
  bool armed_ = false;
  bool stopping_ = false;
  pid_t group_ = 0;
  std::chrono::steady_clock::time_point deadline_;
  std::atomic<bool> expired_{false};
  std::thread thread_;
};

// Arms a watchdog for one scope.
class WatchdogScope {
 public:
  WatchdogScope(Watchdog& watchdog, pid_t group, std::int64_t limitMs) : watchdog_(watchdog) {
    watchdog_.Arm(group, limitMs);
  }
  ~WatchdogScope() { watchdog_.Disarm(); }

 private:
  Watchdog& watchdog_;
};
