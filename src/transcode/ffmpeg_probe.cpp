/*
 * Builds the path and arguments for an ffprobe run, reads the printed length back, and words the
 * reasons for a file that came out short or ran out of disk space.
 */
#include "transcode/ffmpeg_probe.h"

#include <cstdio>
#include <cstdlib>

#include "util/path_text.h"

std::string FfprobeBeside(const std::string& ffmpeg) {
  return ffmpeg.substr(0, FileNameStart(ffmpeg)) + "ffprobe" + LowerExtension(ffmpeg);
}

std::vector<std::string> DurationProbeArguments(const std::string& file) {
  return {
      "-v",          "error", "-show_entries", "format=duration", "-of", "default=noprint_wrappers=1:nokey=1",
      "file:" + file};
}

double ParseProbedDuration(const std::string& text) {
  const char* start = text.c_str();
  while (*start == ' ' || *start == '\r' || *start == '\n') ++start;
  char* end = nullptr;
  const double seconds = std::strtod(start, &end);
  // Text without a number, such as "N/A", leaves end at start and gives -1.0, which Shortfall
  // takes as an unknown length.
  return end == start || seconds < 0 ? -1.0 : seconds;
}

std::string Shortfall(const std::string& what, double expected, double made, double tolerance) {
  // With 60 expected and a tolerance of 1, a file of 59 passes and one of 58.9 is reported.
  if (expected < 0 || made >= expected - tolerance) return "";
  char text[160];
  std::snprintf(text, sizeof text, "the %s is incomplete (%.2f s of %.2f s)", what.c_str(), made, expected);
  return text;
}

std::string NoSpaceReason(const std::string& messages) {
  return messages.find("No space left on device") != std::string::npos ? "no space left on the device" : "";
}
