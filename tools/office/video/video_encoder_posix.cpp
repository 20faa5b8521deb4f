#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include "transcode/child_process_posix.h"
#include "transcode/ffmpeg_probe.h"
#include "transcode/ffmpeg_progress.h"
#include "uno/publish_file.h"
#include "util/path_text.h"
#include "util/paths.h"
#include "util/posix_support.h"
#include "util/system_error.h"
#include "video/video_encoder.h"

namespace {

// What ffprobe beside ffmpeg prints for `arguments` (program name excluded); false when it cannot
// be run or fails.
bool RunProbe(const std::string& ffmpeg, const std::vector<std::string>& arguments, std::string* output) {
  const std::string ffprobe = FindProgramOnPath(FfprobeBeside(ffmpeg));
  if (ffprobe.empty() || access(ffprobe.c_str(), X_OK) != 0) return false;
  ChildOptions options;
  options.arguments = arguments;
  options.arguments.insert(options.arguments.begin(), ffprobe);
  options.deathSignal = SIGKILL;
  std::string error;
  ChildProcess child;
  return RunWithOutputPipe(
             options, [output](const char* chunk, std::size_t n) { output->append(chunk, n); }, child,
             &error) &&
         child.ExitedWith(0);
}

// The length of a finished video in seconds; negative when unknown.
double ProbedSeconds(const std::string& ffmpeg, const std::string& file) {
  std::string output;
  return RunProbe(ffmpeg, DurationProbeArguments(file), &output) ? ParseProbedDuration(output) : -1;
}

class PosixVideoEncoding : public VideoEncoding {
 public:
  PosixVideoEncoding(const Job& job, std::string program, ChildProcess child)
      : job_(job),
        program_(std::move(program)),
        child_(std::move(child)),
        deadline_(std::chrono::steady_clock::now() + job.timeLimit) {}

  ~PosixVideoEncoding() override {
    child_.Stop(0);
    std::remove(job_.partPath.c_str());
  }

  int Status() override {
    if (status_ != kVideoStatusWorking) return status_;
    if (!child_.Wait(0)) {
      if (std::chrono::steady_clock::now() < deadline_) return status_;
      child_.Stop(0);
      return Fail("the encoder ran past its time limit and was stopped");
    }
    if (WIFSIGNALED(child_.status())) return Fail("the encoder was killed by " + child_.EndText());
    if (!child_.ExitedWith(0)) {
      const std::string reason = EncoderFailureReason(ReadWholeFile(job_.logPath));
      return Fail("the encoder failed (" + child_.EndText() + ")" + (reason.empty() ? "" : ": " + reason));
    }
    return CheckAndPublish();
  }

  std::string FailureText() const override { return failure_; }

 private:
  int Fail(const std::string& reason) {
    std::remove(job_.partPath.c_str());
    failure_ = reason;
    return status_ = kVideoStatusFailed;
  }

  int CheckAndPublish() {
    struct stat info;
    if (stat(job_.partPath.c_str(), &info) != 0 || info.st_size == 0)
      return Fail("the encoder wrote no video");
    if (job_.expectedSeconds >= 0) {
      const double made = ProbedSeconds(program_, job_.partPath);
      const std::string shortfall = Shortfall("video", job_.expectedSeconds, made, job_.toleranceSeconds);
      if (!shortfall.empty()) return Fail(shortfall);
    }
    std::string error;
    if (!PublishFile(job_.partPath, job_.outputPath, &error)) return Fail("cannot save \"" + job_.outputPath + "\": " + error);
    return status_ = kVideoStatusDone;
  }

  Job job_;
  std::string program_;
  ChildProcess child_;
  std::chrono::steady_clock::time_point deadline_;
  int status_ = kVideoStatusWorking;
  std::string failure_;
};

}  // namespace

MediaProbe ProbeMedia(const std::string& ffmpeg, const std::string& file) {
  std::string output;
  return RunProbe(ffmpeg, MediaProbeArguments(file), &output) ? ParseMediaProbe(output) : MediaProbe();
}

double DecodedSeconds(const std::string& ffmpeg, const std::string& file, std::chrono::milliseconds limit) {
  ChildOptions options;
  options.arguments = MediaDecodeArguments(FindProgramOnPath(ffmpeg), file);
  if (options.arguments[0].empty()) return -1;
  // ffmpeg's progress reports (the time decoded so far) go to an anonymous file, read once it ends.
  const std::vector<std::string> progress = FfmpegProgressArguments("pipe:1");
  options.arguments.insert(options.arguments.begin() + 1, progress.begin(), progress.end());
  std::unique_ptr<FILE, decltype(&std::fclose)> reports(std::tmpfile(), &std::fclose);
  if (!reports) return -1;
  options.output = fileno(reports.get());
  options.error = kChildStreamNull;
  options.deathSignal = SIGKILL;
  std::string error;
  ChildProcess child;
  if (!child.Start(options, &error)) return -1;
  if (!child.Wait(limit.count())) {
    child.Stop(0);
    return -1;
  }
  if (!child.ExitedWith(0)) return -1;
  std::rewind(reports.get());
  FfmpegProgressFilter filter;
  char chunk[4096];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, reports.get())) > 0;) filter.Pass(chunk, n);
  filter.Finish();
  return filter.seconds();
}

std::unique_ptr<VideoEncoding> VideoEncoding::Start(const Job& job, std::string* error) {
  const std::string program = job.arguments.empty() ? std::string() : FindProgramOnPath(job.arguments[0]);
  if (program.empty()) {
    *error = "cannot find the encoder \"" + (job.arguments.empty() ? std::string() : job.arguments[0]) +
             "\" on PATH";
    return nullptr;
  }
  ScopedFd log(open(job.logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (log.Get() < 0) {
    *error = CallFailed("open(\"" + job.logPath + "\")");
    return nullptr;
  }
  ChildOptions options;
  options.arguments = job.arguments;
  options.arguments[0] = program;
  options.output = options.error = log.Get();
  // The encoder dies with the process that waits for it, so it never outlives a killed export.
  // (The signal follows the starting thread: exports are started from the thread that lives longest.)
  options.deathSignal = SIGKILL;
  ChildProcess child;
  if (!child.Start(options, error)) return nullptr;
  return std::unique_ptr<VideoEncoding>(new PosixVideoEncoding(job, program, std::move(child)));
}
