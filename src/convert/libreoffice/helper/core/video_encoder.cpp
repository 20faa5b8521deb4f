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

EncoderScripts EncoderScriptsFor(const VideoTimeline& timeline, const std::vector<std::string>& pictureNames,
                                 VideoFrameSize size, int framesPerSecond) {
  EncoderScripts scripts;
  scripts.list = "ffconcat version 1.0\n";
  std::string chains;
  std::string joined;
  int uses = 0;
  // Each use of a picture is one frame of the concat input, split off into a stream of its own.
  auto use = [&](int picture) {
    scripts.list += "file " + QuoteListPath(pictureNames[static_cast<std::size_t>(picture)]) + "\n";
    return "[u" + std::to_string(uses++) + "]";
  };
  // Time base 1/(2 fps): a still's second frame can then stand at half its length, which is where
  // the concat filter needs it to hold the still for its whole length.
  const std::string timeBase = "settb=1/" + std::to_string(2 * framesPerSecond);
  for (std::size_t i = 0; i < timeline.items.size(); ++i) {
    const TimelineItem& item = timeline.items[i];
    const std::string out = "[s" + std::to_string(i) + "]";
    const std::string n = std::to_string(item.frames);
    if (item.join) {
      const std::string from = use(item.from), to = use(item.picture);
      // A join's pictures are held for its frames, one frame per frame time, and cross over.
      const std::string hold =
          timeBase + ",loop=loop=" + std::to_string(item.frames - 1) + ":size=1,setpts=N*2";
      const std::string a = "[j" + std::to_string(i) + "a]", b = "[j" + std::to_string(i) + "b]";
      chains += from + hold + a + ";\n" + to + hold + b + ";\n" + a + b +
                "xfade=transition=" + item.transition +
                ":duration=" + FrameSeconds(item.frames, framesPerSecond) + ":offset=0" + out + ";\n";
    } else if (i + 1 < timeline.items.size()) {
      chains += use(item.picture) + timeBase + ",loop=loop=1:size=1,setpts=N*" + n + out + ";\n";
    } else {
      // The last still closes the video with a frame that ends exactly at its end.
      chains += use(item.picture) + timeBase + ",loop=loop=1:size=1,setpts=N*" +
                std::to_string(2 * item.frames - 1) + out + ";\n";
    }
    joined += out;
  }
  std::string head = "[0:v]scale=" + std::to_string(size.width) + ":" + std::to_string(size.height) +
                     ",setsar=1,format=yuv420p";
  if (uses > 1) {
    head += ",segment=frames=";
    for (int u = 1; u < uses; ++u) head += (u > 1 ? "|" : "") + std::to_string(u);
    for (int u = 0; u < uses; ++u) head += "[u" + std::to_string(u) + "]";
  } else {
    head += "[u0]";
  }
  scripts.filter =
      head + ";\n" + chains + joined + "concat=n=" + std::to_string(timeline.items.size()) + ":v=1:a=0[v]\n";
  if (timeline.sounds.empty()) return scripts;
  scripts.filter.insert(scripts.filter.size() - 1, ";");
  // Input 1 is the silent track, which sets the mix's length; the sounds are inputs 2 and on.
  std::string mixed = "[1:a]";
  for (std::size_t i = 0; i < timeline.sounds.size(); ++i) {
    const TimelineSound& sound = timeline.sounds[i];
    const std::string out = "[m" + std::to_string(i) + "]";
    const std::int64_t delayMs = sound.startFrame * 1000 / framesPerSecond;
    scripts.filter += "[" + std::to_string(i + 2) +
                      ":a:0]aformat=sample_fmts=fltp:sample_rates=44100:channel_layouts=stereo,atrim=duration=" +
                      FrameSeconds(sound.frames, framesPerSecond) + ",asetpts=PTS-STARTPTS,adelay=delays=" +
                      std::to_string(delayMs) + ":all=1" + out + ";\n";
    mixed += out;
  }
  scripts.filter += mixed + "amix=inputs=" + std::to_string(timeline.sounds.size() + 1) +
                    ":duration=first:dropout_transition=0:normalize=0,alimiter=limit=1:level=0:latency=1[a]\n";
  return scripts;
}

std::vector<std::string> EncoderArguments(const std::string& ffmpeg, const std::string& listPath,
                                          const std::string& filterPath, const std::string& outputPath,
                                          std::int64_t totalFrames, const std::vector<TimelineSound>& sounds) {
  // -xerror: a picture that cannot be decoded ends the run at once (the graph would wait for it forever)
  std::vector<std::string> args = {
      ffmpeg, "-nostdin", "-y", "-hide_banner", "-loglevel", "error", "-xerror",
      // the pictures, then silence for the audio track
      "-f", "concat", "-i", listPath, "-f", "lavfi", "-t", FrameSeconds(totalFrames, kVideoFramesPerSecond),
      "-i", "anullsrc=channel_layout=stereo:sample_rate=44100"};
  for (const TimelineSound& sound : sounds) {
    // a looping sound is read over and over; the graph cuts it to its stretch
    if (sound.loop) args.insert(args.end(), {"-stream_loop", "-1"});
    args.insert(args.end(), {"-i", "file:" + sound.file});
  }
  const std::vector<std::string> rest = {
          "-filter_complex_script", filterPath, "-map",
          "[v]", "-map", sounds.empty() ? "1:a" : "[a]",
          // every frame where the graph puts it: a still is a frame, not a frame per frame time
          "-fps_mode", "passthrough", "-enc_time_base", "1/" + std::to_string(2 * kVideoFramesPerSecond),
          // the audio encoder's lead-in would otherwise push the first picture late by a frame
          "-avoid_negative_ts", "disabled", "-c:v", "wmv2", "-q:v", "3", "-g",
          std::to_string(kVideoFramesPerSecond), "-c:a", "wmav2", "-b:a", "64k", "-f", "asf", outputPath};
  args.insert(args.end(), rest.begin(), rest.end());
  return args;
}

std::vector<std::string> SoundProbeArguments(const std::string& file) {
  return {"-v", "error", "-select_streams", "a:0", "-show_entries", "stream=codec_type:format=duration",
          "-of", "default=noprint_wrappers=1", "file:" + file};
}

double ParseSoundProbe(const std::string& text) {
  if (text.find("codec_type=audio") == std::string::npos) return -1;
  const std::size_t at = text.find("duration=");
  if (at == std::string::npos) return -1;
  const double seconds = ParseProbedDuration(text.substr(at + 9));
  return seconds > 0 ? seconds : -1;
}

std::string EncoderFailureReason(const std::string& log) {
  const std::string space = NoSpaceReason(log);
  return space.empty() ? LastNonBlankLine(log) : space;
}

std::chrono::milliseconds EncodeTimeLimit(std::int64_t totalFrames, int framesPerSecond) {
  const std::int64_t videoMs = totalFrames * 1000 / (framesPerSecond > 0 ? framesPerSecond : 1);
  return std::chrono::milliseconds(120000 + 4 * videoMs);
}
