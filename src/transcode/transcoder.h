// Turning a video file into another format with the transcoder video.dll beside the program.
#pragma once

// Runs video.dll from the program's own folder on `inputPath` to write `outputPath`. 1 when this
// run wrote `outputPath`, 0 when the input or the transcoder is missing or no output was written.
int ConvertWithTranscoder(const char* inputPath, const char* outputPath);
