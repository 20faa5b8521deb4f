// COM initialisation and the thread's message queue. On Linux both are no-ops.
#pragma once

// CoInitialize(nullptr) on Windows; its result is not needed.
void InitializeCom();

// Removes and dispatches every waiting message of the calling thread for `window` (null: all of the
// thread's messages). Never waits.
void PumpMessages(void* window);
