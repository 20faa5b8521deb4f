/*
 * Makes and deletes scratch folders on POSIX systems and clears away what ended processes left.
 * Both sweeps first collect matching names while the directory is open, and only after closing it
 * take locks and delete, so entries don't vanish under a running readdir. A name merely makes an
 * entry a candidate: the lock that RunLock takes from a dead run decides.
 */
#include <ftw.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "util/folders.h"
#include "util/path_text.h"
#include "util/posix_support.h"
#include "util/run_lock.h"

namespace {

int RemoveEntry(const char* path, const struct stat*, int type, struct FTW*) {
  // Another thread may be removing part of the same tree (a video's pictures while an interrupt
  // removes the whole scratch folder): what is gone already is no reason to stop.
  const int result = type == FTW_DP ? rmdir(path) : unlink(path);
  return result == 0 || errno == ENOENT ? 0 : result;
}

}  // namespace

std::string MakePrivateFolder(const std::string& pattern) {
  // mkdtemp overwrites the X characters in place, so it needs a writable, NUL-terminated copy of
  // the pattern.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  return mkdtemp(buffer.data()) ? std::string(buffer.data()) : std::string();
}

void RemoveTree(const std::string& path) {
  // FTW_DEPTH reports a folder after its contents, as rmdir needs it empty; FTW_PHYS reports a
  // link itself instead of walking its target.
  if (!path.empty()) nftw(path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

void RemoveDeadRunsLeftovers(const std::string& folder, const std::string& prefix,
                             const std::function<void(const std::string& name)>& alsoRemove) {
  std::vector<std::string> names;
  if (DirHandle dir{opendir(folder.c_str())}) {
    while (dirent* entry = readdir(dir.get())) {
      const std::string name = entry->d_name;
      if (name.compare(0, prefix.size(), prefix) != 0) continue;
      char* end = nullptr;
      const long pid = std::strtol(name.c_str() + prefix.size(), &end, 10);
      // With the prefix "run-", "run-123-ab" stops the number at '-' and is kept; "run-123" and
      // "run-x-1" are passed over.
      if (pid > 0 && *end == '-') names.push_back(name);
    }
  }
  const std::string base = folder + (folder.empty() || folder.back() != '/' ? "/" : "");
  for (const std::string& name : names) {
    const std::string path = base + name;
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid()) continue;
    RunLock proof;
    if (!proof.TakeFromDeadRun(path + "/" + kRunLockName)) continue;
    if (alsoRemove) alsoRemove(name);
    RemoveTree(path);  // the lock file with it; held until the folder is gone
  }
}

void RemoveDeadScratchFilesBeside(const std::string& folder) {
  std::vector<std::string> names;
  if (DirHandle dir{opendir(folder.empty() ? "." : folder.c_str())}) {
    while (dirent* entry = readdir(dir.get())) {
      if (IsScratchName(entry->d_name, nullptr)) names.push_back(entry->d_name);
    }
  }
  // An empty folder means the current one: it is opened as ".", but its names are used without a
  // prefix.
  const std::string base = folder.empty() ? "" : folder + (folder.back() == '/' ? "" : "/");
  for (const std::string& name : names) {
    RunLock proof;
    if (proof.TakeFromDeadRun(base + name)) proof.RemoveFile();
  }
}
