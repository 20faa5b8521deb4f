/*
 * Turns the system's accounts of memory, control groups and processor time, handed in as text,
 * into numbers, and decides from such numbers how many jobs may run at once. Nothing here reads a
 * file or keeps state between calls. An unknown amount travels as a negative number, which the
 * deciders take as no limit, so a machine that can't be measured still gets its jobs started.
 */
#include "app/batch_workers.h"

#include <algorithm>
#include <cstdint>
#include <sstream>

#include "util/whole_number.h"

bool ParseJobsSetting(const std::string& text, int* workers) {
  std::uint64_t value = 0;
  // On failure *workers keeps its old value.
  if (!ParseDigitsOnly(text, 2, kNoDigitBound, &value) || value < 1 || value > kMaxBatchWorkers) return false;
  *workers = int(value);
  return true;
}

int AffordableWorkers(int cores, std::int64_t availableBytes) {
  std::int64_t workers = std::clamp(cores, 1, kMaxBatchWorkers);
  // Rounds down, so memory for two and a half workers allows two; the last line still grants one
  // worker when there is room for none.
  if (availableBytes >= 0) workers = std::min(workers, availableBytes / kWorkerMemoryBytes);
  return int(std::max<std::int64_t>(workers, 1));
}

bool RoomForAnotherJob(int running, std::int64_t availableBytes, std::int64_t largestWorkerBytes) {
  // With nothing running a job may start however little memory is left; otherwise the batch could
  // never go on.
  if (running <= 0 || availableBytes < 0) return true;
  // Until a larger worker has been measured, kWorkerMemoryBytes is the least room asked for.
  return availableBytes >= std::max(largestWorkerBytes, kWorkerMemoryBytes);
}

int WorkersForJobs(int wanted, std::size_t jobCount) {
  // Five wanted for three jobs give 3; no jobs at all still give 1.
  return int(std::max<std::size_t>(1, std::min<std::size_t>(std::size_t(std::max(wanted, 1)), jobCount)));
}

namespace {

// The whole number at the start of `text` (after blanks); -1 when there is none.
std::int64_t LeadingNumber(const std::string& text, std::size_t from = 0) {
  const std::size_t i = text.find_first_not_of(" \t", from);
  if (i == std::string::npos) return -1;
  // No more than INT64_MAX less a last digit's room: the largest is 9223372036854775799.
  const DigitRun run = ReadDigits(text, i, (INT64_MAX - 9) / 10 * 10 + 9);
  return run.end == i || !run.fits ? -1 : std::int64_t(run.value);
}

}  // namespace

std::int64_t AvailableFromMeminfo(const std::string& meminfo) {
  const std::string key = "MemAvailable:";
  std::size_t at = meminfo.find(key);
  if (at == std::string::npos || (at > 0 && meminfo[at - 1] != '\n')) return -1;
  const std::int64_t kilobytes = LeadingNumber(meminfo, at + key.size());
  // The figure is in kB: 2048 becomes 2097152 bytes.
  return kilobytes < 0 ? -1 : kilobytes * 1024;
}

std::string CgroupPathFromProcSelf(const std::string& cgroup) {
  std::size_t at = cgroup.rfind("0::", 0) == 0 ? 0 : cgroup.find("\n0::");
  if (at == std::string::npos) return std::string();
  // Skips "0::", and the newline too when the entry is not on the first line.
  at += at == 0 ? 3 : 4;
  const std::string path = cgroup.substr(at, cgroup.find('\n', at) - at);
  // The root group "/" counts as no group, so the caller looks up no limit for it.
  return path.empty() || path[0] != '/' ? std::string() : path == "/" ? std::string() : path;
}

std::string CgroupV1MemoryPathFromProcSelf(const std::string& cgroup) {
  std::size_t start = 0;
  while (start < cgroup.size()) {
    std::size_t end = cgroup.find('\n', start);
    if (end == std::string::npos) end = cgroup.size();
    const std::string line = cgroup.substr(start, end - start);
    start = end + 1;
    const std::size_t first = line.find(':'),
                      second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    // Commas on both ends let ",memory," match a whole name only: "cpu,memory" is found, a longer
    // name containing the word is not.
    const std::string controllers = "," + line.substr(first + 1, second - first - 1) + ",";
    const std::string path = line.substr(second + 1);
    if (controllers.find(",memory,") != std::string::npos && !path.empty() && path[0] == '/' && path != "/")
      return path;
  }
  return std::string();
}

std::int64_t CgroupRoom(const std::string& memoryMax, const std::string& memoryCurrent) {
  const std::int64_t limit = LeadingNumber(memoryMax);
  const std::int64_t used = LeadingNumber(memoryCurrent);
  // A limit given as a word, such as "max", has no leading number and so ends here as unknown.
  if (limit < 0 || used < 0) return -1;
  // Use above the limit gives 0, since a negative result would read as unknown.
  return limit > used ? limit - used : 0;
}

bool CpuTicksFromProcStat(const std::string& stat, CpuTicks* ticks) {
  // The blank matters: it picks the line summed over the machine, not "cpu0" or another single
  // core.
  if (stat.compare(0, 4, "cpu ") != 0) return false;
  std::istringstream line(stat.substr(0, stat.find('\n')));
  line.ignore(4);
  CpuTicks read;
  // user nice system idle iowait irq softirq steal (guest time is in user already); kernels before
  // 2.6 give the first four only
  std::uint64_t value = 0;
  int fields = 0;
  for (; fields < 8 && line >> value; ++fields) {
    read.total += value;
    // Waiting for a disk (field 4) leaves the core free, so it counts as idle.
    if (fields == 3 || fields == 4) read.idle += value;
  }
  if (fields < 4) return false;
  *ticks = read;
  return true;
}

double OthersCores(const CpuTicks& before, const CpuTicks& after, std::int64_t oursBefore,
                   std::int64_t oursAfter, int cores) {
  // Equal or backward counters allow no rate; this also keeps the division below from a zero
  // `all`.
  if (after.total <= before.total || after.idle < before.idle) return -1;
  const double all = double(after.total - before.total);
  const double busy = all - double(after.idle - before.idle);
  const double ours = double(std::max<std::int64_t>(0, oursAfter - oursBefore));
  // The machine's ticks are summed over its cores: `all / cores` passed on each.
  return std::max(0.0, busy - ours) / (all / std::max(cores, 1));
}

bool CoreForAnotherJob(int cores, double othersCores, int running) {
  if (othersCores < 0) return true;
  // Each running job is counted as one full core: 8 cores, 2.5 used by others and 3 jobs leave 2.5
  // to compare.
  return double(cores) - othersCores - double(running) >= kFreeCoreForAnotherJob;
}
