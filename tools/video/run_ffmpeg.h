// The few things the transcoder asks of the operating system.
#pragma once

#include <string>
#include <vector>

// The name of the ffmpeg program file, the PATH list separator, and the platform's folder separator.
extern const char kFfmpegProgramName[];
extern const char kSearchPathSeparator;

// True when `path` is a program file that can be started.
bool IsProgramFile(const std::string& path);

// Runs `program` with `arguments` (program name excluded), sharing our standard output and error, and
// waits for it. Its exit code, or -1 with `error` set when it cannot be started.
int RunAndWait(const std::string& program, const std::vector<std::string>& arguments, std::string& error);

// Moves `from` over `to`, replacing it. False with `error` set when that fails.
bool ReplaceFileWith(const std::string& from, const std::string& to, std::string& error);

// A number that no other running process uses, for scratch names.
unsigned long ProcessNumber();
