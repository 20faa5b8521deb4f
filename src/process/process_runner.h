// Running a program as a hidden child process and collecting what it writes.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// One child command in two spellings. `commandLine` is the complete command line, program first and
// quoted where it may contain blanks: Windows starts the child from this text (the program is
// located by its first token), and it is what the debugger trace shows. `arguments` is the same
// command as an argument vector, program first: POSIX starts the child from it, so a path with
// blanks, quotes or shell characters reaches the child exactly as it was given.
struct ChildCommand {
  std::string commandLine;
  std::vector<std::string> arguments;
  // "NAME=value" settings added to the child's copy of our environment (POSIX; a Windows child gets
  // our environment as it is).
  std::vector<std::string> environment = {};
};

// Runs `command` as a hidden child with no standard input whose standard output and standard error
// share one pipe, appends what the child writes to `output` (each chunk cut at its first NUL) and
// returns once the child has ended and the pipe is drained. 0 when the pipe cannot be made or the
// child cannot be started (`output` untouched); nonzero once the child has run. The child's exit code
// is not read, and there is no time limit. `watch` (may be empty) sees each chunk's text as it comes,
// for a caller that shows what the child reports while it runs.
using OutputWatch = std::function<void(const std::string& chunkText)>;
int RunProcessCaptureOutput(const ChildCommand& command, std::string& output, const OutputWatch& watch = nullptr);

// The most that one read of the child's output takes; the buffer keeps one byte for a NUL behind it.
constexpr std::size_t kChildReadChunk = 8191;

// Appends the text of `chunk` (of `length` bytes) up to its first NUL to `output`.
void AppendChunkText(const char* chunk, std::size_t length, std::string& output);

// Trace hook for the runner's internal failures: a "[DEBUG]" line under -debug on POSIX; on Windows
// it records nothing.
void TraceMessage(const char* message);
