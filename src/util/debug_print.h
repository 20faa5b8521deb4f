// Output that only the -debug option turns on.
#pragma once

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
