// Unique names for scratch files, recorded for deletion at the end of the run.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Writes a unique path that ends in `suffix` (null for none) into `buffer` and records it for
// RemoveTempFiles. The file itself is not created. Returns the path's length; when no name can be
// produced, `buffer` holds the empty string and the result is 0.
std::size_t ZentGetTempFileName(std::size_t bufferSize, char* buffer, const char* suffix);

// Deletes every file named by ZentGetTempFileName during the run; failures are ignored.
void RemoveTempFiles();

// The names handed out so far, in order.
const std::vector<std::string>& TempFileList();
