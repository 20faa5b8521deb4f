/*
 * Accepts a cleanup function and drops it, so nothing is registered.
 */
#include "transcode/interrupt.h"

void CleanUpOnInterrupt(void (*)()) {}
