/*
 * Answers the same questions with the ANSI calls of the Windows API, and compares paths without
 * regard to ASCII case.
 */
#include <windows.h>

#include <cstring>
#include <string>

#include "util/paths.h"
#include "util/paths_platform.h"

bool ReadCurrentDirectory(char* buffer, std::size_t size) {
  // The call takes the size as a DWORD, so a larger one would be cut by the cast.
  if (size == 0 || size > MAXDWORD) return false;
  DWORD length = GetCurrentDirectoryA(static_cast<DWORD>(size), buffer);
  // When the buffer is too small the call returns the size it needs, so a length of size or more
  // means the path was not stored.
  return length > 0 && length < size;
}

int QueryPathKind(const char* path) {
  std::string probe = path;
  // "D:\" and "\\server\share\" are roots and keep their separator; other folders lose it.
  bool isDriveRoot = probe.size() == 3 && probe[1] == ':';
  if (!isDriveRoot) {
    while (probe.size() > 1 && (probe.back() == '\\' || probe.back() == '/')) probe.pop_back();
  }
  DWORD attributes = GetFileAttributesA(probe.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return kPathMissing;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? kPathDirectory : kPathOther;
}

bool ReadExecutablePath(char* buffer, std::size_t size) {
  if (size == 0 || size > MAXDWORD) return false;
  DWORD length = GetModuleFileNameA(nullptr, buffer, static_cast<DWORD>(size));
  // A path that was cut returns the full size, so only a smaller length proves it complete.
  return length > 0 && length < size;
}

int ComparePathsAsTheFileSystemDoes(const char* a, const char* b) { return ComparePathsNoCase(a, b); }
