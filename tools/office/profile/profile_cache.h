// A LibreOffice profile kept from one run for the next. The first start of a fresh profile sets the
// profile up and then ends, asking to be started again; a copy of the profile as that start left it
// (no document was ever opened in it) lets later instances start once. It is kept in the user's cache
// folder, one per LibreOffice installation, and used only while that installation stays the same.
#pragma once

#include <string>

// "<XDG_CACHE_HOME or HOME/.cache>/slidarex"; "" when neither names an absolute folder.
std::string ProfileCacheFolder();

// What identifies a LibreOffice installation: its program folder, its build id and the size and time
// of its share/registry/main.xcd (both change when it is updated). Always the same name for the same
// installation: "office-profile-" and 16 hexadecimal digits.
std::string ProfileCacheName(const std::string& programDir, const std::string& buildId);

class ProfileCache {
 public:
  // An empty `folder` keeps nothing and has nothing.
  ProfileCache(std::string folder, std::string name);

  // Copies the kept profile's files into `userDir` (an existing empty folder). False when nothing is
  // kept, the kept profile is not ours or not whole, or the copy fails (part of it may be there then).
  bool CopyInto(const std::string& userDir) const;
  // Keeps a copy of `userDir` unless one is kept already; copies of other installations go. Quietly
  // keeps nothing when the cache folder cannot be written.
  void Keep(const std::string& userDir) const;
  // Forgets the kept profile (it did not start).
  void Forget() const;

  // A file of ours beside the kept profile, in the cache folder (made if missing); "" when there is
  // no cache folder of ours.
  std::string FilePath(const std::string& name) const;

  std::string Path() const { return folder_.empty() ? std::string() : folder_ + "/" + name_; }

 private:
  std::string folder_;
  std::string name_;
};
