// How the transcoder turns one video file into another with ffmpeg: where ffmpeg is, which settings
// each output type gets, and how a command line for a Windows child is spelled.
#pragma once

#include <functional>
#include <string>
#include <vector>

// The extension of the last path component, without its dot, in lower case ("" when there is none).
std::string LowerExtension(const std::string& path);

// The ffmpeg arguments, program name excluded, that convert `input` into `output`. The settings
// follow `output`'s extension; an extension without settings of ours is left to ffmpeg. Both files are passed
// as "file:" URLs, so no name is taken for an option, a protocol or standard input.
std::vector<std::string> FfmpegArguments(const std::string& input, const std::string& output);

// A scratch name beside `output` that keeps its extension, for writing before replacing `output`.
std::string ScratchOutputPath(const std::string& output, unsigned long uniqueNumber);

// Where ffmpeg is: `programName` in `ownDirectory` when `isProgram` accepts it there, else in the
// first folder of `searchPath` (folders separated by `listSeparator`; empty entries and double quotes
// around an entry ignored) that has it. "" when none has it.
std::string FindFfmpeg(const std::string& ownDirectory, const std::string& searchPath, char listSeparator,
                       const std::string& programName,
                       const std::function<bool(const std::string&)>& isProgram);

// `argument` spelled so that the Microsoft C runtime's command-line parser reads it back unchanged.
std::string QuoteWindowsArgument(const std::string& argument);

// The arguments joined by blanks, each spelled by QuoteWindowsArgument.
std::string JoinWindowsCommandLine(const std::vector<std::string>& arguments);
