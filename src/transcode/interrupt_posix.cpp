/*
 * Passes the cleanup function on to StopOnInterrupt and does nothing else.
 */
#include "transcode/child_process_posix.h"
#include "transcode/interrupt.h"

void CleanUpOnInterrupt(void (*cleanup)()) { StopOnInterrupt(cleanup); }
