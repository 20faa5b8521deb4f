/*
 * Wraps two Windows calls: FormatMessageA for error texts and CreateProcessA for child processes.
 */
#include "util/win32_support.h"

#include <vector>

std::string Win32ErrorText(DWORD code) {
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system stores the address of its own buffer here,
  // hence the cast below and the LocalFree. It stays null when there is no text.
  char* text = nullptr;
  DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string result(text ? text : "", text ? length : 0);
  if (text) LocalFree(text);
  while (!result.empty() && (result.back() == '\n' || result.back() == '\r' || result.back() == ' '))
    result.pop_back();
  return result;
}

std::string Win32ErrorTextOrCode(DWORD code) {
  std::string text = Win32ErrorText(code);
  return text.empty() ? "error " + std::to_string(code) : text;
}

bool StartWin32Child(const char* program, const std::string& commandLine, HANDLE output, ScopedHandle* process,
                     ScopedHandle* thread) {
  // CreateProcessA may write into the command line, so it gets a copy of its own.
  std::vector<char> line(commandLine.begin(), commandLine.end());
  // The copied range has no terminator, and CreateProcessA needs one.
  line.push_back('\0');
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  if (output != nullptr) {
    // Without these flags the handles and wShowWindow below are ignored.
    startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    startup.hStdInput = nullptr;
    startup.hStdOutput = output;
    startup.hStdError = output;
  }
  PROCESS_INFORMATION info = {};
  // TRUE lets the child inherit handles; `output` must be inheritable for the child to write to
  // it.
  if (!CreateProcessA(program, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info))
    return false;
  // The caller's ScopedHandles now own both handles, and whatever they held before is closed.
  process->Reset(info.hProcess);
  thread->Reset(info.hThread);
  return true;
}
