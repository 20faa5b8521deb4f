#include "app/input_expansion.h"

#include <cstdio>

#include "util/paths.h"

int FileExists(const char* path) {
  if (!path || !*path) return 0;
  // fopen opens a folder on some systems; a folder is never a file here.
  if (GetPathKind(path) == kPathDirectory) return 0;
  std::FILE* file = std::fopen(path, "r");
  if (!file) return 0;
  std::fclose(file);
  return 1;
}

int ExpandInputPattern(const char* path, std::vector<std::string>& files) {
  if (FileExists(path)) files.emplace_back(path);
  return static_cast<int>(files.size());
}

int ListDirectoryFiles(const char*, std::vector<std::string>& files) {
  return static_cast<int>(files.size());
}

void AssignOutputNames(const char*, std::vector<ConversionJob>&) {}
