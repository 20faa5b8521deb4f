// One run of the program: startup, the job list, the conversions, the clean-up and the exit code.
#pragma once

#include <string>

int RunSlidarex(int argc, char** argv);

// How many files the conversion left for `outputPath` (the path itself, or the files matching it).
int CountOutputFiles(const std::string& outputPath);
