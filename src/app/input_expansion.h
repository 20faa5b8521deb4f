// Turning an input path or pattern into the files it stands for, and naming each job's output.
#pragma once

#include <string>
#include <vector>

struct ConversionJob {
  std::string inputPath;
  std::string outputPath;
};

// 1 when `path` can be opened for reading, else 0 (a directory gives 0).
int FileExists(const char* path);
// The path itself when it is a readable file, else the files matching the pattern derived from it.
int ExpandInputPattern(const char* path, std::vector<std::string>& files);
// The files (not folders) matching a search pattern, "*" and "?" as on Windows.
int ListDirectoryFiles(const char* pattern, std::vector<std::string>& files);
// Gives each job without an output path one derived from the output argument.
void AssignOutputNames(const char* outputArgument, std::vector<ConversionJob>& jobs);
