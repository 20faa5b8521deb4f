/*
 * Walks a batch with two cursors over one vector of slots: decided_ passes a job once it is
 * skipped, refused or started, and printed_ follows when that job has finished. NextToStart moves
 * the first, Finish fills the slot of a started job, and TakePrintable moves the second, so jobs
 * may end in any order while their lines keep batch order. An index from NextToStart needs its
 * Finish: until then its paths hold back jobs that share them, and its slot holds back the lines
 * of later jobs.
 */
#include "app/batch_order.h"

#include <algorithm>
#include <utility>

#include "util/convert_result.h"
#include "util/paths.h"
#include "util/printable_text.h"

namespace {

// An empty path matches nothing, not even another empty one, so jobs without a path don't block
// each other.
bool SharePath(const ConversionJob& a, const ConversionJob& b, PathCompare compare) {
  auto same = [compare](const std::string& x, const std::string& y) {
    return !x.empty() && compare(x.c_str(), y.c_str()) == 0;
  };
  return same(a.inputPath, b.inputPath) || same(a.inputPath, b.outputPath) ||
         same(a.outputPath, b.inputPath) || same(a.outputPath, b.outputPath);
}

}  // namespace

// The result points into `written`, so it holds only until that vector changes.
const ConversionJob* EarlierJobWithOutput(const ConversionJob& job, const std::vector<ConversionJob>& written,
                                          PathCompare compare) {
  for (const ConversionJob& earlier : written) {
    if (compare(earlier.outputPath.c_str(), job.outputPath.c_str()) == 0) return &earlier;
  }
  return nullptr;
}

BatchOrder::BatchOrder(std::vector<ConversionJob> jobs, bool skipExisting, PathExists outputExists,
                       PathCompare compare)
    : jobs_(std::move(jobs)),
      slots_(jobs_.size()),
      skipExisting_(skipExisting),
      outputExists_(std::move(outputExists)),
      compare_(compare) {}

int BatchOrder::NextToStart() {
  while (decided_ < jobs_.size()) {
    // Tested before decided_ moves, so a blocked job is tried again on the next call, and before
    // the output check, whose answer the running job may still change.
    if (SharesPathWithRunningJob(decided_)) return -1;
    const std::size_t index = decided_++;
    if (DecideWithoutConversion(index)) continue;
    slots_[index].state = State::kRunning;
    running_.push_back(index);
    return int(index);
  }
  return -1;
}

bool BatchOrder::SharesPathWithRunningJob(std::size_t index) const {
  return std::any_of(running_.begin(), running_.end(),
                     [&](std::size_t other) { return SharePath(jobs_[index], jobs_[other], compare_); });
}

bool BatchOrder::DecideWithoutConversion(std::size_t index) {
  const ConversionJob& job = jobs_[index];
  Slot& slot = slots_[index];
  // Comes before the twin check: under skipExisting_ an output that a twin has just written counts
  // as existing, and the job is skipped rather than refused.
  if (skipExisting_ && outputExists_(job.outputPath)) {
    slot.lines = "[skip] " + PrintableText(job.inputPath) + " ==> " + PrintableText(job.outputPath) + "\n";
    slot.skipped = true;
  } else if (const ConversionJob* twin = EarlierJobWithOutput(job, written_, compare_)) {
    // Two inputs of one name (talk.ppt, talk.pptx) would give one output: the second would silently
    // replace the first.
    const std::string in = PrintableText(job.inputPath), out = PrintableText(job.outputPath);
    slot.lines = "\"" + in + "\" ==> \"" + out + "\"\n[Error] \"" + in +
                 "\" is not converted: its output \"" + out + "\" was written from \"" +
                 PrintableText(twin->inputPath) + "\" in this run.\n";
    slot.result = kConvertAutomationError;
  } else {
    return false;
  }
  slot.state = State::kFinished;
  return true;
}

void BatchOrder::Finish(int index, std::string lines, int result, bool written) {
  Slot& slot = slots_[std::size_t(index)];
  slot.state = State::kFinished;
  slot.lines = std::move(lines);
  slot.result = result;
  running_.erase(std::remove(running_.begin(), running_.end(), std::size_t(index)), running_.end());
  // Only written outputs count for the twin check; after a failed job, a later one with the same
  // output may still convert.
  if (written) written_.push_back(jobs_[std::size_t(index)]);
}

std::string BatchOrder::TakePrintable() {
  std::string text;
  while (printed_ < decided_ && slots_[printed_].state == State::kFinished) {
    text += slots_[printed_].lines;
    slots_[printed_].lines = std::string();
    ++printed_;
  }
  return text;
}

int BatchOrder::ExitCode() const {
  // Counts down from the last slot: results 0, 5 and then a skipped job give 5.
  for (std::size_t i = slots_.size(); i-- > 0;) {
    if (slots_[i].state == State::kFinished && !slots_[i].skipped) return slots_[i].result;
  }
  return 0;
}

int RunInTurn(BatchOrder& order, const std::function<JobOutcome(const ConversionJob&)>& convert,
              const std::function<void(const std::string&)>& print) {
  for (;;) {
    // Jobs skipped or refused on the way to the next conversion come before its lines.
    const int next = order.NextToStart();
    print(order.TakePrintable());
    // Each conversion is finished before the next call, so no running job can block here and -1
    // means every job is decided.
    if (next < 0) return order.ExitCode();
    const JobOutcome outcome = convert(order.Job(next));
    order.Finish(next, std::string(), outcome.result, outcome.written);
  }
}
