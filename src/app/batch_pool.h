// A batch on several workers at once. On Linux each worker is a process of this program with its own
// LibreOffice instance: the run hands each job to an idle worker, collects the lines the job prints and
// prints them in batch order (see batch_order.h). Windows keeps one PowerPoint: its batches always
// run one job after another.
#pragma once

#include <vector>

#include "app/batch_order.h"
#include "app/input_expansion.h"

// The workers for `jobs`: SLIDAREX_JOBS where it is set, else what the machine affords; never more
// than the jobs. False, after one line, when SLIDAREX_JOBS is no whole number from 1 to 64. Always
// 1 on Windows.
bool ChooseBatchWorkers(const std::vector<ConversionJob>& jobs, int* workers);

// Converts the jobs of `order` on up to `workers` workers, printing their lines on standard output in
// batch order; returns the run's exit code.
int RunBatchInPool(BatchOrder& order, int workers);

// Whether this process was started by a run as one of its workers; RunBatchWorker then serves that run
// until it closes the channel, and gives the process's exit code.
bool StartedAsBatchWorker();
int RunBatchWorker();
