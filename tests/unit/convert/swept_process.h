// A running copy of an idle program under a file name chosen by a test, for the process sweep to
// find; ended by the test if the sweep leaves it.
#pragma once

#include <cstdint>
#include <string>

#include "unit/test_support.h"

class SweptProcess {
 public:
  // Starts the copy `dir`/`folder`/`name` and returns once the system knows it by that name.
  SweptProcess(const ScratchDir& dir, const std::string& folder, const std::string& name);
  ~SweptProcess();
  SweptProcess(const SweptProcess&) = delete;
  SweptProcess& operator=(const SweptProcess&) = delete;

  long pid() const { return pid_; }
  const std::string& name() const { return name_; }
  bool Running();
  // Waits for the process to end; whether it ended the way the sweep ends a process (killed on
  // Linux, terminated with the still-active code 259 on Windows).
  bool EndedBySweep();

 private:
  std::string name_;
  long pid_ = 0;
  std::intptr_t handle_ = 0;
  bool ended_ = false;
};
