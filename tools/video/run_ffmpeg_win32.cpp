#include <windows.h>

#include <algorithm>

#include "ffmpeg_plan.h"
#include "run_ffmpeg.h"
#include "process/process_runner.h"
#include "util/win32_support.h"
#include "util/windows_command_line.h"

const char kFfmpegProgramName[] = "ffmpeg.exe";
const char kSearchPathSeparator = ';';

bool IsProgramFile(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// ffmpeg writes to our standard error itself: there is nothing to watch.
const bool kWatchesFfmpegOutput = false;
const bool kFollowsVideoSettings = false;
const bool kRepeatsStillPieces = false;

int RunAndWait(const std::string& program, const std::vector<std::string>& arguments, std::string&,
               std::string& error, const std::function<void(double)>&, long long limitMs) {
  std::vector<std::string> all = {program};
  all.insert(all.end(), arguments.begin(), arguments.end());
  ScopedHandle process, thread;
  if (!StartWin32Child(program.c_str(), JoinWindowsCommandLine(all), nullptr, &process, &thread)) {
    error = "CreateProcessA(\"" + program + "\") failed: " + Win32ErrorTextOrCode(GetLastError());
    return -1;
  }
  DWORD code = 0;
  // Below INFINITE (0xFFFFFFFF): a limit of about 49 days at most, longer than any limit we set.
  const DWORD wait = limitMs < 0 ? INFINITE : static_cast<DWORD>(std::min<long long>(limitMs, 0xFFFFFFFELL));
  const DWORD waited = WaitForSingleObject(process.Get(), wait);
  if (waited == WAIT_TIMEOUT) {
    TerminateProcess(process.Get(), 1);
    WaitForSingleObject(process.Get(), 5000);
    error = "ffmpeg did not finish within " + std::to_string(limitMs / 1000) + " s and was stopped";
    return -1;
  }
  if (waited != WAIT_OBJECT_0 || !GetExitCodeProcess(process.Get(), &code)) {
    error = "waiting for ffmpeg failed: " + Win32ErrorTextOrCode(GetLastError());
    return -1;
  }
  return static_cast<int>(code);
}

// Windows keeps its scratch file as it was: ffmpeg creates it under its name.
bool CreateScratchFile(const std::string& path, std::string* nameForFfmpeg, std::string&) {
  *nameForFfmpeg = path;
  return true;
}

bool ReplaceFileWith(const std::string& from, const std::string& to, std::string& error) {
  if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  error = "MoveFileExA(\"" + from + "\", \"" + to + "\") failed: " + Win32ErrorTextOrCode(GetLastError());
  return false;
}

// Without a limit: Windows asks only for a video's duration.
std::string RunForOutput(const std::string& program, const std::vector<std::string>& arguments, long long) {
  std::vector<std::string> all = {program};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::string output;
  RunProcessCaptureOutput({JoinWindowsCommandLine(all), all}, output);
  return output;
}

bool IsFolder(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Windows makes no pieces.
std::string MakePieceFolder(std::string& error) {
  error = "no pieces on Windows";
  return "";
}

void RemovePieceFolder(const std::string&) {}

void RemoveDeadRunsPieceFolders() {}

unsigned long ProcessNumber() { return GetCurrentProcessId(); }

// Windows sweeps nothing: the scratch file needs no claim.
bool ClaimScratchFile(const std::string&, std::string&) { return true; }
