#include "app/batch_pool_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <utility>

#include "app/batch_pool.h"
#include "app/batch_workers.h"
#include "app/driver.h"
#include "convert/convert.h"
#include "process/child_process_posix.h"
#include "process/interrupt.h"
#include "util/channel_io_posix.h"
#include "util/debug_print.h"
#include "util/office_protocol.h"
#include "util/paths.h"
#include "util/posix_support.h"
#include "util/printable_text.h"
#include "util/process_memory_posix.h"
#include "util/progress_line.h"
#include "util/temp_files.h"

extern char** environ;

namespace {

// Set in a worker's environment by the run that starts it: "debug" under -debug, "progress" when the
// run draws the progress line (the worker forwards its jobs' texts), else "1".
constexpr const char* kWorkerVariable = "SLIDAREX_BATCH_WORKER";
constexpr const char* kJobsVariable = "SLIDAREX_JOBS";

// The run's side of one worker process.
class Worker {
 public:
  // False with `error` set when the process cannot be started.
  bool Start(const PoolSettings& settings, std::string* error);
  // Hands the worker a job; false when the worker can no longer be reached.
  bool Assign(int index, const ConversionJob& job);
  // Moves what the worker printed into the current job's lines.
  void ReadOutput();
  // Reads the channel into `replies` (decoded lines); false once the worker has closed it.
  bool ReadReplies(std::vector<std::vector<std::string>>* replies);
  std::string TakeLines() { return std::move(lines_); }
  // Closes the channel, so that the worker ends its LibreOffice and exits; Reap then waits for that.
  void Close() { channel_.Close(); }
  void Reap() { child_.Wait(-1); }
  void Kill() { child_.Stop(0); }
  pid_t pid() const { return child_.pid(); }
  std::string EndText() const { return child_.EndText(); }
  bool EndedByInterrupt() const {
    return child_.ExitedWith(128 + SIGINT) || child_.ExitedWith(128 + SIGTERM) ||
           child_.ExitedWith(128 + SIGHUP);
  }

  int job = -1;
  std::string progress;  // the text the current job last showed on the progress line
  int channel() const { return channel_.Get(); }
  int output() const { return output_.Get(); }

 private:
  ChildProcess child_;
  ScopedFd channel_;
  ScopedFd output_;
  office::LineBuffer replies_;
  std::string lines_;
};

bool Worker::Start(const PoolSettings& settings, std::string* error) {
  int sockets[2], pipeEnds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
    *error = std::string("socketpair failed: ") + std::strerror(errno);
    return false;
  }
  ScopedFd ours(sockets[0]), theirs(sockets[1]);
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
    *error = std::string("pipe2 failed: ") + std::strerror(errno);
    return false;
  }
  ScopedFd readEnd(pipeEnds[0]), writeEnd(pipeEnds[1]);
  ChildOptions options;
  options.arguments = settings.workerCommand;
  options.environment = settings.workerEnvironment;
  options.input = theirs.Get();
  options.output = writeEnd.Get();
  // In the run's process group, as the helper and LibreOffice's own group are in a run of one job at a
  // time: Ctrl+C reaches every worker and helper at once, and a worker that dies leaves its helper
  // to end by its death signal and clean up after itself.
  options.deathSignal = SIGTERM;
  if (!child_.Start(options, error)) return false;
  fcntl(readEnd.Get(), F_SETFL, fcntl(readEnd.Get(), F_GETFL) | O_NONBLOCK);
  channel_.Reset(ours.Release());
  output_.Reset(readEnd.Release());
  return true;
}

bool Worker::Assign(int index, const ConversionJob& job) {
  this->job = index;
  return SendWhole(channel_.Get(),
                   office::EncodeMessage({"job", std::to_string(index), job.inputPath, job.outputPath}));
}

void Worker::ReadOutput() {
  char chunk[8192];
  while (output_.Get() >= 0) {
    ssize_t n = read(output_.Get(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return;
    if (n <= 0) {
      output_.Close();
      return;
    }
    lines_.append(chunk, std::size_t(n));
  }
}

bool Worker::ReadReplies(std::vector<std::vector<std::string>>* replies) {
  if (ReadInto(channel_.Get(), &replies_) <= 0) return false;
  std::string line;
  while (replies_.NextLine(&line)) {
    replies->emplace_back();
    if (!office::DecodeMessage(line, &replies->back())) replies->back().clear();
  }
  return true;
}

class Pool {
 public:
  Pool(BatchOrder& order, const PoolSettings& settings) : order_(order), settings_(settings) {}
  int Run();

 private:
  void StartJobs();
  Worker* IdleWorker();
  void Remove(Worker* worker);
  bool AnyBusy() const;
  void WaitForWorkers();
  // Handles what one worker's channel brought; false when the worker is gone.
  bool ServeWorker(Worker& worker);
  void JobDone(Worker& worker, const std::vector<std::string>& reply);
  void WorkerEnded(Worker& worker, const std::string& why);
  void FailJob(int index, std::string lines, const std::string& reason);
  // Shows the text of the earliest job that has one; erases the line when none has.
  void ShowEarliestProgress();
  // What the busy workers hold now (each with its helper, LibreOffice and encoders): the largest so far;
  // and, at most twice a second, what the machine's other programs keep busy.
  void MeasureWorkers();
  void MeasureProcessors();
  // Whether other programs leave a core for another job beside `busy` ones (measured now where it was
  // not yet).
  bool CoreForAnother(int busy);
  int BusyCount() const;

  BatchOrder& order_;
  const PoolSettings& settings_;
  std::vector<std::unique_ptr<Worker>> workers_;
  std::string progressShown_;
  std::int64_t largestWorker_ = 0;
  struct ProcessorReading {
    CpuTicks machine;
    std::int64_t ours = 0;
    std::chrono::steady_clock::time_point when;
  };
  std::unique_ptr<ProcessorReading> lastReading_;
  double othersCores_ = -1;  // unknown until two readings
  int coreWasFree_ = -1;     // the last answer of CoreForAnother, said under -debug when it changes
};

std::int64_t AvailableMemoryBytes();

int Pool::Run() {
  for (;;) {
    settings_.print(order_.TakePrintable());
    if (order_.AllPrinted()) break;
    StartJobs();
    if (AnyBusy()) WaitForWorkers();
    ShowEarliestProgress();  // before the lines of a job that ended are printed
  }
  // Every worker ends its LibreOffice at once, not one after another.
  for (auto& worker : workers_) worker->Close();
  for (auto& worker : workers_) worker->Reap();
  return order_.ExitCode();
}

void Pool::StartJobs() {
  for (;;) {
    Worker* worker = IdleWorker();
    if (!worker && workers_.size() >= std::size_t(settings_.workers)) return;
    // Another deck at once only where the memory holds one more worker as large as the largest yet.
    const int busy = BusyCount();
    if (busy > 0 && !RoomForAnotherJob(busy, AvailableMemoryBytes(), largestWorker_)) return;
    if (busy > 0 && settings_.followFreeCores && !CoreForAnother(busy)) return;
    const int next = order_.NextToStart();
    if (next < 0) return;
    if (!worker) {
      auto started = std::make_unique<Worker>();
      std::string error;
      if (!started->Start(settings_, &error)) {
        FailJob(next, std::string(), error);
        continue;
      }
      workers_.push_back(std::move(started));
      worker = workers_.back().get();
    }
    if (!worker->Assign(next, order_.Job(next))) {
      WorkerEnded(*worker, "it could not be reached");
      Remove(worker);
    }
  }
}

void Pool::Remove(Worker* worker) {
  for (auto it = workers_.begin(); it != workers_.end(); ++it) {
    if (it->get() == worker) {
      workers_.erase(it);
      return;
    }
  }
}

Worker* Pool::IdleWorker() {
  for (auto& worker : workers_) {
    if (worker->job < 0) return worker.get();
  }
  return nullptr;
}

int Pool::BusyCount() const {
  int busy = 0;
  for (const auto& worker : workers_) busy += worker->job >= 0 ? 1 : 0;
  return busy;
}

void Pool::MeasureWorkers() {
  for (const auto& worker : workers_) {
    if (worker->job >= 0) largestWorker_ = std::max(largestWorker_, ResidentBytesOfTree(worker->pid()));
  }
  if (settings_.followFreeCores) MeasureProcessors();
}

void Pool::MeasureProcessors() {
  const auto now = std::chrono::steady_clock::now();
  if (lastReading_ && now - lastReading_->when < std::chrono::milliseconds(500)) return;
  auto reading = std::make_unique<ProcessorReading>();
  if (!CpuTicksFromProcStat(ReadWholeFile("/proc/stat"), &reading->machine)) return;
  reading->ours = CpuTicksOfTree(getpid());
  reading->when = now;
  if (lastReading_) {
    othersCores_ = OthersCores(lastReading_->machine, reading->machine, lastReading_->ours, reading->ours,
                               settings_.cores);
  }
  lastReading_ = std::move(reading);
}

bool Pool::CoreForAnother(int busy) {
  if (othersCores_ < 0) {
    // The first choice of a run: two readings half a second apart (the first worker's start in it).
    MeasureProcessors();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    MeasureProcessors();
  }
  const bool room = CoreForAnotherJob(settings_.cores, othersCores_, busy);
  if (room == coreWasFree_) return room;
  coreWasFree_ = room;
  DebugLine("Other programs keep %.1f of %d core(s) busy: %s.", othersCores_, settings_.cores,
            room ? "another deck starts" : "no other deck starts yet");
  return room;
}

bool Pool::AnyBusy() const {
  for (const auto& worker : workers_) {
    if (worker->job >= 0) return true;
  }
  return false;
}

void Pool::WaitForWorkers() {
  std::vector<pollfd> ready;
  for (const auto& worker : workers_) {
    ready.push_back({worker->channel(), POLLIN, 0});
    ready.push_back({worker->output(), POLLIN, 0});  // a closed output (-1) is left out by poll
  }
  // Woken at least once a second to measure the workers while they work.
  int polled;
  while ((polled = poll(ready.data(), ready.size(), 1000)) <= 0) {
    if (polled < 0 && errno != EINTR) return;
    MeasureWorkers();
  }
  MeasureWorkers();
  std::vector<Worker*> gone;
  for (std::size_t i = 0; i < workers_.size(); ++i) {
    Worker& worker = *workers_[i];
    if (ready[2 * i + 1].revents) worker.ReadOutput();
    if (ready[2 * i].revents && !ServeWorker(worker)) gone.push_back(&worker);
  }
  for (Worker* worker : gone) Remove(worker);
}

bool Pool::ServeWorker(Worker& worker) {
  std::vector<std::vector<std::string>> replies;
  if (!worker.ReadReplies(&replies)) {
    WorkerEnded(worker, "it ended unexpectedly");
    return false;
  }
  for (const auto& reply : replies) {
    std::int64_t index = -1;
    const bool done = reply.size() == 4 && reply[0] == "done";
    const bool progress = reply.size() == 3 && reply[0] == office::kProgressMessage;
    if (!(done || progress) || !office::ParseInteger(reply[1], &index) || index != worker.job) {
      worker.Kill();
      WorkerEnded(worker, "it gave a malformed answer");
      return false;
    }
    if (progress) worker.progress = reply[2];
    if (done) JobDone(worker, reply);
  }
  return true;
}

void Pool::JobDone(Worker& worker, const std::vector<std::string>& reply) {
  std::int64_t result = 0;
  if (!office::ParseInteger(reply[2], &result)) result = kConvertAutomationError;
  // Everything the job printed came before its "done": it is waiting in the pipe.
  worker.ReadOutput();
  order_.Finish(worker.job, worker.TakeLines(), int(result), reply[3] == "1");
  worker.job = -1;
  worker.progress.clear();
}

void Pool::WorkerEnded(Worker& worker, const std::string& why) {
  worker.Close();
  worker.Reap();
  worker.ReadOutput();  // all it printed is in the pipe now
  // Ctrl+C reaches the workers and the run together: a worker that ended as an interrupted program
  // does is followed at once by the run's own handler, which ends the run without a word about it.
  if (worker.EndedByInterrupt()) std::this_thread::sleep_for(std::chrono::seconds(1));
  WaitForTheInterruptHandler();
  if (worker.job < 0) return;
  FailJob(worker.job, worker.TakeLines(),
          "The worker converting this deck stopped: " + why + " (" + worker.EndText() + ").");
  worker.job = -1;
}

void Pool::ShowEarliestProgress() {
  if (!settings_.progress) return;
  const Worker* earliest = nullptr;
  for (const auto& worker : workers_) {
    if (worker->job >= 0 && !worker->progress.empty() && (!earliest || worker->job < earliest->job))
      earliest = worker.get();
  }
  const std::string text = earliest ? "Deck " + std::to_string(earliest->job + 1) + " of " +
                                          std::to_string(order_.JobCount()) + ": " + earliest->progress
                                    : std::string();
  if (text == progressShown_) return;
  progressShown_ = text;
  settings_.progress(text);
}

void Pool::FailJob(int index, std::string lines, const std::string& reason) {
  const ConversionJob& job = order_.Job(index);
  if (lines.empty())
    lines = "\"" + PrintableText(job.inputPath) + "\" ==> \"" + PrintableText(job.outputPath) + "\"\n";
  lines += "[FAILED] " + PrintableText(reason) + "\n";
  lines += JobResultLine(kConvertSaveMissing, job.outputPath);
  order_.Finish(index, std::move(lines), kConvertSaveMissing, false);
}

// --- the machine ---------------------------------------------------------------------------------

int CoreCount() {
  cpu_set_t cpus;
  if (sched_getaffinity(0, sizeof cpus, &cpus) == 0) return CPU_COUNT(&cpus);
  long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? int(online) : 1;
}

// The memory the system can give without swapping, bounded by the run's control group where it has a
// limit; -1 when unknown.
std::int64_t AvailableMemoryBytes() {
  std::int64_t available = AvailableFromMeminfo(ReadWholeFile("/proc/meminfo"));
  const std::string group = CgroupPathFromProcSelf(ReadWholeFile("/proc/self/cgroup"));
  if (!group.empty()) {
    const std::string folder = "/sys/fs/cgroup" + group;
    const std::int64_t room =
        CgroupRoom(ReadWholeFile(folder + "/memory.max"), ReadWholeFile(folder + "/memory.current"));
    if (room >= 0 && (available < 0 || room < available)) available = room;
  }
  // Version 1 of control groups (older systems, containers): its limit in the memory hierarchy.
  const std::string oldGroup = CgroupV1MemoryPathFromProcSelf(ReadWholeFile("/proc/self/cgroup"));
  if (!oldGroup.empty()) {
    const std::string folder = "/sys/fs/cgroup/memory" + oldGroup;
    const std::int64_t room = CgroupRoom(ReadWholeFile(folder + "/memory.limit_in_bytes"),
                                         ReadWholeFile(folder + "/memory.usage_in_bytes"));
    if (room >= 0 && (available < 0 || room < available)) available = room;
  }
  return available;
}

std::vector<std::string> WorkerEnvironment() {
  std::vector<std::string> environment;
  const std::string prefix = std::string(kWorkerVariable) + "=";
  for (char** entry = environ; *entry; ++entry) {
    if (std::strncmp(*entry, prefix.c_str(), prefix.size()) != 0) environment.push_back(*entry);
  }
  environment.push_back(prefix + (g_debug ? "debug" : ProgressLineWanted() ? "progress" : "1"));
  return environment;
}

// The next "job" request from the run; false once the run has closed the channel (or sent nonsense).
bool NextRequest(int channel, office::LineBuffer& requests, std::vector<std::string>* request) {
  std::string line;
  if (!ReadLine(channel, &requests, &line)) return false;
  return office::DecodeMessage(line, request) && request->size() == 4 && (*request)[0] == "job";
}

}  // namespace

int RunPool(BatchOrder& order, const PoolSettings& settings) { return Pool(order, settings).Run(); }

void ServeJobs(int channel, const std::function<JobOutcome(const ConversionJob&)>& convert,
               bool forwardProgress) {
  auto job = std::make_shared<std::string>();  // the index of the job under way
  RouteProgress(forwardProgress ? ProgressSink([channel, job](const std::string& text) {
    SendWhole(channel, office::EncodeMessage({office::kProgressMessage, *job, text}));
  })
                                : ProgressSink());
  office::LineBuffer requests;
  std::vector<std::string> request;
  while (NextRequest(channel, requests, &request)) {
    *job = request[1];
    const JobOutcome outcome = convert({request[2], request[3]});
    EraseProgress();  // what the job left shown ends with it, and the next job's texts all go out
    std::fflush(stdout);
    const std::string reply = office::EncodeMessage(
        {"done", request[1], std::to_string(outcome.result), outcome.written ? "1" : "0"});
    if (!SendWhole(channel, reply)) return;
  }
}

bool ChooseBatchWorkers(const std::vector<ConversionJob>& jobs, int* workers) {
  const char* setting = std::getenv(kJobsVariable);
  int wanted = 0;
  if (setting && !ParseJobsSetting(setting, &wanted)) {
    std::printf("[Error] %s=\"%s\" is not a whole number from 1 to %d.\n", kJobsVariable, setting,
                kMaxBatchWorkers);
    return false;
  }
  const int cores = CoreCount();
  const std::int64_t available = AvailableMemoryBytes();
  if (!setting) wanted = AffordableWorkers(cores, available);
  *workers = WorkersForJobs(wanted, jobs.size());
  DebugLine("%d job(s) at once: %s %d, %d core(s), %lld MB of memory available.", *workers,
            setting ? "SLIDAREX_JOBS" : "affordable", wanted, cores, (long long)(available >> 20));
  return true;
}

int RunBatchInPool(BatchOrder& order, int workers) {
  char program[kLongPathChars];
  PoolSettings settings;
  settings.workerCommand = {GetProgramPath(program, sizeof program) ? program : "/proc/self/exe"};
  settings.workerEnvironment = WorkerEnvironment();
  settings.workers = workers;
  settings.followFreeCores = std::getenv(kJobsVariable) == nullptr;
  settings.cores = CoreCount();
  settings.print = [](const std::string& text) {
    if (text.empty()) return;
    HideProgress();
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
    RestoreProgress();
  };
  // The one line on the terminal, drawn here: the workers only send its texts.
  if (ProgressLineWanted()) {
    settings.progress = [](const std::string& text) {
      text.empty() ? EraseProgress() : ::ShowProgress(text);
    };
  }
  return RunPool(order, settings);
}

bool StartedAsBatchWorker() {
  struct stat channel;
  return std::getenv(kWorkerVariable) && fstat(0, &channel) == 0 && S_ISSOCK(channel.st_mode);
}

int RunBatchWorker() {
  const std::string role = std::getenv(kWorkerVariable);
  g_debug = role == "debug";
  unsetenv(kWorkerVariable);  // not for what the worker starts
  const int channel = TakeChannel(false);  // what the worker starts must not inherit it
  if (channel < 0) return 2;
  // Stopped by the run, the worker stops its LibreOffice and removes its temporary files.
  HoldTempFilesLock();
  CleanUpOnInterrupt([] {
    RemoveTempFiles();
    ReleaseTempFilesLock();
  });
  ServeJobs(channel, ConvertAndReport, role == "progress");
  RemoveTempFiles();
  ReleaseTempFilesLock();
  return 0;
}
