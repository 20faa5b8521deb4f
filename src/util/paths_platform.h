// The few questions the path helpers ask the operating system; one implementation per platform.
#pragma once

#include <cstddef>

// Reads the current directory into `buffer`; false when it fails or does not fit in `size`.
bool ReadCurrentDirectory(char* buffer, std::size_t size);
// Asks the file system about a path that has passed the portable checks: kPathMissing,
// kPathDirectory or kPathOther.
int QueryPathKind(const char* path);
// The path of the running executable as the system knows it; false when it does not fit.
bool ReadExecutablePath(char* buffer, std::size_t size);
