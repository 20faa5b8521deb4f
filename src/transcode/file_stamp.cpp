/*
 * Decides whether a path was written by stamping it again and comparing size, time and identity.
 */
#include "transcode/file_stamp.h"

bool FileWrittenSince(const FileStamp& before, const char* path) {
  FileStamp after = StampFile(path);
  if (!after.exists) return false;
  if (!before.exists) return true;
  return after.size != before.size || after.modified != before.modified || after.fileId != before.fileId;
}
