// The line protocol between slidarex and its LibreOffice helper (slidarex-office).
//
// Each message is one line: fields separated by a tab, ended by a newline. Inside a field a
// backslash, tab, newline and carriage return are written as \\, \t, \n and \r, so a path may hold
// any byte but NUL. The first field of a request is its verb; a reply is "ok" followed by the
// results, or "error" followed by a description meant for the user.
//
//   hello                               -> ok <build> <version>      (starts LibreOffice if needed)
//   open <path> <limit ms>              -> ok <document id> <slide count>
//   save <id> <path> <format> <limit>   -> ok                        (format: the save-as code)
//   status <id>                         -> ok <video export status>
//   close <id> <limit ms>               -> ok
//   quit                                -> ok, then the helper ends LibreOffice and exits
//
// slidarex starts the helper with the argument "--diagnostics" under -debug, when what the helper prints
// on standard error is shown: it then also reports what costs time to find out (a deck's fonts).
//
// Started with the argument "--progress" (slidarex shows a progress line on a terminal), the helper
// sends, before the reply to a request, any number of lines that tell how far a video export has come:
//   progress pictures <done> <total>    while the save renders the pictures of the timeline
//   progress encoding <ms> <total ms>   answering a status request: the video that ffmpeg has written
// They are no replies: the reply still follows. Without the argument it sends none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace office {

constexpr const char* kReplyOk = "ok";
constexpr const char* kReplyError = "error";
constexpr const char* kProgressMessage = "progress";
constexpr const char* kProgressPictures = "pictures";
constexpr const char* kProgressEncoding = "encoding";

// One message as a line, newline included.
std::string EncodeMessage(const std::vector<std::string>& fields);
// Splits a line (without its newline) into fields; false on an unknown or cut escape.
bool DecodeMessage(const std::string& line, std::vector<std::string>* fields);

// Collects bytes from a stream and hands out complete lines (without their newline).
class LineBuffer {
 public:
  void Append(const char* data, std::size_t size) { pending_.append(data, size); }
  bool NextLine(std::string* line);
  std::size_t PendingSize() const { return pending_.size(); }

 private:
  std::string pending_;
};

// Parses a whole decimal number that fits in int64; false for anything else.
bool ParseInteger(const std::string& text, std::int64_t* value);

// A progress message: "progress <step> <done> <total>".
struct Progress {
  std::string step;
  std::int64_t done = 0;
  std::int64_t total = 0;
};
std::vector<std::string> ProgressFields(const Progress& progress);
// False when `fields` are no well-formed progress message.
bool ParseProgress(const std::vector<std::string>& fields, Progress* progress);

// How long one call may take before LibreOffice is deemed hung. The limit grows with the deck:
// its size in bytes for loading, its slide count (once known) for saving.
struct CallLimits {
  std::int64_t baseMs = 60000;
  std::int64_t perMegabyteMs = 10000;
  std::int64_t perSlideMs = 2000;
};
// The base of the limits from the setting SLIDAREX_OFFICE_TIME_LIMIT: a whole number of seconds from
// 1 to 86399. False for anything else (a blank, a sign, a fraction, a unit, zero, a day or more).
bool ParseTimeLimitSetting(const std::string& text, std::int64_t* baseMs);

std::int64_t OpenLimitMs(const CallLimits& limits, std::int64_t fileBytes);
std::int64_t SaveLimitMs(const CallLimits& limits, std::int64_t fileBytes, std::int64_t slideCount);
std::int64_t CloseLimitMs(const CallLimits& limits);

}  // namespace office
