// What the programs that run ffmpeg share: how a video's length is asked of ffprobe and read back,
// and how a full disk shows in ffmpeg's messages.
#pragma once

#include <string>
#include <vector>

// ffprobe beside `ffmpeg` (the same folder, the same program-file suffix).
std::string FfprobeBeside(const std::string& ffmpeg);

// The ffprobe arguments, program name excluded, that print the duration of `file` in seconds.
std::vector<std::string> DurationProbeArguments(const std::string& file);

// The duration that ffprobe printed, in seconds; a negative number when it printed none.
double ParseProbedDuration(const std::string& text);

// Why a finished file of `made` seconds does not hold the `expected` ones, short by more than
// `tolerance`: "the <what> is incomplete (<made> s of <expected> s)"; "" when it is whole or when the
// expected length is unknown (negative). A short file was cut off (a full disk, a killed encoder).
std::string Shortfall(const std::string& what, double expected, double made, double tolerance);

// "no space left on the device" when ffmpeg's `messages` say that a write failed for want of space,
// else "".
std::string NoSpaceReason(const std::string& messages);
