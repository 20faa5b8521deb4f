#include "still_pieces.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numeric>

#include "util/text_lines.h"

namespace {

// Inputs longer than this (four times the longest video the export makes) are encoded as usual: no
// frame count near the limits of the arithmetic below.
constexpr double kLongestPlannedSeconds = 48 * 3600.0;
// The filters test every frame against every stretch, and their text is one command-line argument:
// stretches after this many are encoded as usual.
constexpr std::size_t kMostRepeats = 400;

// The smallest number of frames whose length is a whole number of microseconds.
long long FrameGrain(int framesPerSecond) { return framesPerSecond / std::gcd(framesPerSecond, 1000000); }

long long RoundUpTo(long long value, long long grain) { return (value + grain - 1) / grain * grain; }

// "<seconds>.<microseconds>" of `frames`, exact for a multiple of the frame grain.
std::string FrameSeconds(long long frames, int framesPerSecond) {
  const long long micro = frames * 1000000 / framesPerSecond;
  char text[48];
  std::snprintf(text, sizeof text, "%lld.%06lld", micro / 1000000, micro % 1000000);
  return text;
}

// The frames that the repeats of `repeat` stand for beyond its piece.
long long LeftOut(const PiecePlan& plan, const StillRepeat& repeat) {
  return (repeat.repeats - 1) * plan.pieceFrames;
}

// Where each piece starts in the condensed video, in the plan's order.
std::vector<long long> CondensedPieceStarts(const PiecePlan& plan) {
  std::vector<long long> starts;
  long long leftOut = 0;
  for (const StillRepeat& repeat : plan.repeats) {
    starts.push_back(repeat.firstFrame - leftOut);
    leftOut += LeftOut(plan, repeat);
  }
  return starts;
}

bool ParseSeconds(const std::string& text, double* seconds) {
  char* end = nullptr;
  *seconds = std::strtod(text.c_str(), &end);
  return end != text.c_str() && *end == '\0' && std::isfinite(*seconds);
}

}  // namespace

bool ParsePictureTimes(const std::string& text, std::vector<VideoPicture>* pictures) {
  pictures->clear();
  for (const std::string& line : NonBlankLines(text)) {
    const std::size_t comma = line.find(',');
    VideoPicture picture;
    if (!ParseSeconds(line.substr(0, comma), &picture.time)) return false;
    if (comma != std::string::npos && !ParseSeconds(line.substr(comma + 1), &picture.duration))
      picture.duration = 0;
    pictures->push_back(picture);
  }
  return true;
}

std::vector<std::string> StreamTypeProbeArguments(const std::string& file) {
  return {"-v", "error", "-show_entries", "stream=codec_type", "-of", "csv=p=0", "file:" + file};
}

std::vector<std::string> PictureProbeArguments(const std::string& file) {
  return {"-v",  "error",   "-select_streams", "v:0", "-show_entries", "packet=pts_time,duration_time",
          "-of", "csv=p=0", "file:" + file};
}

bool IsPieceableStreamSet(const std::string& streamTypes) {
  int video = 0, audio = 0, other = 0;
  for (const std::string& type : NonBlankLines(streamTypes)) {
    if (type == "video")
      ++video;
    else if (type == "audio")
      ++audio;
    else
      ++other;
  }
  return video == 1 && audio <= 1 && other == 0;
}

PiecePlan PlanStillPieces(std::vector<VideoPicture> pictures, double limitSeconds, int framesPerSecond) {
  PiecePlan plan;
  plan.framesPerSecond = framesPerSecond;
  std::sort(pictures.begin(), pictures.end(),
            [](const VideoPicture& a, const VideoPicture& b) { return a.time < b.time; });
  if (framesPerSecond <= 0 || pictures.empty() || pictures.front().time < 0 ||
      pictures.front().time * framesPerSecond >= 0.5 || pictures.back().time > kLongestPlannedSeconds)
    return plan;
  const long long grain = FrameGrain(framesPerSecond);
  plan.pieceFrames = RoundUpTo(std::llround(kPieceSeconds * framesPerSecond), grain);
  const double longStill = kLongStillSeconds * framesPerSecond;
  for (std::size_t i = 0; i < pictures.size() && plan.repeats.size() < kMostRepeats; ++i) {
    const double from = pictures[i].time;
    double to = i + 1 < pictures.size()
                    ? pictures[i + 1].time
                    : from + std::min(std::max(pictures[i].duration, 0.0), kLongestPlannedSeconds);
    if (limitSeconds > 0) to = std::min(to, limitSeconds);
    const long long first = RoundUpTo(static_cast<long long>(std::ceil(from * framesPerSecond)) + 1, grain);
    const long long end = static_cast<long long>(std::floor(to * framesPerSecond)) - 1;
    if (end - first < longStill) continue;
    plan.repeats.push_back({first, (end - first) / plan.pieceFrames});
  }
  return plan;
}

long long LeftOutFrames(const PiecePlan& plan) {
  long long frames = 0;
  for (const StillRepeat& repeat : plan.repeats) frames += LeftOut(plan, repeat);
  return frames;
}

std::string CondensingFilters(const PiecePlan& plan) {
  // select drops each piece's repeats; setpts closes the gaps they leave, so that the condensed video
  // has a frame at every frame time.
  std::string select, setpts;
  long long leftOut = 0;
  for (const StillRepeat& repeat : plan.repeats) {
    const long long from = repeat.firstFrame + plan.pieceFrames;
    const long long end = repeat.firstFrame + repeat.repeats * plan.pieceFrames;
    leftOut += LeftOut(plan, repeat);
    select += (select.empty() ? "" : "+") + std::string("between(pts,") + std::to_string(from) + "," +
              std::to_string(end - 1) + ")";
    setpts += "-" + std::to_string(LeftOut(plan, repeat)) + "*gte(PTS," + std::to_string(end) + ")";
  }
  return "select='not(" + select + ")',setpts='PTS" + setpts + "'";
}

std::string SegmentStartTimes(const PiecePlan& plan) {
  std::string times;
  for (long long start : CondensedPieceStarts(plan)) {
    times += (times.empty() ? "" : ",") + FrameSeconds(start, plan.framesPerSecond) + "," +
             FrameSeconds(start + plan.pieceFrames, plan.framesPerSecond);
  }
  return times;
}

int SegmentCount(const PiecePlan& plan) { return 2 * static_cast<int>(plan.repeats.size()) + 1; }

std::string ConcatList(const PiecePlan& plan, std::string (*segmentName)(int index)) {
  std::string list = "ffconcat version 1.0\n";
  const auto entry = [&list, segmentName](int index, const std::string& duration) {
    list += "file " + segmentName(index) + "\n";
    if (!duration.empty()) list += "duration " + duration + "\n";
  };
  const std::vector<long long> starts = CondensedPieceStarts(plan);
  long long segmentStart = 0;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const int index = 2 * static_cast<int>(i);
    entry(index, FrameSeconds(starts[i] - segmentStart, plan.framesPerSecond));
    for (long long k = 0; k < plan.repeats[i].repeats; ++k)
      entry(index + 1, FrameSeconds(plan.pieceFrames, plan.framesPerSecond));
    segmentStart = starts[i] + plan.pieceFrames;
  }
  entry(SegmentCount(plan) - 1, "");
  return list;
}

double LaidOutSeconds(const PiecePlan& plan, double condensedSeconds) {
  const double frame = condensedSeconds * plan.framesPerSecond;
  const std::vector<long long> starts = CondensedPieceStarts(plan);
  double leftOut = 0;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const StillRepeat& repeat = plan.repeats[i];
    if (frame < starts[i]) break;
    if (frame < starts[i] + plan.pieceFrames)  // the piece stands for its whole stretch
      return (repeat.firstFrame + (frame - starts[i]) * repeat.repeats) / plan.framesPerSecond;
    leftOut += LeftOut(plan, repeat);
  }
  return (frame + leftOut) / plan.framesPerSecond;
}

double PieceEncodeShare(const PiecePlan& plan, double seconds) {
  // Rates measured on a busy 2-core machine: x264 at 720 lines about 300 frames a second, the join
  // (mostly the AAC encode) about 130 seconds of a still slide's silence a second.
  constexpr double kEncodedFramesPerSecond = 300, kJoinedSecondsPerSecond = 130;
  if (seconds <= 0) return 0.5;
  const double encode =
      std::max(0.0, seconds * plan.framesPerSecond - LeftOutFrames(plan)) / kEncodedFramesPerSecond;
  const double join = seconds / kJoinedSecondsPerSecond;
  return encode / (encode + join);
}
