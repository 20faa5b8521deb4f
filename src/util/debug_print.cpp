#include "util/debug_print.h"

#include <cstdarg>
#include <cstdio>

int g_debug = 0;

void DebugPrint(const char* format, ...) {
  if (!g_debug) return;
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  std::fflush(nullptr);
}
