// What the program does when it is told to stop (Ctrl+C, a TERM or HUP signal, its terminal gone).
#pragma once

// From here on an interrupt clears the progress line where one is shown, stops every child program
// still running (and with them what they run), calls `cleanup`, and ends the process with 128 plus
// the signal's number (130, 143, 129). Call it before any thread starts. Windows programs keep the
// system's own handling.
void CleanUpOnInterrupt(void (*cleanup)());
