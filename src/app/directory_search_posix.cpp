#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <memory>

#include "app/directory_search.h"
#include "app/wildcard_match.h"
#include "util/debug_print.h"
#include "util/path_text.h"
#include "util/posix_support.h"
#include "util/printable_text.h"
#include "util/system_error.h"

namespace {

// A link to a folder counts as a folder; an entry that cannot be examined counts as a file, so that
// the conversion reports what is wrong with it.
bool IsFolder(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string RealPath(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
  return resolved ? std::string(resolved.get()) : std::string();
}


// Where a dangling link points, as text: its target taken from the folder that holds it.
std::string DanglingTarget(const std::string& folder, const std::string& path) {
  char buffer[PATH_MAX];
  const ssize_t length = readlink(path.c_str(), buffer, sizeof buffer - 1);
  if (length <= 0) return "";
  const std::string target(buffer, static_cast<std::size_t>(length));
  return "/" + WithoutDotSegments(target[0] == '/' ? target : folder + "/" + target);
}

// Whether the entry is a symbolic link whose file lies outside the searched folder (and the
// folders below it): a downloaded folder's "appendix.pptx -> ../private/minutes.pptx" would
// otherwise convert a file that the folder does not hold. A dangling link is judged by where it
// points (one inside is kept, and its conversion says that the file does not exist).
bool IsLinkOutOfFolder(const char* where, const std::string& path, std::string* target) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return false;
  std::string folder = RealPath(where);
  if (folder.empty()) return true;
  *target = RealPath(path);
  if (target->empty()) *target = DanglingTarget(folder, path);
  if (target->empty()) return true;
  if (folder.back() != '/') folder += '/';
  return target->compare(0, folder.size(), folder) != 0;
}

}  // namespace

void FindMatchingFiles(const std::string& folder, const std::string& namePattern,
                       std::vector<std::string>& names) {
  const char* where = folder.empty() ? "." : folder.c_str();
  DirHandle dir(opendir(where));
  if (!dir) {
    if (errno != ENOENT && errno != ENOTDIR)
      DebugLine("%s", PrintableText(CallFailed("opendir(\"" + std::string(where) + "\")")).c_str());
    return;
  }
  std::vector<std::string> found;
  while (const dirent* entry = readdir(dir.get())) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    if (!MatchesWildcard(namePattern.c_str(), name) || IsFolder(folder + name)) continue;
    std::string target;
    if (IsLinkOutOfFolder(where, folder + name, &target)) {
      DebugLine("\"%s\" is skipped: it links to \"%s\", outside the folder.",
                PrintableText(folder + name).c_str(), PrintableText(target).c_str());
      continue;
    }
    found.emplace_back(name);
  }
  // std::string compares its characters as unsigned bytes: the order of strcmp.
  std::sort(found.begin(), found.end());
  names.insert(names.end(), found.begin(), found.end());
}
