// How the transcoder turns one video file into another with ffmpeg: where ffmpeg is, which settings
// each output type gets, and how a command line for a Windows child is spelled.
#pragma once

#include <functional>
#include <string>
#include <vector>

// The ffmpeg arguments, program name excluded, that convert `input` into `output`. The settings
// follow `output`'s extension; an extension without settings of ours is left to ffmpeg. Both files are passed
// as "file:" URLs, so no name is taken for an option, a protocol or standard input. An input of known
// length (`inputSeconds` > 0) bounds the output: a video whose frames stand only where the picture
// changes gives ffmpeg no length for its last frame, which it would otherwise guess. The input's chapters
// go into every output that holds chapters (MP4, M4V, 3GP, MKV, ASF/WMV, MP3). A video is laid out at
// `framesPerSecond` (3GP and GIF keep rates of their own, and every output keeps the input's size but
// for 3GP's fixed one and GIF's bound).
// `writeTo`, where given, is where ffmpeg writes instead (a name without the extension, such as an open
// file's /proc name) wherever our settings name the format; with an extension left to ffmpeg, it
// writes to `output`, whose extension then chooses.
std::vector<std::string> FfmpegArguments(const std::string& input, const std::string& output,
                                         double inputSeconds = -1, int framesPerSecond = 30,
                                         const std::string& writeTo = "");

// How long ffmpeg may take for an input of `inputSeconds` (negative: unknown) before it is stopped, in
// milliseconds: 2 minutes plus four times the video's length (converting runs faster than playing, so
// reaching it means that ffmpeg hangs), and 4 hours (as long as the converter waits for a video
// export) where the length is unknown.
long long TranscodeTimeLimitMs(double inputSeconds);

// How much shorter than its input of `expected` seconds a result may be and still count as whole: half
// a second, or 1% of a long input (see Shortfall in transcode/ffmpeg_probe.h).
double ResultTolerance(double expected);

// One line that tells a user why ffmpeg failed on `output`: no space, an output type that ffmpeg
// cannot write, or ffmpeg's own last message; `messages` is what ffmpeg printed (may be empty).
std::string FailureReason(const std::string& messages, const std::string& output, int exitCode);

// Where ffmpeg is: `programName` in `ownDirectory` when `isProgram` accepts it there, else in the
// first folder of `searchPath` (folders separated by `listSeparator`; empty entries and double quotes
// around an entry ignored) that has it. "" when none has it.
std::string FindFfmpeg(const std::string& ownDirectory, const std::string& searchPath, char listSeparator,
                       const std::string& programName,
                       const std::function<bool(const std::string&)>& isProgram);

// Whether `output`'s type (MP4, M4V) can be made by joining pieces of H.264 (still_pieces.h).
bool IsJoinedFromPieces(const std::string& output);

// The ffmpeg arguments that encode the condensed video of `input` (still_pieces.h): laid out at
// `framesPerSecond`, condensed by `condensingFilters`, cut at `condensedSeconds` (not positive: not
// cut), encoded as FfmpegArguments encodes H.264, with a key frame at each of `segmentStarts`
// (comma-separated seconds) and cut there into MP4 segments in `segmentFolder`, named by
// `segmentNamePattern` (a file name with one %03d). No audio, chapters or metadata.
std::vector<std::string> PieceEncodeArguments(const std::string& input, const std::string& condensingFilters,
                                              const std::string& segmentStarts, double condensedSeconds,
                                              int framesPerSecond, const std::string& segmentFolder,
                                              const std::string& segmentNamePattern);

// The ffmpeg arguments that write `output` (IsJoinedFromPieces) from the video that the concat list
// `concatList` plays, copied as it is, and from `input` what FfmpegArguments takes from it: its audio
// (encoded as FfmpegArguments encodes it), its chapters and its metadata, with the same times and
// the same cut at `inputSeconds`. `writeTo` as for FfmpegArguments. Empty for another output type.
std::vector<std::string> JoinArguments(const std::string& concatList, const std::string& input,
                                       const std::string& output, double inputSeconds,
                                       const std::string& writeTo = "");
