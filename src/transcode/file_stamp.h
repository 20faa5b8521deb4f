// What a file looked like at one moment, to tell whether something wrote it since.
#pragma once

#include <cstdint>

struct FileStamp {
  bool exists = false;
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // last write time in the file system's finest unit
  std::uint64_t fileId = 0;   // identity of the file behind the name, where the system gives one
};

// The stamp of `path`; `exists` is false when no file of that name can be examined.
FileStamp StampFile(const char* path);

// True when `path` exists now and differs from `before` (or `before` did not exist).
bool FileWrittenSince(const FileStamp& before, const char* path);
