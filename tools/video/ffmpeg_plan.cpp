#include "ffmpeg_plan.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "transcode/ffmpeg_probe.h"
#include "util/path_text.h"
#include "util/text_lines.h"

namespace {

using Settings = std::vector<std::string>;

// A video from the Linux export holds a frame only where the picture changes; every output type
// here wants a constant frame rate, so the frames are laid out at the video's rate first.
constexpr char kEvenScale[] = "scale=trunc(iw/2)*2:trunc(ih/2)*2";
std::string EvenSize(const std::string& fps) { return "fps=" + fps + "," + kEvenScale; }

Settings Append(Settings base, const Settings& more) {
  base.insert(base.end(), more.begin(), more.end());
  return base;
}

// A deck's video is mostly still pictures held for seconds or minutes, laid out as identical frames at
// the video's rate: x264's look-ahead, scene-cut detection and finer motion search cost most of the time
// on frames that change nothing. Without them a still slide encodes about three times as fast (10
// minutes: 90 s instead of 259 s on a busy machine; bench/hostile_costs_bench.sh) for a file 7% larger.
Settings H264Video() {
  return {"-c:v",     "libx264",      "-preset",
          "veryfast", "-x264-params", "rc-lookahead=0:scenecut=0:keyint=300:me=dia:subme=0:ref=1",
          "-crf",     "23",           "-pix_fmt",
          "yuv420p"};
}

Settings AacAudio() { return {"-c:a", "aac", "-b:a", "128k"}; }

Settings H264Aac(const std::string& fps) {
  return Append(Append({"-vf", EvenSize(fps)}, H264Video()), AacAudio());
}

// The container of the outputs whose H.264 can be joined from pieces (still_pieces.h), with what the
// container asks for after the codecs.
struct JoinedContainer {
  const char* extension;
  Settings format;
  Settings after;
};
const JoinedContainer kJoinedContainers[] = {
    {".mp4", {"-f", "mp4"}, {"-movflags", "+faststart"}},
    {".m4v", {"-f", "ipod"}, {"-movflags", "+faststart"}},
};

// Settings per output extension, each giving a file that common players accept, at `fps` frames a
// second where the format takes any rate (3GP's H.263 and GIF keep rates of their own). The container
// is named with -f, so a scratch name or an upper-case extension changes nothing.
std::map<std::string, Settings> SettingsTable(const std::string& fps) {
  const Settings mpeg = {"-f",         "mpeg", "-vf", EvenSize(fps), "-r",  fps,    "-c:v",
                         "mpeg1video", "-q:v", "4",   "-c:a",        "mp2", "-b:a", "192k"};
  const Settings asf = {"-f",   "asf", "-vf",  "fps=" + fps, "-c:v", "wmv2",
                        "-q:v", "4",   "-c:a", "wmav2",      "-b:a", "128k"};
  std::map<std::string, Settings> table = {
      {".flv", Append({"-f", "flv"}, Append(H264Aac(fps), {"-ar", "44100"}))},
      {".avi",
       {"-f", "avi", "-vf", EvenSize(fps), "-c:v", "mpeg4", "-q:v", "4", "-vtag", "XVID", "-c:a",
        "libmp3lame", "-q:a", "4"}},
      {".mpg", mpeg},
      {".mpeg", mpeg},
      // H.263 takes only a few frame sizes: CIF, letterboxed.
      {".3gp",
       {"-f", "3gp", "-vf",
        "fps=15,scale=352:288:force_original_aspect_ratio=decrease,pad=352:288:(ow-iw)/2:(oh-ih)/2,setsar=1",
        "-c:v", "h263", "-b:v", "384k", "-c:a", "aac", "-ac", "1", "-ar", "22050", "-b:a", "32k"}},
      {".asf", asf},
      {".wmv", asf},
      {".gif",
       {"-f", "gif", "-filter_complex",
        "[0:v]fps=10,scale='min(iw,800)':-2:flags=lanczos,split[a][b];[a]palettegen=stats_mode=diff[p];"
        "[b][p]paletteuse",
        "-an", "-loop", "0"}},
      {".mp3", {"-f", "mp3", "-vn", "-c:a", "libmp3lame", "-q:a", "4"}},
      // RealVideo wants a frame size in whole macroblocks, and its container no frame of 64 kB or more,
      // which a picture wider than 1280 pixels soon makes: a larger video is scaled down to that width.
      {".rm",
       {"-f", "rm", "-vf",
        "fps=" + fps + ",scale=trunc(min(iw\\,1280)/16)*16:trunc(ih*min(1\\,1280/iw)/16)*16", "-c:v", "rv20",
        "-b:v", "1M", "-c:a", "ac3", "-b:a", "128k"}},
  };
  for (const JoinedContainer& container : kJoinedContainers)
    table[container.extension] = Append(container.format, Append(H264Aac(fps), container.after));
  return table;
}

std::string Unquoted(const std::string& entry) {
  std::string result;
  for (char c : entry)
    if (c != '"') result.push_back(c);
  return result;
}

std::string JoinFolder(const std::string& folder, const std::string& name, char listSeparator) {
  if (folder.empty()) return name;
  char last = folder.back();
  if (last == '/' || (listSeparator == ';' && last == '\\')) return folder + name;
  return folder + (listSeparator == ';' ? "\\" : "/") + name;
}

// The input's times as they stand: a WMV whose audio starts a little before its first picture (the
// audio encoder's lead-in) would otherwise have every picture moved later by that much.
Settings InputArguments(const std::string& input) {
  return {"-seek_timestamp", "1", "-ss", "0", "-i", "file:" + input};
}

// Never a question, never a wait for input, only errors printed.
const Settings kQuiet = {"-hide_banner", "-loglevel", "error", "-nostdin", "-y"};

std::string Seconds(double seconds, int decimals) {
  char text[48];
  std::snprintf(text, sizeof text, "%.*f", decimals, seconds);
  return text;
}

const JoinedContainer* JoinedContainerOf(const std::string& output) {
  for (const JoinedContainer& container : kJoinedContainers)
    if (LowerExtension(output) == container.extension) return &container;
  return nullptr;
}

}  // namespace

std::vector<std::string> FfmpegArguments(const std::string& input, const std::string& output,
                                         double inputSeconds, int framesPerSecond,
                                         const std::string& writeTo) {
  std::vector<std::string> args = Append(kQuiet, InputArguments(input));
  // The input's chapters (the Linux export's: one per slide) go into every output that can hold them.
  args.insert(args.end(), {"-map_chapters", "0"});
  const std::map<std::string, Settings> table = SettingsTable(std::to_string(framesPerSecond));
  auto found = table.find(LowerExtension(output));
  const bool formatNamed = found != table.end();
  if (formatNamed) args.insert(args.end(), found->second.begin(), found->second.end());
  if (inputSeconds > 0) args.insert(args.end(), {"-t", Seconds(inputSeconds, 3)});
  args.push_back("file:" + (formatNamed && !writeTo.empty() ? writeTo : output));
  return args;
}

bool IsJoinedFromPieces(const std::string& output) { return JoinedContainerOf(output) != nullptr; }

std::vector<std::string> PieceEncodeArguments(const std::string& input, const std::string& condensingFilters,
                                              const std::string& segmentStarts, double condensedSeconds,
                                              int framesPerSecond, const std::string& segmentFolder,
                                              const std::string& segmentNamePattern) {
  const std::string fps = std::to_string(framesPerSecond);
  // The segments hold the video alone: no chapter or metadata track that the join would take for a
  // second stream.
  Settings args = Append(Append(kQuiet, InputArguments(input)),
                         {"-map", "0:v:0", "-map_chapters", "-1", "-map_metadata", "-1", "-vf",
                          "fps=" + fps + "," + condensingFilters + "," + kEvenScale});
  args = Append(args, H264Video());
  args = Append(args, {"-force_key_frames", segmentStarts, "-f", "segment", "-segment_format", "mp4",
                       "-segment_times", segmentStarts, "-reset_timestamps", "1"});
  if (condensedSeconds > 0) args = Append(args, {"-t", Seconds(condensedSeconds, 6)});
  // The segment muxer reads its file name as a pattern: a % of the folder's name stands for itself.
  std::string pattern;
  for (char c : segmentFolder) pattern += c == '%' ? std::string("%%") : std::string(1, c);
  args.push_back("file:" + pattern + "/" + segmentNamePattern);
  return args;
}

std::vector<std::string> JoinArguments(const std::string& concatList, const std::string& input,
                                       const std::string& output, double inputSeconds,
                                       const std::string& writeTo) {
  const JoinedContainer* container = JoinedContainerOf(output);
  if (!container) return {};
  // The list names its files relative to itself, which -safe holds it to; it is read from a file only.
  Settings args = Append(
      kQuiet, {"-f", "concat", "-safe", "1", "-protocol_whitelist", "file", "-i", "file:" + concatList});
  args = Append(Append(args, InputArguments(input)),
                {"-map", "0:v:0", "-map", "1:a:0?", "-map_chapters", "1", "-map_metadata", "1"});
  // Packets grouped into chunks of a second (the single run's file has chunks of some 12 s): copied video
  // and encoded audio would otherwise alternate packet by packet, and the file's index would list each
  // as a chunk of its own (1.8 MB more for an hour).
  args = Append(args, {"-chunk_duration", "1000000"});
  args = Append(Append(args, container->format), {"-c:v", "copy"});
  args = Append(Append(args, AacAudio()), container->after);
  if (inputSeconds > 0) args = Append(args, {"-t", Seconds(inputSeconds, 3)});
  args.push_back("file:" + (writeTo.empty() ? output : writeTo));
  return args;
}

long long TranscodeTimeLimitMs(double inputSeconds) {
  constexpr double kUnknownLimitSeconds = 4 * 3600.0;
  // Computed in seconds and held below a year: no input's claim overflows it.
  const double seconds = inputSeconds > 0 ? 120 + 4 * std::min(inputSeconds, 3e7) : kUnknownLimitSeconds;
  return static_cast<long long>(seconds * 1000);
}

double ResultTolerance(double expected) { return std::max(0.5, expected * 0.01); }

std::string FailureReason(const std::string& messages, const std::string& output, int exitCode) {
  const std::string space = NoSpaceReason(messages);
  if (!space.empty()) return space;
  if (messages.find("Unable to find a suitable output format") != std::string::npos ||
      messages.find("Unable to choose an output format") != std::string::npos) {
    const std::string extension = LowerExtension(output);
    return "ffmpeg cannot write " + (extension.empty() ? "a file without an extension" : extension);
  }
  const std::string last = LastNonBlankLine(messages);
  if (!last.empty()) return "ffmpeg failed: " + last;
  return "ffmpeg failed (exit code " + std::to_string(exitCode) + ")";
}

std::string FindFfmpeg(const std::string& ownDirectory, const std::string& searchPath, char listSeparator,
                       const std::string& programName,
                       const std::function<bool(const std::string&)>& isProgram) {
  if (!ownDirectory.empty()) {
    std::string beside = JoinFolder(ownDirectory, programName, listSeparator);
    if (isProgram(beside)) return beside;
  }
  std::size_t start = 0;
  while (start <= searchPath.size()) {
    std::size_t end = searchPath.find(listSeparator, start);
    if (end == std::string::npos) end = searchPath.size();
    std::string folder = Unquoted(searchPath.substr(start, end - start));
    // An empty entry would mean the current folder: never pick up a program from there by accident.
    if (!folder.empty()) {
      std::string candidate = JoinFolder(folder, programName, listSeparator);
      if (isProgram(candidate)) return candidate;
    }
    start = end + 1;
  }
  return "";
}
