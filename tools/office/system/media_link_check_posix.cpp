#include <sys/stat.h>

#include <cerrno>

#include "system/media_link_check.h"
#include "util/path_text.h"

namespace {

// What a path names that is no regular file, in a word; "" for a regular file.
std::string KindOfNonFile(const struct stat& info) {
  if (S_ISREG(info.st_mode)) return "";
  if (S_ISFIFO(info.st_mode)) return "a FIFO";
  if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return "a device";
  if (S_ISDIR(info.st_mode)) return "a folder";
  if (S_ISSOCK(info.st_mode)) return "a socket";
  return "no regular file";
}

}  // namespace

std::string MediaLinkRefusal(const std::string& url, const std::string& localPath) {
  if (url.empty()) return "a media shape without a file";
  if (StartsWithNoCase(url, "vnd.sun.star.Package:")) return "";
  if (!StartsWithNoCase(url, "file:") || localPath.empty()) return "\"" + url + "\" is not a local file";
  struct stat info;
  // Followed where it is a symbolic link: what counts is what GStreamer would open.
  if (stat(localPath.c_str(), &info) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return "the linked file \"" + localPath + "\" is missing";
    return "the linked file \"" + localPath + "\" cannot be read";
  }
  const std::string kind = KindOfNonFile(info);
  return kind.empty() ? "" : "the linked file \"" + localPath + "\" is " + kind + ", not a file";
}
