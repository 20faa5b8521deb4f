// The order of a batch: which job may start, which is skipped or refused, and when each job's lines
// are printed. One run converts its jobs one after another or several at once; either way these rules
// give the same lines in the same order and the same exit code.
//
// - Jobs are decided in batch order. A job that shares a path (input or output) with a job still being
//   converted waits for that job's end, so that it sees what that job left: the output a twin wrote,
//   the file it reads.
// - With -skip, a job whose output exists is skipped ("[skip] ..."); a job whose output an earlier job
//   of the run wrote is refused (the twin line, -2). Neither is converted.
// - A job's lines are printed whole, once every earlier job's lines have been printed.
// - The exit code is the result of the last job that was not skipped (0 when every job was skipped).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "app/input_expansion.h"
#include "util/paths.h"

// How a converted job ended: its result code, and whether it wrote its output ("[OK]").
struct JobOutcome {
  int result;
  bool written;
};

// How two paths are compared: 0 when they name the same file. Windows' file system ignores letter case
// (ComparePathsNoCase, the default); Linux's does not (ComparePathsAsTheFileSystemDoes there).
using PathCompare = int (*)(const char* a, const char* b);

// The job among `written` (jobs of this run that wrote their outputs) whose output is `job`'s own, by
// `compare`: converting `job` would replace that output. Null when there is none.
const ConversionJob* EarlierJobWithOutput(const ConversionJob& job, const std::vector<ConversionJob>& written,
                                          PathCompare compare = ComparePathsNoCase);

class BatchOrder {
 public:
  using PathExists = std::function<bool(const std::string& path)>;
  // Paths are the same by `compare` (twins, and jobs that share a path).
  BatchOrder(std::vector<ConversionJob> jobs, bool skipExisting, PathExists outputExists,
             PathCompare compare = ComparePathsNoCase);

  // The next job in batch order that is to be converted, now marked as started; -1 when none may
  // start now (every job is decided, or the next one waits for a job that shares a path with it).
  // Jobs decided on the way without a conversion have their lines ready at once.
  int NextToStart();
  // A started job has ended with `result`, its output written when `written`; `lines` is what it
  // printed (empty when that was shown as it came).
  void Finish(int index, std::string lines, int result, bool written);
  // The lines not yet printed of the jobs whose every earlier job has been printed, in order.
  std::string TakePrintable();

  const ConversionJob& Job(int index) const { return jobs_[std::size_t(index)]; }
  std::size_t JobCount() const { return jobs_.size(); }
  bool AllPrinted() const { return printed_ == jobs_.size(); }
  int ExitCode() const;

 private:
  enum class State { kUndecided, kRunning, kFinished };
  struct Slot {
    State state = State::kUndecided;
    bool skipped = false;
    int result = 0;
    std::string lines;
  };

  bool SharesPathWithRunningJob(std::size_t index) const;
  // Decides a job that needs no conversion; false when it is to be converted.
  bool DecideWithoutConversion(std::size_t index);

  std::vector<ConversionJob> jobs_;
  std::vector<Slot> slots_;
  bool skipExisting_;
  PathExists outputExists_;
  PathCompare compare_;
  std::vector<std::size_t> running_;
  std::vector<ConversionJob> written_;
  std::size_t decided_ = 0;
  std::size_t printed_ = 0;
};

// Runs the batch one job after another in this process: `convert` converts a job and prints its lines
// as they come; `print` prints the lines of the jobs decided without a conversion, each in its place.
// Returns the exit code.
int RunInTurn(BatchOrder& order, const std::function<JobOutcome(const ConversionJob&)>& convert,
              const std::function<void(const std::string&)>& print);
