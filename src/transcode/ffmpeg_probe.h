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

// "no space left on the device" when ffmpeg's `messages` say that a write failed for want of space,
// else "".
std::string NoSpaceReason(const std::string& messages);
