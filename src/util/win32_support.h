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

// The system's text for an error code (a Win32 code or an HRESULT) without the trailing line end;
// empty when the system has none.
std::string Win32ErrorText(DWORD code);
// The same, or "error <code>" when the system has no text.
std::string Win32ErrorTextOrCode(DWORD code);
