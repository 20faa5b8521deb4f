#include <ftw.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "profile/profile_cache.h"
#include "util/folders.h"
#include "util/paths.h"
#include "util/posix_support.h"
#include "util/run_lock.h"

namespace {

constexpr char kNamePrefix[] = "office-profile-";
// The settings file of a profile that LibreOffice set up, with the setting that spares the self-tests.
constexpr char kSettingsFile[] = "/registrymodifications.xcu";
constexpr char kSetting[] = "ooSetupLastVersion";
constexpr char kUnfinishedPrefix[] = ".new-";  // then the process ID

// A folder of ours, really a folder (not a link to one).
bool IsOwnFolder(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid();
}

// Copies the folders and regular files below `from` into the existing folder `to`; anything else
// (links, sockets, pipes) is left out.
bool CopyTree(const std::string& from, const std::string& to) {
  DirHandle dir(opendir(from.c_str()));
  if (!dir) return false;
  while (dirent* entry = readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string source = from + "/" + name, target = to + "/" + name;
    struct stat info;
    if (lstat(source.c_str(), &info) != 0) return false;
    if (S_ISDIR(info.st_mode)) {
      if (mkdir(target.c_str(), 0700) != 0 || !CopyTree(source, target)) return false;
    } else if (S_ISREG(info.st_mode)) {
      if (!CopyFileBytes(source.c_str(), target.c_str())) return false;
    }
  }
  return true;
}

bool MakeFolders(const std::string& path) {
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
}

bool IsWholeProfile(const std::string& userDir) {
  return ReadWholeFile(userDir + kSettingsFile).find(kSetting) != std::string::npos;
}

std::uint64_t Fnv1a(const std::string& text) {
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
  return hash;
}

}  // namespace

std::string ProfileCacheFolder() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (cache && cache[0] == '/') return std::string(cache) + "/slidarex";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.cache/slidarex";
  return std::string();
}

std::string ProfileCacheName(const std::string& programDir, const std::string& buildId) {
  std::string identity = programDir + "\n" + buildId + "\n";
  struct stat info;
  if (stat((programDir + "/../share/registry/main.xcd").c_str(), &info) == 0) {
    identity += std::to_string(info.st_size) + " " + std::to_string(info.st_mtim.tv_sec) + "." +
                std::to_string(info.st_mtim.tv_nsec);
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(Fnv1a(identity)));
  return kNamePrefix + std::string(hex);
}

ProfileCache::ProfileCache(std::string folder, std::string name)
    : folder_(std::move(folder)), name_(std::move(name)) {}

bool ProfileCache::CopyInto(const std::string& userDir) const {
  const std::string kept = Path();
  if (kept.empty() || !IsOwnFolder(folder_) || !IsOwnFolder(kept)) return false;
  return IsWholeProfile(kept) && CopyTree(kept, userDir);
}

void ProfileCache::Keep(const std::string& userDir) const {
  const std::string kept = Path();
  if (kept.empty() || !IsWholeProfile(userDir)) return;
  if (!MakeFolders(folder_) || !IsOwnFolder(folder_)) return;
  if (IsOwnFolder(kept)) {
    if (IsWholeProfile(kept)) return;
    RemoveTree(kept);  // damaged: replaced
  }
  // Made under a name of its own and renamed into place whole, so that a run beside this one never
  // copies half a profile.
  const std::string fresh =
      MakePrivateFolder(folder_ + "/" + kUnfinishedPrefix + std::to_string(getpid()) + "-" + name_ + "-XXXXXX");
  if (fresh.empty()) return;
  // While it is copied, the lock inside says that a live run makes it; it goes before the copy takes
  // its place (a folder without it is never taken for a dead run's).
  RunLock making;
  std::string error;
  const bool locked = making.Hold(fresh + "/" + kRunLockName, false, &error);
  const bool copied = locked && CopyTree(userDir, fresh);
  making.RemoveFile();
  if (!copied || rename(fresh.c_str(), kept.c_str()) != 0) {
    RemoveTree(fresh);
    return;
  }
  // Copies for other installations (an older LibreOffice), and unfinished ones of runs that are gone.
  std::vector<std::string> stale;
  if (DirHandle dir{opendir(folder_.c_str())}) {
    const std::string prefix = kNamePrefix;
    while (dirent* entry = readdir(dir.get())) {
      const std::string name = entry->d_name;
      if (name.compare(0, prefix.size(), prefix) == 0 && name != name_) stale.push_back(name);
    }
  }
  for (const std::string& name : stale) {
    if (IsOwnFolder(folder_ + "/" + name)) RemoveTree(folder_ + "/" + name);
  }
  RemoveDeadRunsLeftovers(folder_, kUnfinishedPrefix);
}

std::string ProfileCache::FilePath(const std::string& name) const {
  if (folder_.empty() || !MakeFolders(folder_) || !IsOwnFolder(folder_)) return std::string();
  return folder_ + "/" + name;
}

void ProfileCache::Forget() const {
  const std::string kept = Path();
  if (!kept.empty() && IsOwnFolder(kept)) RemoveTree(kept);
}
