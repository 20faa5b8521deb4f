// video.dll: the transcoder that ships beside the converter. It takes exactly "-i <input> <output>"
// and hands the conversion to ffmpeg, with settings chosen by the output's extension. The output is
// written under a scratch name beside it and moved into place only when ffmpeg succeeded and the
// result is as long as the input, so a failed or interrupted run never leaves a broken file nor
// destroys an older one. The last line it prints on failure says why, for the converter to show.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ffmpeg_plan.h"
#include "run_ffmpeg.h"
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

// The scratch file of the running conversion, removed when the transcoder is interrupted.
std::string g_scratch;

int Transcode(const std::string& ffmpeg, const std::string& input, const std::string& output,
              int framesPerSecond) {
  const std::string folder = FolderPart(output);
  if (!folder.empty() && !IsFolder(folder)) return Fail("the folder \"" + folder + "\" does not exist");
  g_scratch = ScratchNameBeside(output, ProcessNumber());
  // An interrupt (also sent when the converter dies) stops ffmpeg and takes the scratch file away.
  CleanUpOnInterrupt([] { std::remove(g_scratch.c_str()); });

  // A file of our own, made afresh (nothing planted at its name is written through), then claimed for
  // as long as this run lives, before the dead runs' scratch files beside it go.
  std::string messages, error, written;
  if (!CreateScratchFile(g_scratch, &written, error) || !ClaimScratchFile(g_scratch, error)) return Fail(error);
  const std::string ffprobe = FfprobeBeside(ffmpeg);
  const double expected = ProbeDuration(ffprobe, input);
  std::vector<std::string> arguments = FfmpegArguments(input, g_scratch, expected, framesPerSecond, written);
  std::function<void(double)> report;
  if (ReportsProgress()) {
    const std::vector<std::string> progress = FfmpegProgressArguments("pipe:1");
    arguments.insert(arguments.begin(), progress.begin(), progress.end());
    report = [expected](double seconds) {
      std::fprintf(stderr, "%s\n", TranscoderProgressLine(seconds, expected).c_str());
    };
  }
  const int code = RunAndWait(ffmpeg, arguments, messages, error, report, TranscodeTimeLimitMs(expected));
  std::string reason;
  if (code < 0) {
    reason = error;
  } else if (code != 0) {
    reason = FailureReason(messages, output, code);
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
