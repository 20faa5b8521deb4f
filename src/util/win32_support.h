// Pieces that every Windows-only source file shares: a kernel handle owned once, and the system's
// text for an error code. Include only from *_win32.cpp files.
#pragma once

#include <windows.h>

#include <string>

// Closes a kernel handle once, when the owner goes away or asks for it.
class ScopedHandle {
 public:
  explicit ScopedHandle(HANDLE handle = nullptr) : handle_(handle) {}
  ~ScopedHandle() { Close(); }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;

  HANDLE* Receive() { return &handle_; }
  HANDLE Get() const { return handle_; }
  void Reset(HANDLE handle) {
    Close();
    handle_ = handle;
  }
  void Close() {
    if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_;
};

// Starts `commandLine` (program first, quoted as the child's runtime reads it) as a child process, the
// program named by `program` or, where that is null, by the command line's first word. With `output`
// set, the child runs hidden with its standard output and error there and no standard input; else it
// shares our console and streams. False with GetLastError() telling why.
bool StartWin32Child(const char* program, const std::string& commandLine, HANDLE output, ScopedHandle* process,
                     ScopedHandle* thread);

// The system's text for an error code (a Win32 code or an HRESULT) without the trailing line end;
// empty when the system has none.
std::string Win32ErrorText(DWORD code);
// The same, or "error <code>" when the system has no text.
std::string Win32ErrorTextOrCode(DWORD code);
