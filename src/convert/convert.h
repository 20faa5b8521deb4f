// One presentation converted into one output file by the presentation application.
#pragma once

#include <cstdint>
#include <functional>

#include "util/convert_result.h"  // the result codes of ConvertPPT2AnyFormat

class COleError;


// A video export that has not ended after this long is given up (no honest export takes hours).
constexpr std::uint32_t kVideoWaitLimitSeconds = 4 * 60 * 60;

int ConvertPPT2AnyFormat(const char* inputPath, const char* outputPath);

// Prints the error's message as a "ReportError: " line; returns 0.
int ReportError(const COleError* error);

// The clock of the video wait; tests replace it. The application object comes from
// CreatePresentationApplication (see SetPresentationApplicationFactory).
struct ConversionServices {
  std::function<void(unsigned milliseconds)> sleep;
  std::function<std::uint32_t()> tickCount;  // milliseconds, wrapping
};
ConversionServices& GetConversionServices();
