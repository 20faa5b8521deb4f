// video.dll: the transcoder that ships beside the converter. It takes exactly "-i <input> <output>"
// and hands the conversion to ffmpeg, with settings chosen by the output's extension. The output is
// written under a scratch name beside it and moved into place only when ffmpeg succeeded, so a failed
// run never leaves a broken file nor destroys an older one.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ffmpeg_plan.h"
#include "run_ffmpeg.h"
#include "util/paths.h"
#include "util/paths_platform.h"

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitNoFfmpeg = 3;

std::string OwnDirectory() {
  char self[kLongPathChars];
  if (!ReadExecutablePath(self, sizeof self)) return "";
  std::string path = self;
  std::size_t cut = path.find_last_of(kPathSeparator == '\\' ? "\\/" : "/");
  return cut == std::string::npos ? "" : path.substr(0, cut + 1);
}

int Transcode(const std::string& ffmpeg, const std::string& input, const std::string& output) {
  std::string scratch = ScratchOutputPath(output, ProcessNumber());
  std::string error;
  int code = RunAndWait(ffmpeg, FfmpegArguments(input, scratch), error);
  if (code == 0 && ReplaceFileWith(scratch, output, error)) return 0;
  std::remove(scratch.c_str());
  if (!error.empty()) std::fprintf(stderr, "video.dll: %s\n", error.c_str());
  std::fprintf(stderr, "video.dll: ffmpeg could not convert \"%s\" to \"%s\"%s\n", input.c_str(),
               output.c_str(), code > 0 ? (" (exit code " + std::to_string(code) + ")").c_str() : "");
  return kExitFailed;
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
    std::fprintf(stderr, "video.dll: %s not found beside video.dll or on PATH\n", kFfmpegProgramName);
    return kExitNoFfmpeg;
  }
  return Transcode(ffmpeg, argv[2], argv[3]);
}
