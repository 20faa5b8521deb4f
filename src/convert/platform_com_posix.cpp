#include "convert/platform_com.h"

// Linux has no COM and no thread message queue.
void InitializeCom() {}

void PumpMessages(void*) {}
