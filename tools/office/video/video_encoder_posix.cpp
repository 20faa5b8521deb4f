#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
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
#include <thread>

#include "process/child_process_posix.h"
#include "system/office_sandbox.h"
#include "system/publish_file.h"
#include "transcode/ffmpeg_probe.h"
#include "transcode/ffmpeg_progress.h"
#include "util/path_text.h"
#include "util/paths.h"
#include "util/posix_support.h"
#include "util/system_error.h"
#include "video/video_encoder.h"

namespace {

// What ffprobe beside ffmpeg prints on its standard output for `arguments` (program name excluded),
// run in a sandbox of its own that shows it the files it is given; false when it cannot be run,
// fails or runs past `limit`.
bool RunProbe(const std::string& ffmpeg, const std::vector<std::string>& arguments, std::string* output,
              std::chrono::milliseconds limit = kMediaProbeLimit) {
  const std::string ffprobe = FindProgramOnPath(FfprobeBeside(ffmpeg));
  if (ffprobe.empty() || access(ffprobe.c_str(), X_OK) != 0) return false;
  std::vector<std::string> command = arguments;
  command.insert(command.begin(), ffprobe);
  // The answer goes to a file in memory: a pipe would need reading while the time limit runs.
  ScopedFd answer(memfd_create("slidarex-probe", MFD_CLOEXEC));
  if (answer.Get() < 0) return false;
  ChildOptions options;
  options.arguments = SandboxedCommand(command, "");
  options.output = answer.Get();
  options.error = kChildStreamNull;
  options.deathSignal = SIGKILL;
  std::string error;
  ChildProcess child;
  if (!child.Start(options, &error)) return false;
  if (!child.Wait(limit.count())) {
    child.Stop(0);
    return false;
  }
  char buffer[1 << 14];
  ssize_t got;
  for (off_t at = 0; (got = pread(answer.Get(), buffer, sizeof buffer, at)) > 0; at += got)
    output->append(buffer, std::size_t(got));
  return child.ExitedWith(0);
}

// The length of a finished video in seconds; negative when unknown.
double ProbedSeconds(const std::string& ffmpeg, const std::string& file) {
  std::string output;
  return RunProbe(ffmpeg, DurationProbeArguments(file), &output) ? ParseProbedDuration(output) : -1;
}

// Writes all of `bytes` into the pipe `fd` (non-blocking), waiting while it is full; false, with errno
// set, on a failure, and false with errno 0 once the feed is abandoned (a program that outlived the
// encoder may still hold the pipe's other end, so that a blocking write would never return).
bool FeedWhole(PictureFeed* feed, int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += std::size_t(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    if (feed->Abandoned()) {
      errno = 0;
      return false;
    }
    pollfd ready = {fd, POLLOUT, 0};
    poll(&ready, 1, 200);
  }
  return true;
}

// Writes each use of the feed's pictures into `fd` (the encoder's standard input) as its picture is
// drawn, then closes it; stops at the first failure (the encoder gone, a picture unreadable), which
// `failure` then names, or when the feed is abandoned. The encoder sees the end of its input either way.
void FeedPictures(PictureFeed* feed, int fd, std::string* failure) {
  // A write after the encoder has gone fails with EPIPE here instead of ending the program.
  sigset_t pipeSignal;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  for (std::size_t k = 0; k < feed->Uses(); ++k) {
    const std::string file = feed->WaitFor(k);
    if (file.empty()) break;
    const std::string bytes = ReadWholeFile(file);
    if (bytes.empty()) {
      *failure = "cannot read the picture \"" + file + "\"";
      break;
    }
    if (!FeedWhole(feed, fd, bytes)) {
      if (errno != 0) *failure = CallFailed("write(the encoder's input)");
      break;
    }
  }
  close(fd);
}

class PosixVideoEncoding : public VideoEncoding {
 public:
  PosixVideoEncoding(const Job& job, std::string program, ChildProcess child, int feedFd)
      : job_(job),
        program_(std::move(program)),
        child_(std::move(child)),
        deadline_(std::chrono::steady_clock::now() + job.timeLimit) {
    if (feedFd >= 0) feeder_ = std::thread(FeedPictures, job_.feed.get(), feedFd, &feedFailure_);
  }

  ~PosixVideoEncoding() override {
    if (job_.feed) job_.feed->Abandon();
    child_.Stop(0);  // a write into its input then fails at once
    if (feeder_.joinable()) feeder_.join();
    std::remove(job_.partPath.c_str());
  }

  int Status() override {
    if (status_ != kVideoStatusWorking) return status_;
    // Fed pictures are all drawn once the status is asked: the encoder's own time starts there.
    if (job_.feed && !clockStarted_) deadline_ = std::chrono::steady_clock::now() + job_.timeLimit;
    clockStarted_ = true;
    if (!child_.Wait(0)) {
      if (std::chrono::steady_clock::now() < deadline_) return status_;
      child_.Stop(0);
      return Fail("the encoder ran past its time limit and was stopped");
    }
    if (job_.feed) job_.feed->Abandon();  // the encoder has ended: nothing more is read
    if (feeder_.joinable()) feeder_.join();
    if (WIFSIGNALED(child_.status())) return Fail("the encoder was killed by " + child_.EndText());
    if (!child_.ExitedWith(0)) {
      const std::string reason = EncoderFailureReason(ReadWholeFile(job_.logPath));
      return Fail("the encoder failed (" + child_.EndText() + ")" + (reason.empty() ? "" : ": " + reason));
    }
    if (!feedFailure_.empty()) return Fail(feedFailure_);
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
  bool clockStarted_ = false;
  std::thread feeder_;
  std::string feedFailure_;  // written by the feeder, read once it has ended
  int status_ = kVideoStatusWorking;
  std::string failure_;
};

}  // namespace

MediaProbe ProbeMedia(const std::string& ffmpeg, const std::string& file, std::chrono::milliseconds limit) {
  std::string output;
  return RunProbe(ffmpeg, MediaProbeArguments(file), &output, limit) ? ParseMediaProbe(output) : MediaProbe();
}

bool CropToInk(const std::string& ffmpeg, const std::string& png, InkBounds* bounds) {
  const std::string program = FindProgramOnPath(ffmpeg);
  if (program.empty()) return false;
  ChildOptions options;
  options.arguments = SandboxedCommand(InkBoundsArguments(program, png), "");
  options.deathSignal = SIGKILL;
  std::string log, error;
  ChildProcess child;
  if (!RunWithOutputPipe(
          options, [&log](const char* chunk, std::size_t n) { log.append(chunk, n); }, child, &error) ||
      !child.ExitedWith(0) || !ParseInkBounds(log, bounds))
    return false;
  const std::string cut = png + ".ink.png";
  ChildOptions crop;
  crop.arguments = {program, "-nostdin", "-y", "-hide_banner", "-loglevel", "error", "-f", "png_pipe", "-i",
                    "file:" + png, "-vf",
                    "crop=" + std::to_string(bounds->right - bounds->left + 1) + ":" +
                        std::to_string(bounds->bottom - bounds->top + 1) + ":" + std::to_string(bounds->left) +
                        ":" + std::to_string(bounds->top),
                    "-frames:v", "1", "-update", "1", "-f", "image2", "-c:v", "png", "file:" + cut};
  crop.arguments = SandboxedCommand(crop.arguments, FolderPart(png));
  crop.output = crop.error = kChildStreamNull;
  crop.deathSignal = SIGKILL;
  ChildProcess cropping;
  if (!cropping.Start(crop, &error) || !cropping.Wait(60000) || !cropping.ExitedWith(0)) {
    cropping.Stop(0);
    std::remove(cut.c_str());
    return false;
  }
  return std::rename(cut.c_str(), png.c_str()) == 0;
}

double DecodedSeconds(const std::string& ffmpeg, const std::string& file, std::chrono::milliseconds limit) {
  ChildOptions options;
  options.arguments = MediaDecodeArguments(FindProgramOnPath(ffmpeg), file);
  if (options.arguments[0].empty()) return -1;
  // ffmpeg's progress reports (the time decoded so far) go to an anonymous file, read once it ends.
  const std::vector<std::string> progress = FfmpegProgressArguments("pipe:1");
  options.arguments.insert(options.arguments.begin() + 1, progress.begin(), progress.end());
  options.arguments = SandboxedCommand(options.arguments, "");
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
  // The encoder writes its video beside its log, in the export's scratch folder.
  options.arguments = SandboxedCommand(options.arguments, FolderPart(job.partPath));
  options.output = options.error = log.Get();
  // The encoder dies with the process that waits for it, so it never outlives a killed export.
  // (The signal follows the starting thread: exports are started from the thread that lives longest.)
  options.deathSignal = SIGKILL;
  // Fed pictures go through a pipe that no other program started meanwhile inherits, so that the
  // encoder sees its end when the feeder closes it.
  int feed[2] = {-1, -1};
  if (job.feed && pipe2(feed, O_CLOEXEC) != 0) {
    *error = CallFailed("pipe2");
    return nullptr;
  }
  ScopedFd feedRead(feed[0]), feedWrite(feed[1]);
  if (job.feed) options.input = feedRead.Get();
  ChildProcess child;
  if (!child.Start(options, error)) return nullptr;
  feedRead.Reset(-1);
  return std::unique_ptr<VideoEncoding>(
      new PosixVideoEncoding(job, program, std::move(child), feedWrite.Release()));
}
