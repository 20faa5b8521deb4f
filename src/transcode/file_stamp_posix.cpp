#include <sys/stat.h>

#include "transcode/file_stamp.h"

FileStamp StampFile(const char* path) {
  FileStamp stamp;
  struct stat info;
  if (!path || stat(path, &info) != 0 || S_ISDIR(info.st_mode)) return stamp;
  stamp.exists = true;
  stamp.size = static_cast<std::uint64_t>(info.st_size);
  stamp.modified = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  // A file replaced by another one under the same name (written elsewhere, then renamed) has a new inode.
  stamp.fileId = static_cast<std::uint64_t>(info.st_ino);
  return stamp;
}
