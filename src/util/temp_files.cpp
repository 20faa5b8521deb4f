// Placeholder until the name service lands: no name is produced, so callers fail cleanly.
#include "util/temp_files.h"

namespace {
std::vector<std::string> g_tempFiles;
}

std::size_t ZentGetTempFileName(std::size_t bufferSize, char* buffer, const char*) {
  if (buffer && bufferSize > 0) buffer[0] = '\0';
  return 0;
}

void RemoveTempFiles() {}

const std::vector<std::string>& TempFileList() { return g_tempFiles; }
