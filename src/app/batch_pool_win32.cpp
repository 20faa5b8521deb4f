#include "app/batch_pool.h"

// One PowerPoint converts one deck at a time: a batch runs in this process, one job after another.
bool ChooseBatchWorkers(const std::vector<ConversionJob>&, int* workers) {
  *workers = 1;
  return true;
}

int RunBatchInPool(BatchOrder& order, int) { return order.ExitCode(); }

bool StartedAsBatchWorker() { return false; }

int RunBatchWorker() { return 0; }
