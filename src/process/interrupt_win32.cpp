/*
 * Ignores the callback, so an interrupt never runs it from here.
 */
#include "process/interrupt.h"

void CleanUpOnInterrupt(void (*)()) {}
