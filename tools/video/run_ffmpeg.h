// The few things the transcoder asks of the operating system.
#pragma once

#include <functional>
#include <string>
#include <vector>

// Whether the video settings of the environment (SLIDAREX_VIDEO_FPS) apply: on Linux, where our own
// export makes the video; Windows takes PowerPoint's video as it comes.
extern const bool kFollowsVideoSettings;

// Whether a long still stretch is encoded once and repeated (still_pieces.h): on Linux, whose export
// writes a picture only where the picture changes. PowerPoint's video has every frame.
extern const bool kRepeatsStillPieces;

// The name of the ffmpeg program file and the PATH list separator.
extern const char kFfmpegProgramName[];
extern const char kSearchPathSeparator;

// True when `path` is a program file that can be started.
bool IsProgramFile(const std::string& path);

// Runs `program` with `arguments` (program name excluded) and waits for it. What it writes goes to
// our standard error and, where the platform lets us read it (POSIX), into `messages` too. Its exit
// code, or -1 with `error` set when it cannot be started.
//
// Where the platform reads what ffmpeg writes (kWatchesFfmpegOutput), `onProgress` (may be empty)
// takes ffmpeg's progress reports ("-progress pipe:1" among `arguments`): each block's seconds of
// video written, while the reports themselves are left out of our standard error and `messages`.
// A program that runs longer than `limitMs` (not negative) is stopped: -1, `error` says so.
extern const bool kWatchesFfmpegOutput;
int RunAndWait(const std::string& program, const std::vector<std::string>& arguments, std::string& messages,
               std::string& error, const std::function<void(double seconds)>& onProgress = nullptr,
               long long limitMs = -1);

// What `program` writes to its standard output, for a short query such as a probe; empty when it
// cannot be run or, where the platform watches it (POSIX), runs longer than `limitMs` (not negative).
std::string RunForOutput(const std::string& program, const std::vector<std::string>& arguments,
                         long long limitMs = -1);

// Makes the scratch file `path` afresh for this run: whatever lies at that name (a link or a file
// planted there, a leftover) is removed, never written through, and the file is created new. Gives
// the name under which ffmpeg writes it (on POSIX the open file itself, so that an entry swapped in
// meanwhile is not written through either). False with `error` set when it cannot be created.
bool CreateScratchFile(const std::string& path, std::string* nameForFfmpeg, std::string& error);

// Moves `from` over `to`, replacing it; on POSIX only while `from` is still the file that
// CreateScratchFile made. False with `error` set when that fails.
bool ReplaceFileWith(const std::string& from, const std::string& to, std::string& error);

// Whether `path` is an existing folder.
bool IsFolder(const std::string& path);

// Makes the scratch file at `path` (as CreateScratchFile made it) this run's for as long as it lives,
// then removes what runs that provably ended left beside it (their scratch files, each its writer's
// lock), so that a transcoder killed outright leaves nothing for good. False with `error` set when the
// file cannot be claimed.
bool ClaimScratchFile(const std::string& path, std::string& error);

// A new folder of this run's own (readable by us only, in the folder of temporary files) for the
// pieces of a video (still_pieces.h). "" with `error` set when none can be made (on Windows, which
// makes no pieces, never).
std::string MakePieceFolder(std::string& error);
// Removes the piece folders that runs which provably ended left in the folder of temporary files (a
// transcoder killed outright cannot remove its own). Nothing on Windows.
void RemoveDeadRunsPieceFolders();
// Removes that folder with everything in it.
void RemovePieceFolder(const std::string& folder);

// A number that no other running process uses, for scratch names.
unsigned long ProcessNumber();
