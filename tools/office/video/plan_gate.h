// The gate between reading a deck and planning its video. Every time, count and size that comes from a
// deck (through LibreOffice's model or the deck's own XML) or from probing a medium passes here once,
// before the timeline planner sees it; the planner and the encoder behind it trust what they get.
//
// - A time that is not a number, infinite or negative is absent: the default applies (a slide's
//   default time, a transition's default length, no delay, no duration), and a note names it.
// - A medium's length is the length that decodes, never what its header claims (the caller measures
//   it; a medium without a usable length is left out).
// - An effect that repeats plays as many times as it says; one that repeats until the slide ends
//   plays until then and never makes its slide longer.
// - A whole video longer than kLongestVideoSeconds is refused before anything is rendered.
//
// Frames and milliseconds are computed from seconds only through the saturating helpers below, so
// that no arithmetic on planned times can overflow whatever a deck claims.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "video/video_timeline.h"

// No presentation needs a longer video: 12 hours hold a day's programme of talks recorded one per
// slide. Beyond that a deck only claims a length (a forged advance time, a slide of 10^9 s) that would
// keep the encoder busy for hours and fill the scratch folder with gigabytes of silence.
constexpr double kLongestVideoSeconds = 12 * 3600.0;

// A transition without a usable length plays for LibreOffice's medium speed.
constexpr double kDefaultTransitionSeconds = 2.0;

struct GateResult {
  std::vector<std::string> notes;  // one line for each value taken as absent ("Slide 2: ...")
  std::string refusal;             // why the video cannot be made; empty when it can
  double videoSeconds = 0;         // the planned length
};

// Checks and settles every number of `slides` in place (see above); `defaultSeconds` is a slide's
// time where it has none.
GateResult PassThroughGate(std::vector<SlidePlan>* slides, double defaultSeconds);

// A usable time in seconds: finite and not negative; else `absent`.
double UsableSeconds(double seconds, double absent);

// The frame nearest to `seconds` at `framesPerSecond`, saturating: not a number is frame 0, and
// anything beyond +-kMostFrames is held there, so that sums of a few frame counts never overflow.
constexpr std::int64_t kMostFrames = std::int64_t(1) << 50;
std::int64_t FrameAt(double seconds, int framesPerSecond);

// Milliseconds of `seconds` (not a number: 0), held within +-kMostFrames.
std::chrono::milliseconds MillisecondsOf(double seconds);
