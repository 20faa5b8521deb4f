// Output that only the -debug option turns on.
#pragma once

#include <string>

#if defined(__MINGW32__)
#define SLIDAREX_PRINTF_FORMAT gnu_printf
#else
#define SLIDAREX_PRINTF_FORMAT printf
#endif

// Set to 1 by -debug for the whole run.
extern int g_debug;

// printf to standard output when g_debug is set, then flushes every output stream.
void DebugPrint(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(SLIDAREX_PRINTF_FORMAT, 1, 2)))
#endif
    ;

// "[DEBUG]" lines. Code below a program's entry point never writes them itself: it hands their text to
// DebugLine, and one function of the program prints them. By default that is PrintDebugLineUnderDebug
// (slidarex, and video.dll, which has none to print); slidarex-office names its own at its start (to
// standard error, which slidarex shows under -debug only).
using DebugLinePrinter = void (*)(const std::string& line);  // the whole line: "[DEBUG] ", text, "\n"
void SetDebugLinePrinter(DebugLinePrinter printer);

// The default printer: the line to standard output when g_debug is set (DebugPrint).
void PrintDebugLineUnderDebug(const std::string& line);

// Formats the text of one "[DEBUG]" line (without the prefix or a line end) and hands the line to the
// program's printer.
void DebugLine(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(SLIDAREX_PRINTF_FORMAT, 1, 2)))
#endif
    ;
