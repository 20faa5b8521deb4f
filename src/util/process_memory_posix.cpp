#include "util/process_memory_posix.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <vector>

#include "util/paths.h"
#include "util/posix_support.h"

namespace {

// Every process's parent, read once for one walk of the tree.
std::multimap<pid_t, pid_t> ChildrenByParent() {
  std::multimap<pid_t, pid_t> children;
  DirHandle proc(opendir("/proc"));
  if (!proc) return children;
  while (dirent* entry = readdir(proc.get())) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (pid <= 0 || *end != '\0') continue;
    const pid_t parent = ParentFromStat(ReadWholeFile("/proc/" + std::string(entry->d_name) + "/stat"));
    if (parent > 0) children.emplace(parent, pid_t(pid));
  }
  return children;
}

std::int64_t ResidentBytes(pid_t pid) {
  const std::int64_t pages = ResidentPagesFromStatm(ReadWholeFile("/proc/" + std::to_string(pid) + "/statm"));
  return pages < 0 ? 0 : pages * sysconf(_SC_PAGESIZE);
}

}  // namespace

pid_t ParentFromStat(const std::string& stat) {
  const std::size_t nameEnd = stat.rfind(')');
  if (nameEnd == std::string::npos) return -1;
  std::istringstream fields(stat.substr(nameEnd + 1));
  std::string state;
  long parent = -1;
  if (!(fields >> state >> parent)) return -1;
  return pid_t(parent);
}

std::int64_t ResidentPagesFromStatm(const std::string& statm) {
  std::istringstream fields(statm);
  long long size = 0, resident = 0;
  if (!(fields >> size >> resident)) return -1;
  return resident;
}

std::int64_t ResidentBytesOfTree(pid_t root) {
  const std::int64_t own = ResidentBytes(root);
  if (own == 0) return 0;
  const std::multimap<pid_t, pid_t> children = ChildrenByParent();
  std::int64_t total = 0;
  std::vector<pid_t> pending = {root};
  while (!pending.empty()) {
    const pid_t pid = pending.back();
    pending.pop_back();
    total += ResidentBytes(pid);
    auto range = children.equal_range(pid);
    for (auto it = range.first; it != range.second; ++it) pending.push_back(it->second);
  }
  return total;
}
