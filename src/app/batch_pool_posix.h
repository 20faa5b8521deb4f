// The two ends of a batch pool on POSIX. The run starts each worker as a child process with a socket
// as its standard input (the channel) and a pipe as its standard output (the job's lines). Over the
// channel, in the line format of office_protocol.h:
//
//   run -> worker:  job <index> <input path> <output path>
//   worker -> run:  progress <index> <text>   (any number, while the job runs; "" when its line ends)
//   worker -> run:  done <index> <result code> <1 when the output was written, else 0>
//
// A worker takes one job at a time; what it printed on standard output before "done" belongs to that
// job. A worker that ends during a job fails that job only; a fresh worker takes the next one.
//
// Workers never draw the progress line on the terminal they share with the run: a worker told to
// forward its jobs' progress sends the texts, and the run shows one line, that of the earliest job in
// batch order that has one ("Deck 3 of 40: Encoding the video: ..."), which is the job whose lines
// come next.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/batch_order.h"

struct PoolSettings {
  std::vector<std::string> workerCommand;
  std::vector<std::string> workerEnvironment;  // "NAME=value" texts; empty keeps ours
  int workers = 1;
  // Where the run chose `workers` itself: another job starts beside running ones only while other
  // programs leave a core for it (batch_workers.h: CoreForAnotherJob), on a machine of `cores`.
  bool followFreeCores = false;
  int cores = 1;
  std::function<void(const std::string& text)> print;
  // Shows the progress line's text; "" erases it. Empty: the workers' progress is dropped.
  std::function<void(const std::string& text)> progress;
};

// Converts the jobs of `order` on up to `settings.workers` workers, started only as jobs need them;
// prints each job's lines in batch order as soon as they may be printed. Returns the exit code.
int RunPool(BatchOrder& order, const PoolSettings& settings);

// The worker's end: converts each job that comes over `channel` with `convert` (which prints the job's
// lines on standard output) and reports its end. Returns when the run closes the channel. The worker
// draws no progress line: with `forwardProgress` what the job shows on it (ShowProgress, EraseProgress)
// goes over the channel to the run, else nowhere.
void ServeJobs(int channel, const std::function<JobOutcome(const ConversionJob&)>& convert,
               bool forwardProgress);
