/*
 * Gives tests real but disposable surroundings: folders and files on disk, and the current
 * directory and environment, which the whole process shares. The scoped types save the old state
 * in their constructor before they change it and put it back in their destructor, so nested
 * objects undo their changes in reverse order. ScopedEnv works through ReadEnv and SetEnv, which
 * keep unset and set-but-empty apart. Two plain text helpers pick a value out of an argument list
 * and put unordered output into a fixed order.
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "unit/test_support.h"

#ifdef _WIN32
#include <process.h>
#include <windows.h>
#define getpid _getpid
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

ScratchDir::ScratchDir() {
  static int counter = 0;
  fs::path base = fs::temp_directory_path();
  // create_directory returns false without an error when the folder exists, for instance one left
  // by an earlier process with the same number. The loop then tries the next counter value, and
  // only a real error throws.
  for (;;) {
    fs::path candidate =
        base / ("slidarex-test-" + std::to_string(getpid()) + "-" + std::to_string(++counter));
    std::error_code error;
    if (fs::create_directory(candidate, error)) {
      path_ = candidate.string();
      break;
    }
    if (error) throw std::runtime_error("cannot create " + candidate.string() + ": " + error.message());
  }
}

ScratchDir::~ScratchDir() {
  // The overload with an error code keeps a failed removal from throwing out of the destructor.
  std::error_code error;
  fs::remove_all(path_, error);
}

std::string ScratchDir::Join(const std::string& name) const { return (fs::path(path_) / name).string(); }

void WriteTextFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  if (!out) throw std::runtime_error("cannot write " + path);
  out << content;
}

std::string ReadTextFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  // A file that cannot be opened gives an empty string, the same as an empty file.
  text << in.rdbuf();
  return text.str();
}

bool PathExists(const std::string& path) {
  std::error_code error;
  return fs::exists(path, error);
}

void MakeDirectory(const std::string& path) { fs::create_directories(path); }

std::string CurrentDirectory() { return fs::current_path().string(); }

ScopedCurrentDirectory::ScopedCurrentDirectory(const std::string& path) : previous_(CurrentDirectory()) {
  fs::current_path(path);
}

ScopedCurrentDirectory::~ScopedCurrentDirectory() { fs::current_path(previous_); }

void SetEnv(const char* name, const char* value) {
#ifdef _WIN32
  // The C runtime cannot hold a set but empty variable on Windows: "" removes it from both its own
  // copy and the system's. The system's environment, which the program reads, can hold it.
  _putenv_s(name, value ? value : "");
  if (value && !*value) SetEnvironmentVariableA(name, "");
#else
  if (value)
    setenv(name, value, 1);
  else
    unsetenv(name);
#endif
}

namespace {

// The variable as the system holds it: false when unset, true with an empty value when set empty.
bool ReadEnv(const char* name, std::string* value) {
#ifdef _WIN32
  // A stale "not found" from an earlier call would make an empty variable look unset, so the error
  // is cleared first.
  SetLastError(ERROR_SUCCESS);
  DWORD needed = GetEnvironmentVariableA(name, nullptr, 0);
  if (needed == 0) {
    value->clear();
    return GetLastError() != ERROR_ENVVAR_NOT_FOUND;
  }
  // The first call counts the closing NUL and a successful second call does not, so a length of
  // `needed` or more means the value grew in between; it is then stored as empty.
  std::string buffer(needed, '\0');
  DWORD length = GetEnvironmentVariableA(name, &buffer[0], needed);
  value->assign(buffer.data(), length < needed ? length : 0);
  return true;
#else
  const char* found = std::getenv(name);
  if (found) *value = found;
  return found != nullptr;
#endif
}

}  // namespace

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
  hadValue_ = ReadEnv(name, &previous_);
  SetEnv(name, value);
}

ScopedEnv::~ScopedEnv() { SetEnv(name_.c_str(), hadValue_ ? previous_.c_str() : nullptr); }

long CurrentProcessNumber() { return long(getpid()); }

std::string OptionValue(const std::vector<std::string>& args, const std::string& option) {
  auto found = std::find(args.begin(), args.end(), option);
  return found == args.end() || found + 1 == args.end() ? "" : *(found + 1);
}

std::vector<std::string> SortedLineBlocks(const std::string& text, int linesPerBlock) {
  std::vector<std::string> blocks;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = start;
    // With two lines per block, "a\nb\nc" gives "a\nb\n" and "c". `linesPerBlock` must be at least
    // 1, since `start` moves on only by the lines counted here.
    for (int line = 0; line < linesPerBlock && end != std::string::npos; ++line) {
      end = text.find('\n', end);
      if (end != std::string::npos) ++end;
    }
    blocks.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    start = end == std::string::npos ? text.size() : end;
  }
  std::sort(blocks.begin(), blocks.end());
  return blocks;
}
