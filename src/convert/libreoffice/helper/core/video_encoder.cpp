#include "convert/libreoffice/helper/core/video_encoder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "transcode/ffmpeg_probe.h"
#include "util/text_lines.h"

namespace {

// A concat-list path in single quotes: a quote inside is closed, escaped and reopened.
std::string QuoteListPath(const std::string& path) {
  std::string quoted = "'";
  for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string FrameSeconds(std::int64_t frames, int framesPerSecond) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", static_cast<double>(frames) / framesPerSecond);
  return text;
}

}  // namespace

VideoFrameSize VideoFrameSizeFor(double pageWidth, double pageHeight) {
  if (!(pageWidth > 0) || !(pageHeight > 0)) return {1280, kVideoLines};
  // Very narrow or very wide pages are held to sizes that the codec and players accept.
  const double width = std::min(std::max(kVideoLines * pageWidth / pageHeight, 16.0), 4096.0);
  return {2 * static_cast<int>(std::lround(width / 2)), kVideoLines};
}

std::vector<std::int64_t> SlideFrameCounts(const std::vector<double>& seconds, int framesPerSecond) {
  std::vector<std::int64_t> frames;
  double elapsed = 0;
  std::int64_t startFrame = 0;
  for (double s : seconds) {
    elapsed += s > 0 ? s : 0;
    const std::int64_t endFrame = std::llround(elapsed * framesPerSecond);
    frames.push_back(endFrame - startFrame);
    startFrame = endFrame;
  }
  return frames;
}

std::string ConcatListText(const std::vector<std::string>& imageNames,
                           const std::vector<std::int64_t>& frames, int framesPerSecond) {
  std::string text = "ffconcat version 1.0\n";
  std::string last;
  for (std::size_t i = 0; i < imageNames.size() && i < frames.size(); ++i) {
    if (frames[i] <= 0) continue;
    last = QuoteListPath(imageNames[i]);
    text += "file " + last + "\nduration " + FrameSeconds(frames[i], framesPerSecond) + "\n";
  }
  // The concat reader ignores the duration of the last entry; naming the image once more makes the
  // last slide last its full time (the encode stops at the total frame count).
  if (!last.empty()) text += "file " + last + "\n";
  return text;
}

std::vector<std::string> EncoderArguments(const std::string& ffmpeg, const std::string& listPath,
                                          const std::string& outputPath, VideoFrameSize size,
                                          std::int64_t totalFrames) {
  const std::string fps = std::to_string(kVideoFramesPerSecond);
  // Each picture is scaled and converted once; the frame rate then repeats the converted frames.
  const std::string filter = "scale=" + std::to_string(size.width) + ":" + std::to_string(size.height) +
                             ",setsar=1,format=yuv420p,fps=" + fps;
  return {ffmpeg, "-nostdin", "-y", "-hide_banner", "-loglevel", "error",
          // the slides, then silence for the audio track
          "-f", "concat", "-i", listPath, "-f", "lavfi", "-i",
          "anullsrc=channel_layout=stereo:sample_rate=44100", "-map", "0:v", "-map", "1:a", "-vf", filter,
          "-r", fps,
          // a still picture compresses to almost nothing between key frames
          "-c:v", "wmv2", "-q:v", "3", "-g", std::to_string(10 * kVideoFramesPerSecond), "-c:a", "wmav2",
          "-b:a", "64k", "-frames:v", std::to_string(totalFrames), "-t",
          FrameSeconds(totalFrames, kVideoFramesPerSecond), "-f", "asf", outputPath};
}

std::string EncoderFailureReason(const std::string& log) {
  const std::string space = NoSpaceReason(log);
  return space.empty() ? LastNonBlankLine(log) : space;
}

std::chrono::milliseconds EncodeTimeLimit(std::int64_t totalFrames, int framesPerSecond) {
  const std::int64_t videoMs = totalFrames * 1000 / (framesPerSecond > 0 ? framesPerSecond : 1);
  return std::chrono::milliseconds(120000 + 4 * videoMs);
}
