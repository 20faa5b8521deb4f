/*
 * Adds up memory or processor ticks over a process tree from the text files in /proc. Each total
 * takes its own snapshot: ProcessTree reads the parent links afresh and walks down from the root,
 * then one more file is read per process. The parsers work on plain text and return -1 for text
 * that does not fit, which the sums count as 0.
 */
#include "util/process_memory_posix.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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
    // /proc also holds entries such as "meminfo"; only names that are a positive number throughout
    // are processes.
    if (pid <= 0 || *end != '\0') continue;
    const pid_t parent = ParentFromStat(ReadWholeFile("/proc/" + std::string(entry->d_name) + "/stat"));
    // A parent of 0 (no parent) or -1 (unparsable text) gives no link.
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
  // Searching from the end skips parentheses within the name: "7 (a) b) S 1" leaves " S 1", so the
  // parent is 1.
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

std::int64_t CpuTicksFromStat(const std::string& stat) {
  const std::size_t nameEnd = stat.rfind(')');
  if (nameEnd == std::string::npos) return -1;
  std::istringstream fields(stat.substr(nameEnd + 1));
  std::string field;
  // After the name: state, then 10 numbers up to majflt, then utime stime cutime cstime.
  for (int i = 0; i < 11; ++i) {
    if (!(fields >> field)) return -1;
  }
  long long utime = 0, stime = 0, cutime = 0, cstime = 0;
  if (!(fields >> utime >> stime >> cutime >> cstime)) return -1;
  return utime + stime + cutime + cstime;
}

namespace {

// `root` and all its descendants; none when `root` is gone.
std::vector<pid_t> ProcessTree(pid_t root) {
  // Signal 0 is not delivered and only tests that the process exists; EPERM means that it does,
  // but may not be signalled.
  if (kill(root, 0) != 0 && errno != EPERM) return {};
  const std::multimap<pid_t, pid_t> children = ChildrenByParent();
  std::vector<pid_t> tree = {root};
  // The vector is both result and work queue: children are appended while it is walked. An index
  // is used because push_back may invalidate iterators.
  for (std::size_t i = 0; i < tree.size(); ++i) {
    auto range = children.equal_range(tree[i]);
    for (auto it = range.first; it != range.second; ++it) tree.push_back(it->second);
  }
  return tree;
}

}  // namespace

std::int64_t ResidentBytesOfTree(pid_t root) {
  std::int64_t total = 0;
  for (pid_t pid : ProcessTree(root)) total += ResidentBytes(pid);
  return total;
}

std::int64_t CpuTicksOfTree(pid_t root) {
  std::int64_t total = 0;
  for (pid_t pid : ProcessTree(root)) {
    // Without the lower bound of 0, a failed parse would take one tick off the total.
    total +=
        std::max<std::int64_t>(0, CpuTicksFromStat(ReadWholeFile("/proc/" + std::to_string(pid) + "/stat")));
  }
  return total;
}
