/*
 * Hands the clean-up to the signal thread, closing the progress line first.
 */
#include "process/child_process_posix.h"
#include "process/interrupt.h"
#include "util/progress_line.h"

void CleanUpOnInterrupt(void (*cleanup)()) {
  StopOnInterrupt(cleanup, ChildProcess::kDefaultGraceMs, CloseProgressLine);
}
