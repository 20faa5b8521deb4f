/*
 * Separates ffmpeg's progress reports from its messages in a byte stream, and writes, reads and
 * strips the one-line reports that carry the times on in milliseconds. Pass cuts the stream into
 * lines and Line sorts them: report lines update the block state and vanish, all others come back
 * as text. Finish must follow the last Pass, or a last line without a newline is lost.
 */
#include "transcode/ffmpeg_progress.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "util/whole_number.h"

namespace {

const char kReportPrefix[] = "video.dll progress ";

// A line of a progress block: "key=value" with a key of lower-case letters, digits and '_'. ffmpeg's
// messages begin otherwise ("[asf @ 0x...] ...", "Error ...", "file:...: ...").
bool IsReportLine(const std::string& line) {
  const std::size_t equals = line.find('=');
  if (equals == 0 || equals == std::string::npos || line[0] < 'a' || line[0] > 'z') return false;
  // The first character outside the key set must be the '=' itself: "frame=12" gives 5 for both,
  // "file:a=b" gives 4 against 6.
  return line.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") == equals;
}

// A whole number of milliseconds at the start of `text`; `end` past it. False when there is none.
bool Milliseconds(const char* text, const char** end, double* seconds) {
  // Digits only, held at the largest number where they pass it.
  const DigitRun run =
      ReadDigits(text, std::strlen(text), std::uint64_t(std::numeric_limits<std::int64_t>::max()));
  if (run.end == 0) return false;
  *end = text + run.end;
  *seconds = double(run.value) / 1000.0;
  return true;
}

}  // namespace

std::vector<std::string> FfmpegProgressArguments(const std::string& url) { return {"-progress", url}; }

std::string FfmpegProgressFilter::Line(const std::string& line) {
  std::string bare = line;
  if (!bare.empty() && bare.back() == '\r') bare.pop_back();
  if (!IsReportLine(bare)) return line + "\n";
  if (bare.compare(0, 12, "out_time_us=") == 0) {
    char* end = nullptr;
    const double micro = std::strtod(bare.c_str() + 12, &end);
    // The whole value must parse, so "N/A" leaves the earlier time standing; 1500000 becomes 1.5.
    if (end != bare.c_str() + 12 && *end == '\0' && micro >= 0) blockSeconds_ = micro / 1e6;
  } else if (bare.compare(0, 9, "progress=") == 0) {
    // The time is published only at the block's end, so seconds() never shows a block still being
    // read.
    if (blockSeconds_ >= 0) seconds_ = blockSeconds_;
    blockEnded_ = true;
  }
  return "";
}

std::string FfmpegProgressFilter::Pass(const char* data, std::size_t size) {
  pending_.append(data, size);
  std::string passed;
  std::size_t start = 0;
  // Each search resumes just past the last newline: "a\nb" passes "a\n" and keeps "b" pending.
  for (std::size_t end = pending_.find('\n'); end != std::string::npos; end = pending_.find('\n', start)) {
    passed += Line(pending_.substr(start, end - start));
    start = end + 1;
  }
  pending_.erase(0, start);
  return passed;
}

std::string FfmpegProgressFilter::Finish() {
  std::string rest;
  rest.swap(pending_);
  if (rest.empty()) return rest;
  rest = Line(rest);
  // A last line without its newline stays without one.
  if (!rest.empty()) rest.pop_back();
  return rest;
}

bool FfmpegProgressFilter::TakeBlockEnd() {
  // Reading clears the flag, so several blocks that ended between two calls count as one.
  const bool ended = blockEnded_;
  blockEnded_ = false;
  return ended;
}

std::string TranscoderProgressLine(double doneSeconds, double totalSeconds) {
  // Zero and negative times both become 0; 1.5 seconds become 1500.
  auto ms = [](double seconds) { return std::to_string(seconds > 0 ? std::llround(seconds * 1000) : 0); };
  return kReportPrefix + ms(doneSeconds) + " " + ms(totalSeconds);
}

bool ParseTranscoderProgressLine(const std::string& line, double* doneSeconds, double* totalSeconds) {
  const std::string prefix = kReportPrefix;
  if (line.compare(0, prefix.size(), prefix) != 0) return false;
  const char* at = line.c_str() + prefix.size();
  double done = 0, total = 0;
  // Milliseconds moves at past the digits, so the order of these checks matters: "1500 60000"
  // gives 1.5 and 60.
  if (!Milliseconds(at, &at, &done) || *at++ != ' ' || !Milliseconds(at, &at, &total)) return false;
  if (*at == '\r') ++at;
  // Anything after the total refuses the line, and the caller's values stay untouched.
  if (*at != '\0') return false;
  *doneSeconds = done;
  *totalSeconds = total;
  return true;
}

std::string WithoutTranscoderProgress(const std::string& output) {
  std::string kept;
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find('\n', start);
    const std::size_t next = end == std::string::npos ? output.size() : end + 1;
    double done, total;
    const std::string line = output.substr(start, (end == std::string::npos ? output.size() : end) - start);
    // A kept line is copied with its newline, or without one if it is an unended last line.
    if (!ParseTranscoderProgressLine(line, &done, &total)) kept += output.substr(start, next - start);
    start = next;
  }
  return kept;
}
