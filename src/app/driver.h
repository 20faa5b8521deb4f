// One run of the program: startup, the job list, the conversions, the clean-up and the exit code.
#pragma once

#include <string>
#include <vector>

#include "app/batch_order.h"
#include "app/input_expansion.h"

int RunSlidarex(int argc, char** argv);

// Converts one job of a batch and prints its lines, the result line last; its temporary files are
// gone afterwards.
JobOutcome ConvertAndReport(const ConversionJob& job);

// How many files the conversion left for `outputPath` (the path itself, or the files matching it).
int CountOutputFiles(const std::string& outputPath);

// The line that ends a converted job. "[OK]" needs both the conversion's success (result 1) and at
// least one file for `outputPath` afterwards: an older file left by an earlier run must not turn a
// failed conversion into a reported success. Anything else gives the "[Error]" line.
std::string JobResultLine(int result, const std::string& outputPath);
