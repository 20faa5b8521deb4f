// How far a long ffmpeg run has come, for the programs that watch one: ffmpeg's own progress reports,
// and the transcoder's report of them to the converter.
//
// Given "-progress <url>", ffmpeg writes a block of "key=value" lines about every half second, each
// block ended by "progress=continue" ("progress=end" after the last one); "out_time_us" in it is the
// time of the video written so far, in microseconds ("N/A" before the first packet).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The ffmpeg options (global ones: they may stand right after the program) that make it report its
// progress to `url`: "pipe:1" for its standard output, "file:<path>" for a file.
std::vector<std::string> FfmpegProgressArguments(const std::string& url);

// Takes ffmpeg's progress reports out of a stream that it shares with ffmpeg's messages, and keeps the
// time of the latest complete block.
class FfmpegProgressFilter {
 public:
  // What of the next `size` bytes is no progress report, in whole lines: the start of a line whose end
  // has not come yet is held back.
  std::string Pass(const char* data, std::size_t size);
  std::string Pass(const std::string& text) { return Pass(text.data(), text.size()); }
  // What is held back, once the stream has ended.
  std::string Finish();
  // Whether a block has ended since the last call.
  bool TakeBlockEnd();
  // The seconds of video written by the end of the latest complete block; negative before the first.
  double seconds() const { return seconds_; }

 private:
  std::string Line(const std::string& line);

  std::string pending_;
  double blockSeconds_ = -1;
  double seconds_ = -1;
  bool blockEnded_ = false;
};

// The converter asks its transcoder for reports by this variable, set to "1" in the transcoder's
// environment.
constexpr const char kProgressVariable[] = "SLIDAREX_PROGRESS";

// The transcoder's report, a line of its own among its messages: "video.dll progress <done ms> <total
// ms>", the total 0 where it is unknown.
std::string TranscoderProgressLine(double doneSeconds, double totalSeconds);
// False for any other line.
bool ParseTranscoderProgressLine(const std::string& line, double* doneSeconds, double* totalSeconds);
// `output` without its report lines.
std::string WithoutTranscoderProgress(const std::string& output);
