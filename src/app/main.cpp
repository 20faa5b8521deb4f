#include <cstdio>

#include "app/driver.h"

int main(int argc, char** argv) {
  // Progress must show at once, also when standard output is a pipe or a file.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  return RunSlidarex(argc, argv);
}
