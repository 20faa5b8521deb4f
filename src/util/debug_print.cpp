/*
 * Routes debug text through one replaceable printer. DebugLine formats the text and adds the
 * prefix and line end; the default printer sends the line on through DebugPrint, which g_debug
 * gates, while any other printer gets its lines whatever g_debug says.
 */
#include "util/debug_print.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

int g_debug = 0;

namespace {

DebugLinePrinter g_debugLinePrinter = PrintDebugLineUnderDebug;

}  // namespace

void DebugPrint(const char* format, ...) {
  if (!g_debug) return;
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  std::fflush(nullptr);
}

// Passing the line through "%s" keeps a '%' in it from being read as a format.
void PrintDebugLineUnderDebug(const std::string& line) { DebugPrint("%s", line.c_str()); }

void SetDebugLinePrinter(DebugLinePrinter printer) { g_debugLinePrinter = printer; }

void DebugLine(const char* format, ...) {
  // Nothing to format for a printer that would print nothing.
  if (!g_debugLinePrinter || (g_debugLinePrinter == PrintDebugLineUnderDebug && !g_debug)) return;
  va_list args;
  va_start(args, format);
  // The measuring pass uses up args, so the pass that writes the text needs its own copy.
  va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::vector<char> text(length > 0 ? static_cast<std::size_t>(length) + 1 : 1, '\0');
  if (length > 0) std::vsnprintf(text.data(), text.size(), format, again);
  va_end(again);
  g_debugLinePrinter("[DEBUG] " +
                     std::string(text.data(), length > 0 ? static_cast<std::size_t>(length) : 0) + "\n");
}
