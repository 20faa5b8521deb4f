/*
 * Searches only `length` bytes for the NUL, so chunks need no terminator.
 */
#include "process/process_runner.h"

#include <cstring>

void AppendChunkText(const char* chunk, std::size_t length, std::string& output) {
  const void* nul = std::memchr(chunk, '\0', length);
  output.append(chunk, nul ? static_cast<const char*>(nul) - chunk : length);
}
