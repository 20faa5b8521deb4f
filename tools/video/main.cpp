// video.dll: the transcoder that ships beside the converter. It takes exactly "-i <input> <output>"
// and hands the conversion to ffmpeg, with settings chosen by the output's extension. The output is
// written under a scratch name beside it and moved into place only when ffmpeg succeeded and the
// result is as long as the input, so a failed or interrupted run never leaves a broken file nor
// destroys an older one. The last line it prints on failure says why, for the converter to show.
// An MP4 of a video with long still stretches is made in two runs instead of one (still_pieces.h).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ffmpeg_plan.h"
#include "run_ffmpeg.h"
#include "still_pieces.h"
#include "transcode/ffmpeg_probe.h"
#include "transcode/ffmpeg_progress.h"
#include "process/interrupt.h"
#include "util/path_text.h"
#include "util/paths.h"
#include "util/paths_platform.h"
#include "util/video_settings.h"

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitNoFfmpeg = 3;

std::string OwnDirectory() {
  char self[kLongPathChars];
  if (!ReadExecutablePath(self, sizeof self)) return "";
  return FolderPart(self);
}

double ProbeDuration(const std::string& ffprobe, const std::string& file) {
  if (!IsProgramFile(ffprobe)) return -1;
  return ParseProbedDuration(RunForOutput(ffprobe, DurationProbeArguments(file)));
}

int Fail(const std::string& reason) {
  std::fprintf(stderr, "video.dll: %s\n", reason.c_str());
  return kExitFailed;
}

// The converter asks for reports of how far the conversion has come (it shows them on a terminal);
// only where ffmpeg's own reports can be read.
bool ReportsProgress() {
  const char* wanted = std::getenv(kProgressVariable);
  return kWatchesFfmpegOutput && wanted && std::strcmp(wanted, "1") == 0;
}

// The scratch file of the running conversion and the folder of its pieces, removed when the
// transcoder is interrupted.
std::string g_scratch;
std::string g_pieceFolder;

// How ffmpeg's runs end: an exit code (-1: not started or stopped), what it printed and why it failed.
struct RunResult {
  int code = 0;
  std::string messages;
  std::string error;
};

// Runs ffmpeg; where progress is asked for, each of its reports of seconds written is reported as
// `done(seconds)` of `expected` in all.
void RunFfmpeg(const std::string& ffmpeg, std::vector<std::string> arguments, double expected,
               const std::function<double(double)>& done, RunResult& result) {
  std::function<void(double)> report;
  if (ReportsProgress()) {
    const std::vector<std::string> progress = FfmpegProgressArguments("pipe:1");
    arguments.insert(arguments.begin(), progress.begin(), progress.end());
    report = [expected, done](double seconds) {
      std::fprintf(stderr, "%s\n", TranscoderProgressLine(done(seconds), expected).c_str());
    };
  }
  result.code =
      RunAndWait(ffmpeg, arguments, result.messages, result.error, report, TranscodeTimeLimitMs(expected));
}

// The plan of pieces for `input`, where its video has long still stretches and the output is made
// by joining pieces; an empty plan (one run as usual) for any other input and where a probe fails.
PiecePlan PlanPieces(const std::string& ffprobe, const std::string& input, const std::string& output,
                     double expected, int framesPerSecond) {
  if (!kRepeatsStillPieces || !IsJoinedFromPieces(output) || !IsProgramFile(ffprobe)) return {};
  // Reading the packets, not decoding them, takes a small part of the conversion's time.
  const long long limitMs = TranscodeTimeLimitMs(expected) / 4;
  if (!IsPieceableStreamSet(RunForOutput(ffprobe, StreamTypeProbeArguments(input), limitMs))) return {};
  std::vector<VideoPicture> pictures;
  if (!ParsePictureTimes(RunForOutput(ffprobe, PictureProbeArguments(input), limitMs), &pictures)) return {};
  return PlanStillPieces(pictures, expected, framesPerSecond);
}

constexpr char kSegmentNamePattern[] = "piece-%03d.mp4";

std::string SegmentName(int index) {
  char name[32];
  std::snprintf(name, sizeof name, kSegmentNamePattern, index);
  return name;
}

bool WriteNewTextFile(const std::string& path, const std::string& text, std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "wx");
  bool written = file && std::fwrite(text.data(), 1, text.size(), file) == text.size();
  if (file && std::fclose(file) != 0) written = false;
  if (!written) error = "cannot write \"" + path + "\": " + std::strerror(errno);
  return written;
}

// Encodes the condensed video into segments in `folder`, then joins them, repeated as `plan` says,
// with the input's audio, chapters and metadata into `writeTo`.
void TranscodeInPieces(const std::string& ffmpeg, const std::string& input, const std::string& output,
                       const std::string& writeTo, const PiecePlan& plan, double expected,
                       const std::string& folder, RunResult& result) {
  const double share = PieceEncodeShare(plan, expected);
  const double leftOutSeconds = static_cast<double>(LeftOutFrames(plan)) / plan.framesPerSecond;
  RunFfmpeg(
      ffmpeg,
      PieceEncodeArguments(input, CondensingFilters(plan), SegmentStartTimes(plan),
                           expected > 0 ? expected - leftOutSeconds : -1, plan.framesPerSecond, folder,
                           kSegmentNamePattern),
      expected, [&plan, share](double seconds) { return share * LaidOutSeconds(plan, seconds); }, result);
  if (result.code != 0) return;
  const std::string list = folder + "/pieces.ffconcat";
  if (!WriteNewTextFile(list, ConcatList(plan, SegmentName), result.error)) {
    result.code = -1;
    return;
  }
  RunFfmpeg(
      ffmpeg, JoinArguments(list, input, output, expected, writeTo), expected,
      [share, expected](double seconds) { return share * expected + (1 - share) * seconds; }, result);
}

// Makes `output`'s content in the scratch file (written through `writeTo`): in one ffmpeg run, or in
// pieces where the input has long still stretches.
void RunConversion(const std::string& ffmpeg, const std::string& ffprobe, const std::string& input,
                   const std::string& output, const std::string& writeTo, int framesPerSecond,
                   double expected, RunResult& result) {
  const PiecePlan plan = PlanPieces(ffprobe, input, output, expected, framesPerSecond);
  std::string folderError;
  if (!plan.repeats.empty()) g_pieceFolder = MakePieceFolder(folderError);
  if (!folderError.empty())
    std::fprintf(stderr, "video.dll: %s: the video is made in one run\n", folderError.c_str());
  if (g_pieceFolder.empty()) {  // no pieces, or nowhere to put them: as usual
    RunFfmpeg(
        ffmpeg, FfmpegArguments(input, g_scratch, expected, framesPerSecond, writeTo), expected,
        [](double seconds) { return seconds; }, result);
    return;
  }
  TranscodeInPieces(ffmpeg, input, g_scratch, writeTo, plan, expected, g_pieceFolder, result);
  RemovePieceFolder(g_pieceFolder);
  g_pieceFolder.clear();
}

int Transcode(const std::string& ffmpeg, const std::string& input, const std::string& output,
              int framesPerSecond) {
  const std::string folder = FolderPart(output);
  if (!folder.empty() && !IsFolder(folder)) return Fail("the folder \"" + folder + "\" does not exist");
  g_scratch = ScratchNameBeside(output, ProcessNumber());
  // An interrupt (also sent when the converter dies) stops ffmpeg and takes the scratch file away.
  CleanUpOnInterrupt([] {
    std::remove(g_scratch.c_str());
    RemovePieceFolder(g_pieceFolder);
  });

  // A file of our own, made afresh (nothing planted at its name is written through), then claimed for
  // as long as this run lives, before the dead runs' scratch files beside it go.
  std::string error, written;
  if (!CreateScratchFile(g_scratch, &written, error) || !ClaimScratchFile(g_scratch, error))
    return Fail(error);
  RemoveDeadRunsPieceFolders();
  const std::string ffprobe = FfprobeBeside(ffmpeg);
  const double expected = ProbeDuration(ffprobe, input);
  RunResult result;
  RunConversion(ffmpeg, ffprobe, input, output, written, framesPerSecond, expected, result);
  std::string reason;
  if (result.code < 0) {
    reason = result.error;
  } else if (result.code != 0) {
    reason = FailureReason(result.messages, output, result.code);
  } else {
    const double made = ProbeDuration(ffprobe, g_scratch);
    reason = Shortfall("result", expected, made, ResultTolerance(expected));
    if (reason.empty()) {
      if (ReplaceFileWith(g_scratch, output, error)) return 0;
      reason = error;
    }
  }
  std::remove(g_scratch.c_str());
  return Fail(reason);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || std::strcmp(argv[1], "-i") != 0 || !*argv[2] || !*argv[3]) {
    std::fprintf(stderr, "usage: video.dll -i <input file> <output file>\n");
    return kExitUsage;
  }
  const char* path = std::getenv("PATH");
  std::string ffmpeg =
      FindFfmpeg(OwnDirectory(), path ? path : "", kSearchPathSeparator, kFfmpegProgramName, IsProgramFile);
  if (ffmpeg.empty()) {
    Fail(std::string(kFfmpegProgramName) + " not found beside video.dll or on PATH");
    return kExitNoFfmpeg;
  }
  // On Linux the video keeps the rate that the converter's export was set to (util/video_settings.h).
  VideoSettings settings;
  std::string refusal;
  if (kFollowsVideoSettings && !ReadVideoSettingsFromEnvironment(&settings, &refusal)) {
    std::fprintf(stderr, "video.dll: %s\n", refusal.c_str());
    return kExitUsage;
  }
  return Transcode(ffmpeg, argv[2], argv[3], settings.framesPerSecond);
}
