// Copies of the plain idle stand-in (not the COM stand-in, whose abrupt end would leave its class
// registered). Its image is loaded once it has set the event named on its command line; before that
// the sweep could not see its name.
#include <gtest/gtest.h>
#include <windows.h>

#include "unit/convert/swept_process.h"

namespace {

constexpr DWORD kStillActive = 259;
constexpr DWORD kGuardMilliseconds = 60000;  // only against a hang; nothing is timed

HANDLE Handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

SweptProcess::SweptProcess(const ScratchDir& dir, const std::string& folder, const std::string& name)
    : name_(name) {
  static int counter = 0;
  MakeDirectory(dir.Join(folder));
  const std::string path = dir.Join(folder) + "\\" + name;
  const std::string program = std::string(SLIDAREX_STANDIN_DIR) + "/idle_process.exe";
  EXPECT_TRUE(CopyFileA(program.c_str(), path.c_str(), FALSE)) << program;
  const std::string eventName =
      "slidarex-idle-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter);
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, eventName.c_str());
  std::string commandLine = "\"" + path + "\" 120 " + eventName;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info = {};
  EXPECT_TRUE(CreateProcessA(path.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &startup, &info))
      << path << " error " << GetLastError();
  handle_ = reinterpret_cast<std::intptr_t>(info.hProcess);
  pid_ = long(info.dwProcessId);
  if (info.hThread) CloseHandle(info.hThread);
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(ready, kGuardMilliseconds)) << path;
  CloseHandle(ready);
}

SweptProcess::~SweptProcess() {
  if (!handle_) return;
  if (WaitForSingleObject(Handle(handle_), 0) == WAIT_TIMEOUT) TerminateProcess(Handle(handle_), 7);
  CloseHandle(Handle(handle_));
}

bool SweptProcess::Running() { return WaitForSingleObject(Handle(handle_), 0) == WAIT_TIMEOUT; }

bool SweptProcess::EndedBySweep() {
  if (WaitForSingleObject(Handle(handle_), kGuardMilliseconds) != WAIT_OBJECT_0) return false;
  DWORD code = 0;
  GetExitCodeProcess(Handle(handle_), &code);
  return code == kStillActive;
}
