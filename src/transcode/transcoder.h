// Turning a video file into another format with the transcoder video.dll beside the program.
#pragma once

#include <string>

// Runs video.dll from the program's own folder on `inputPath` to write `outputPath`. 1 when this
// run wrote `outputPath`, 0 when the input or the transcoder is missing or no output was written.
// `reason`, when given, receives the transcoder's own last line of output, which says why it failed.
// Under -debug everything the transcoder printed is shown as "[DEBUG]" lines once it has ended.
int ConvertWithTranscoder(const char* inputPath, const char* outputPath, std::string* reason = nullptr);
