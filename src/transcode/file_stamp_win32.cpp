/*
 * Stamps a file from its attributes, looked up by name; a null path, a failed query or a folder
 * leaves exists false.
 */
#include <windows.h>

#include "transcode/file_stamp.h"

FileStamp StampFile(const char* path) {
  FileStamp stamp;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!path || !GetFileAttributesExA(path, GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return stamp;
  stamp.exists = true;
  stamp.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  // Last write time in 100-nanosecond units.
  stamp.modified =
      static_cast<std::int64_t>((static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                                data.ftLastWriteTime.dwLowDateTime);
  // fileId stays 0, so size and time alone tell two stamps apart.
  return stamp;
}
