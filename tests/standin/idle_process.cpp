// A plain process that does nothing, for tests that look for or end processes by their image name.
// Copies of it run under other names (POWERPNT.EXE, POWERP.EXE). It ends by itself after the number of
// seconds given as its argument (default 120), so that a failed test leaves nothing running for long.
#include <windows.h>

#include <cstdlib>

int main(int argc, char** argv) {
  unsigned long seconds = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 120;
  Sleep(seconds * 1000);
  return 0;
}
