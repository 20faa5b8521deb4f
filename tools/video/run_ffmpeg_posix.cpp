/*
 * Runs ffmpeg and similar programs as child processes on POSIX and looks after the files they
 * write. Both run functions build their options the same way and collect output through a pipe
 * callback; one also forwards it and picks out progress, the other only returns it. The scratch
 * file functions share one descriptor: creation opens it, and the final move compares it with the
 * name before renaming. Scratch files and piece folders are each held by a lock kept until the
 * process ends, which lets later runs tell dead leftovers from live work.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "run_ffmpeg.h"
#include "process/child_process_posix.h"
#include "transcode/ffmpeg_progress.h"
#include "util/folders.h"
#include "util/path_text.h"
#include "util/run_lock.h"
#include "util/system_error.h"
#include "util/temp_files.h"

// The extern declarations in the header give these constants external linkage; a const defined
// without them would be local to this file.
const char kFfmpegProgramName[] = "ffmpeg";
const char kSearchPathSeparator = ':';

bool IsProgramFile(const std::string& path) {
  struct stat info;
  // stat follows links, so a link to a program counts. The regular file test is needed because
  // folders usually pass X_OK too.
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

namespace {

// ffmpeg dies with us, so that nothing writes after the transcoder has gone.
ChildOptions FfmpegOptions(const std::string& program, const std::vector<std::string>& arguments) {
  ChildOptions options;
  // The program's own name goes first, as argv[0]; callers leave it out of their arguments.
  options.arguments = {program};
  options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
  options.deathSignal = SIGKILL;
  return options;
}

}  // namespace

const bool kWatchesFfmpegOutput = true;
const bool kFollowsVideoSettings = true;
const bool kRepeatsStillPieces = true;

int RunAndWait(const std::string& program, const std::vector<std::string>& arguments, std::string& messages,
               std::string& error, const std::function<void(double)>& onProgress, long long limitMs) {
  ChildProcess child;
  FfmpegProgressFilter reports;
  auto pass = [&messages](const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    messages += text;
  };
  auto show = [&](const char* chunk, std::size_t length) {
    // Without a progress callback the output passes through unfiltered, report lines included.
    if (!onProgress) return pass(std::string(chunk, length));
    pass(reports.Pass(chunk, length));
    // One call per finished block, however the pipe splits it into chunks; a negative time is not
    // reported.
    if (reports.TakeBlockEnd() && reports.seconds() >= 0) onProgress(reports.seconds());
  };
  bool overran = false;
  const bool ran =
      RunWithOutputPipe(FfmpegOptions(program, arguments), show, child, &error, nullptr, limitMs, &overran);
  // Comes before the outcome is judged, so that the remaining text of a failed or stopped run also
  // reaches `messages`.
  pass(reports.Finish());
  if (!ran) return -1;
  if (overran) {
    error = "ffmpeg did not finish within " + std::to_string(limitMs / 1000) + " s and was stopped";
    return -1;
  }
  if (WIFEXITED(child.status())) return WEXITSTATUS(child.status());
  error = "ffmpeg ended by " + child.EndText();
  // The shell's convention for a death by signal: SIGKILL (9) gives 137. Here `error` is set
  // although the result is not -1.
  return 128 + (WIFSIGNALED(child.status()) ? WTERMSIG(child.status()) : 0);
}

std::string RunForOutput(const std::string& program, const std::vector<std::string>& arguments,
                         long long limitMs) {
  ChildOptions options = FfmpegOptions(program, arguments);
  std::string output, error;
  ChildProcess child;
  bool overran = false;
  // A run stopped at the limit yields nothing, even if part of its output had arrived.
  if (!RunWithOutputPipe(
          options, [&output](const char* chunk, std::size_t length) { output.append(chunk, length); }, child,
          &error, nullptr, limitMs, &overran) ||
      overran)
    return std::string();
  return output;
}

namespace {

// The scratch file this run created, held open until the transcoder ends.
int g_scratchFd = -1;

// Compares device and inode, which identify a file whatever its name. lstat keeps a link from
// passing for its target.
bool IsScratchFile(const std::string& path) {
  struct stat opened, named;
  return g_scratchFd >= 0 && fstat(g_scratchFd, &opened) == 0 && lstat(path.c_str(), &named) == 0 &&
         S_ISREG(named.st_mode) && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

}  // namespace

bool CreateScratchFile(const std::string& path, std::string* nameForFfmpeg, std::string& error) {
  // Two tries: an entry planted again between the removal and the creation makes the second fail.
  for (int attempt = 0; attempt < 2 && g_scratchFd < 0; ++attempt) {
    struct stat info;
    if (lstat(path.c_str(), &info) == 0) unlink(path.c_str());
    // O_EXCL fails if the name exists, even as a dangling link. O_CLOEXEC keeps the descriptor out
    // of the child, which therefore reaches the file through our /proc entry.
    g_scratchFd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  }
  if (g_scratchFd < 0) {
    error = CallFailed("open(\"" + path + "\", O_EXCL)");
    return false;
  }
  // ffmpeg (our child, of our user) opens the file that we hold, not whatever the name then names.
  const std::string held = "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(g_scratchFd);
  *nameForFfmpeg = access(held.c_str(), W_OK) == 0 ? held : path;
  return true;
}

bool ReplaceFileWith(const std::string& from, const std::string& to, std::string& error) {
  // With no descriptor held there is nothing to compare, and the rename goes ahead.
  if (g_scratchFd >= 0 && !IsScratchFile(from)) {
    error = "the scratch file \"" + from + "\" was replaced while ffmpeg wrote it";
    return false;
  }
  if (std::rename(from.c_str(), to.c_str()) == 0) return true;
  error = CallFailed("rename(\"" + from + "\", \"" + to + "\")");
  return false;
}

bool IsFolder(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

namespace {

constexpr char kPieceFolderPrefix[] = "slidarex-pieces-";

std::string TempFolder() {
  std::string base = TempDirectory();
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base;
}

}  // namespace

void RemoveDeadRunsPieceFolders() { RemoveDeadRunsLeftovers(TempFolder(), kPieceFolderPrefix); }

std::string MakePieceFolder(std::string& error) {
  // mkdtemp replaces the six X's, so process 4321 gets a name like "slidarex-pieces-4321-aB3dE9".
  // The prefix must stay the one that the sweep looks for.
  const std::string pattern = TempFolder() + "/" + kPieceFolderPrefix + std::to_string(getpid()) + "-XXXXXX";
  const std::string folder = MakePrivateFolder(pattern);
  if (folder.empty()) {
    error = CallFailed("mkdtemp(\"" + pattern + "\")");
    return "";
  }
  static RunLock alive;  // held until the process ends: no other run's sweep takes the folder
  if (!alive.Hold(folder + "/" + kRunLockName, false, &error)) {
    RemoveTree(folder);
    return "";
  }
  return folder;
}

void RemovePieceFolder(const std::string& folder) {
  // An empty name is what a failed MakePieceFolder returns, so it is accepted and ignored.
  if (!folder.empty()) RemoveTree(folder);
}

unsigned long ProcessNumber() { return static_cast<unsigned long>(getpid()); }

bool ClaimScratchFile(const std::string& path, std::string& error) {
  static RunLock claim;  // held until the process ends
  // The claim comes before the sweep, which spares files whose writer still holds the lock.
  if (!claim.Hold(path, false, &error)) return false;
  RemoveDeadScratchFilesBeside(FolderPart(path));
  return true;
}
