// A plain process that does nothing, for tests that look for or end processes by their image name.
// Copies of it run under other names (POWERPNT.EXE, POWERP.EXE).
//   idle_process.exe [<seconds> [<event name>]]
// Once running it sets the named event, if one is given, so that a test knows that its image is
// loaded. It ends by itself after <seconds> (default 120), so that a failed test leaves nothing
// running for long.
#include <windows.h>

#include <cstdlib>

int main(int argc, char** argv) {
  unsigned long seconds = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 120;
  if (argc > 2) {
    if (HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[2])) {
      SetEvent(ready);
      CloseHandle(ready);
    }
  }
  Sleep(seconds * 1000);
  return 0;
}
