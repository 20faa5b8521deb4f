#include <windows.h>

#include <string>

#include "app/directory_search.h"
#include "app/wildcard_match.h"
#include "util/debug_print.h"
#include "util/win32_support.h"

namespace {

class FindHandle {
 public:
  explicit FindHandle(HANDLE handle) : handle_(handle) {}
  ~FindHandle() {
    if (valid()) FindClose(handle_);
  }
  FindHandle(const FindHandle&) = delete;
  FindHandle& operator=(const FindHandle&) = delete;
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

// The search also matches a pattern against each entry's 8.3 alias, so "*.ppt" would find
// "deck.pptx" through "DECK~1.PPT". An entry that the pattern reaches only through its alias is
// dropped; one that neither name matches by our rules was matched by a rule of the system's own (a
// non-ASCII letter case, say) and is kept.
bool MatchedOnlyByAlias(const std::string& namePattern, const WIN32_FIND_DATAA& data) {
  return data.cAlternateFileName[0] && !MatchesWildcard(namePattern.c_str(), data.cFileName) &&
         MatchesWildcard(namePattern.c_str(), data.cAlternateFileName);
}

}  // namespace

void FindMatchingFiles(const std::string& folder, const std::string& namePattern,
                       std::vector<std::string>& names) {
  const std::string pattern = folder + namePattern;
  WIN32_FIND_DATAA data;
  FindHandle search(FindFirstFileA(pattern.c_str(), &data));
  if (!search.valid()) {
    DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND && error != ERROR_NO_MORE_FILES)
      DebugLine("FindFirstFileA(\"%s\") failed: %s", pattern.c_str(), Win32ErrorTextOrCode(error).c_str());
    return;
  }
  do {
    // "." and ".." carry the folder attribute too.
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !MatchedOnlyByAlias(namePattern, data))
      names.emplace_back(data.cFileName);
  } while (FindNextFileA(search.get(), &data));
}
