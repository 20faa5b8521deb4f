#include "util/temp_files.h"

#include <cstdint>
#include <cstring>
#include <mutex>

#include "util/debug_print.h"
#include "util/paths.h"
#include "util/temp_files_platform.h"

namespace {

// Room that a directory and a prefix must leave in a 260-character path for the separator, the
// sequence number and the terminator.
constexpr std::size_t kNameReserve = 12;
constexpr std::size_t kNameLimit = 260;
// How many numbers one request may try before it gives up.
constexpr long long kMaxTries = 32767;

const char* const kCandidateVariables[] = {"TMP", "USERPROFILE", "HOME", "TEMP", "TMPDIR", "USER"};
const char* const kDefaultTempDir = "/tmp";

struct TempFileState {
  std::vector<std::string> files;
  std::uint32_t randomState = 1;
  long long counter = 1;
  std::size_t previousPrefixLength = 0;
  TempNameSources sources;
};

std::mutex g_lock;
TempFileState g_state;

// The program's own generator, never seeded: 41, 18467, 6334, ... in every run.
int NextRandom(TempFileState& state) {
  state.randomState = state.randomState * 214013u + 2531011u;
  return static_cast<int>((state.randomState >> 16) & 0x7FFF);
}

long long NowSeconds(const TempNameSources& s) {
  return s.currentTime ? s.currentTime() : CurrentTimeSeconds();
}
int ProcessId(const TempNameSources& s) { return s.processId ? s.processId() : CurrentProcessId(); }
bool NameTaken(const TempNameSources& s, const std::string& path) {
  return s.nameTaken ? s.nameTaken(path.c_str()) : TempNameTaken(path.c_str());
}

// The first of the variables that is set decides, even when it is empty.
std::string CandidateDirectory() {
  for (const char* name : kCandidateVariables) {
    std::string value;
    if (!ReadEnvironmentVariable(name, &value)) continue;
    return value.empty() || value == "/" ? kDefaultTempDir : value;
  }
  return kDefaultTempDir;
}

bool Exists(const std::string& path) { return GetPathKind(path.c_str()) != kPathMissing; }

// TMP wins over the candidate when it exists, with or without the quotes a user put around it.
std::string ChooseDirectory(const std::string& candidate) {
  std::string tmp;
  if (ReadEnvironmentVariable("TMP", &tmp)) {
    if (Exists(tmp)) return tmp;
    if (tmp.find('"') != std::string::npos) {
      std::string unquoted;
      for (char c : tmp)
        if (c != '"') unquoted.push_back(c);
      if (Exists(unquoted)) return unquoted;
    }
  }
  if (Exists(candidate)) return candidate;
  if (Exists(CurrentDriveRoot())) return CurrentDriveRoot();
  return ".";
}

bool NumberedNameTaken(const TempNameSources& sources, const std::string& name, const char* suffix) {
  // The file that is finally written carries the suffix: an existing file of that name would be
  // overwritten by the conversion and then deleted with the temporary files, so it counts too.
  return NameTaken(sources, name) || (suffix && *suffix && NameTaken(sources, name + suffix));
}

// A free name in the chosen directory, without the suffix; empty when none can be produced.
std::string FindFreeName(TempFileState& state, const std::string& candidate, const std::string& prefix,
                         const char* suffix) {
  std::string directory = ChooseDirectory(candidate);
  if (directory.size() + prefix.size() + kNameReserve > kNameLimit) return std::string();
  std::string base = directory;
  if (!EndsWithDirectorySeparator(base)) base.push_back(kPathSeparator);
  base += prefix;

  if (prefix.size() > state.previousPrefixLength) state.counter = 1;
  state.previousPrefixLength = prefix.size();
  const long long first = state.counter;
  for (;;) {
    ++state.counter;
    if (state.counter - first > kMaxTries) return std::string();
    std::string name = base + std::to_string(state.counter);
    if (!NumberedNameTaken(state.sources, name, suffix)) return name;
  }
}

void WriteEmpty(std::size_t bufferSize, char* buffer) {
  if (bufferSize > 0) buffer[0] = '\0';
}

}  // namespace

bool EndsWithSeparatorByte(const std::string& text, bool (*isLeadByte)(unsigned char)) {
  bool separatorLast = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (isLeadByte && isLeadByte(c) && i + 1 < text.size()) {
      separatorLast = false;
      ++i;  // the trail byte belongs to this character, whatever its value
      continue;
    }
    separatorLast = c == '\\' || c == '/';
  }
  return separatorLast;
}

std::size_t ZentGetTempFileName(std::size_t bufferSize, char* buffer, const char* suffix) {
  if (!buffer) return 0;
  std::lock_guard<std::mutex> hold(g_lock);
  std::string candidate = CandidateDirectory();
  DebugPrint("[Message] ZentGetTempFileName, TmpDir = \"%s\"\n", candidate.c_str());

  long long now = NowSeconds(g_state.sources);
  int pid = ProcessId(g_state.sources);
  int random = NextRandom(g_state);
  std::string prefix =
      "zntv-" + std::to_string(pid) + "-" + std::to_string(now) + "-" + std::to_string(random) + "-";

  std::string name = FindFreeName(g_state, candidate, prefix, suffix);
  if (name.empty()) {
    WriteEmpty(bufferSize, buffer);
    return 0;
  }
  if (suffix) name += suffix;
  if (name.size() >= bufferSize) {
    WriteEmpty(bufferSize, buffer);
    return 0;
  }
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  g_state.files.push_back(name);
  return name.size();
}

std::string TempDirectory() { return ChooseDirectory(CandidateDirectory()); }

void RemoveTempFiles() { RemoveTempFilesFrom(0); }

void RemoveTempFilesFrom(std::size_t first) {
  std::lock_guard<std::mutex> hold(g_lock);
  for (std::size_t i = first; i < g_state.files.size(); ++i) DeleteTempFile(g_state.files[i].c_str());
}

void RemoveDeadRunsTempFiles() { DeleteDeadRunsTempFiles(TempDirectory(), "zntv-"); }

void HoldTempFilesLock() { HoldRunTempNamesLock(TempDirectory(), "zntv-", CurrentProcessId()); }

void ReleaseTempFilesLock() { ReleaseRunTempNamesLock(); }

const std::vector<std::string>& TempFileList() { return g_state.files; }

void ResetTempFilesForTesting(const TempNameSources* sources) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_state = TempFileState();
  if (sources) g_state.sources = *sources;
}
