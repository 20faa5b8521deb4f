// The chapters of a deck's video: one per shown slide, named by the slide's title (else "Slide N", N
// its number in the deck), from where the slide starts in the video (after its transition) to where
// the next one starts (the end of the video for the last), so that players list the slides and jump
// to them. A slide that has no time of its own on screen (its transition takes all of it) gets none.
// ffmpeg takes them in as an ffmetadata file, an input of the encode, and writes them into the video
// (ASF markers in the WMV), whence the transcoder passes them on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "video/video_timeline.h"

struct VideoChapter {
  std::string title;
  std::int64_t startFrame = 0;
  std::int64_t endFrame = 0;
};

// `slideTitles[i]` is the title of slide i of the deck ("" where it has none; missing entries count
// as "").
std::vector<VideoChapter> ChaptersFor(const VideoTimeline& timeline, const std::vector<std::string>& slideTitles);

// The chapters as an ffmetadata file, times in frames of `framesPerSecond`.
std::string FfmetadataText(const std::vector<VideoChapter>& chapters, int framesPerSecond);

// The encode's `arguments` (program first, inputs before the output's options, the output last) with
// the ffmetadata file at `metadataPath` read as one more input, after the others, and its chapters
// written into the output.
std::vector<std::string> WithChapters(std::vector<std::string> arguments, const std::string& metadataPath);
