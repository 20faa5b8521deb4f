#include <windows.h>

#include <ctime>
#include <vector>

#include "util/temp_files_platform.h"

// The system's own environment: unlike the C runtime's copy, it can hold a variable that is set
// but empty.
bool ReadEnvironmentVariable(const char* name, std::string* value) {
  std::vector<char> buffer(MAX_PATH);
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    DWORD length = GetEnvironmentVariableA(name, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return false;
      value->clear();
      return true;
    }
    if (length < buffer.size()) {
      value->assign(buffer.data(), length);
      return true;
    }
    buffer.resize(length);  // too small: `length` is the size needed, terminator included
  }
}

long long CurrentTimeSeconds() { return static_cast<long long>(std::time(nullptr)); }

int CurrentProcessId() { return static_cast<int>(GetCurrentProcessId()); }

const char* CurrentDriveRoot() { return "\\"; }

bool TempNameTaken(const char* path) {
  if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) return true;
  return GetLastError() == ERROR_ACCESS_DENIED;
}

bool EndsWithDirectorySeparator(const std::string& directory) {
  return EndsWithSeparatorByte(directory, [](unsigned char c) { return IsDBCSLeadByte(c) != FALSE; });
}

bool DeleteTempFile(const char* path) { return DeleteFileA(path) != FALSE; }

// A Windows process number is reused too quickly to prove that a file's run has gone.
void DeleteDeadRunsTempFiles(const std::string&, const std::string&) {}

// Nothing is swept here, so nothing needs the proof of a live run.
void HoldRunTempNamesLock(const std::string&, const std::string&, int) {}
void ReleaseRunTempNamesLock() {}
