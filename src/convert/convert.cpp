#include "convert/convert.h"

#include <cstdio>

int ConvertPPT2AnyFormat(const char* inputPath, const char* outputPath) {
  if (!inputPath || !*inputPath) return kConvertNoInput;
  if (!outputPath || !*outputPath) return kConvertNoOutput;
  std::printf("[FAILED] Can't create an instance for PowerPoint.Application.\n");
  return kConvertNoApplication;
}
