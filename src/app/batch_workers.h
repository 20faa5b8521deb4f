// How many jobs of a batch run at once. Linux runs a batch on a pool of workers, each with its own
// LibreOffice instance; Windows converts one job after another with its one PowerPoint.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr int kMaxBatchWorkers = 64;
// What a worker's LibreOffice is given of the available memory: an instance is renewed when it holds
// more than kOfficeRenewalBytes (see office_connection.h) between two decks, and a deck's work on top
// of that (its pictures, the video encoders) takes up to about 100 MB more.
constexpr std::int64_t kWorkerMemoryBytes = std::int64_t(600) << 20;

// The setting SLIDAREX_JOBS: a whole number from 1 to 64. False for anything else (a blank, a sign, a
// fraction, zero, more than 64).
bool ParseJobsSetting(const std::string& text, int* workers);

// What the machine affords when nothing is set: a worker per core, fewer where the available memory
// does not give each of them kWorkerMemoryBytes; at least one. A negative `availableBytes` means
// unknown and bounds nothing.
int AffordableWorkers(int cores, std::int64_t availableBytes);

// Whether one more job may start beside `running` jobs: always when none runs; else only when the
// memory available now (negative: unknown, no bound) leaves room for one more worker as large as the
// largest one measured in this run (`largestWorkerBytes`, a worker with its helper, LibreOffice and
// encoders; kWorkerMemoryBytes while none is measured yet). A batch of large decks on a machine with
// little memory then runs fewer at once instead of being killed.
bool RoomForAnotherJob(int running, std::int64_t availableBytes, std::int64_t largestWorkerBytes);

// What the processors did, from the "cpu " line of /proc/stat, in its ticks: idle (with waiting for
// input and output) and all.
struct CpuTicks {
  std::uint64_t idle = 0;
  std::uint64_t total = 0;
};
// False where the text has no such line.
bool CpuTicksFromProcStat(const std::string& stat, CpuTicks* ticks);
// How many cores other programs kept busy between two readings, on average: the machine's busy ticks
// less the ticks of this run's own processes (`oursBefore`, `oursAfter`, in the same clock ticks);
// -1 when no time passed between them.
double OthersCores(const CpuTicks& before, const CpuTicks& after, std::int64_t oursBefore, std::int64_t oursAfter,
                   int cores);
// Where the run chose its number of workers itself (no SLIDAREX_JOBS), another job starts beside
// `running` ones only while the cores that other programs leave give it at least this much of a core
// (each running job counted as one core): a worker started on a core that another program takes makes
// the batch slower than fewer workers. `othersCores` below 0 (unknown) bounds nothing.
constexpr double kFreeCoreForAnotherJob = 0.75;
bool CoreForAnotherJob(int cores, double othersCores, int running);

// The workers of a batch of `jobCount` jobs that `wanted` workers would run: never more than the jobs.
int WorkersForJobs(int wanted, std::size_t jobCount);

// The memory available without swapping, from the text of /proc/meminfo ("MemAvailable:"); -1 when
// the text does not say.
std::int64_t AvailableFromMeminfo(const std::string& meminfo);
// The run's control group (version 2) from the text of /proc/self/cgroup ("0::<path>"); empty when
// there is none.
std::string CgroupPathFromProcSelf(const std::string& cgroup);
// The run's memory control group of version 1 ("<n>:memory:<path>", also among other controllers);
// empty when there is none or it is the root.
std::string CgroupV1MemoryPathFromProcSelf(const std::string& cgroup);
// What a control group's memory limit leaves, from the texts of its memory.max and memory.current;
// -1 when it has no limit ("max") or the texts say nothing.
std::int64_t CgroupRoom(const std::string& memoryMax, const std::string& memoryCurrent);
