// How a video with long still stretches is made without encoding each of their frames.
//
// A video from the Linux export holds a picture only where the picture changes; laid out at a steady
// rate, a slide shown for an hour becomes 108,000 identical frames (at 30 a second), and x264 encodes
// every one of them. The words used here:
// - a *still stretch*: the frames of the laid-out video that repeat one picture of the input, from
//   that picture to the next one (for the last picture: to the end of the input's video).
// - a *piece*: the first kPieceSeconds of a long still stretch (one of at least kLongStillSeconds),
//   encoded once, starting with a key frame, and played `repeats` times in a row by ffmpeg's concat
//   demuxer with stream copy. The stretch's frames after the repeats are encoded as usual.
// - the *condensed video*: the laid-out video without the frames that the repeats stand for. One
//   x264 run encodes it and cuts it into *segments* at each piece's start and end; the concat list
//   names the segments in order, each piece as often as it repeats, so that the joined video has the
//   laid-out video's frames, each as long as the others.
// Frame numbers count frames of the laid-out video from the input's time 0 (the condensed video's
// where so named). Every segment's length is a whole number of microseconds (the concat demuxer's
// unit), so that no rounding accumulates over thousands of repeats.
#pragma once

#include <string>
#include <vector>

constexpr double kPieceSeconds = 10;
constexpr double kLongStillSeconds = 60;

// One picture of the input's video: its time and how long it says it lasts (0 where unknown), in
// seconds.
struct VideoPicture {
  double time = 0;
  double duration = 0;
};

// Reads ffprobe's "<pts_time>,<duration_time>" lines (PictureProbeArguments). False when a line
// holds no time (a picture without one cannot be placed); a missing duration reads as 0.
bool ParsePictureTimes(const std::string& text, std::vector<VideoPicture>* pictures);

// The ffprobe arguments, program name excluded, that print the types of `file`'s streams, one a line.
std::vector<std::string> StreamTypeProbeArguments(const std::string& file);
// ... and the time and duration of each picture of its first video stream (ParsePictureTimes).
std::vector<std::string> PictureProbeArguments(const std::string& file);
// Whether streams of these types (StreamTypeProbeArguments' lines) are what a plan of pieces joins
// again: one video stream and at most one audio stream, nothing else.
bool IsPieceableStreamSet(const std::string& streamTypes);

// A long still stretch as it is played: its piece starts at `firstFrame` and plays `repeats` times.
struct StillRepeat {
  long long firstFrame = 0;
  long long repeats = 0;
};

struct PiecePlan {
  int framesPerSecond = 30;
  long long pieceFrames = 0;
  std::vector<StillRepeat> repeats;  // in time order; none: encode in one run as usual
};

// The plan for an input whose pictures are `pictures` (any order) and whose output is cut at
// `limitSeconds` (not positive: not cut), laid out at `framesPerSecond`. A stretch counts only where
// its frames surely repeat its picture: a frame's margin at both ends (however ffmpeg rounds a time
// to a frame), within the cut, from a picture at 0 or later. An input whose first picture is not at
// time 0 gets no plan.
PiecePlan PlanStillPieces(std::vector<VideoPicture> pictures, double limitSeconds, int framesPerSecond);

// Frames of the laid-out video that the repeats stand for and the condensed video leaves out.
long long LeftOutFrames(const PiecePlan& plan);

// The filters that make the condensed video from the laid-out one (whose frames' times count frames):
// "select=...,setpts=...".
std::string CondensingFilters(const PiecePlan& plan);

// The condensed video's times, in seconds, where a segment starts after the first one (each piece's
// start and end), comma-separated: for ffmpeg's -force_key_frames and the segment muxer.
std::string SegmentStartTimes(const PiecePlan& plan);

// How many segments the condensed video is cut into.
int SegmentCount(const PiecePlan& plan);

// The concat demuxer's list ("ffconcat version 1.0") that plays the segments, named by
// `segmentName(index)`, in order and each piece `repeats` times; each entry but the last with its
// exact duration.
std::string ConcatList(const PiecePlan& plan, std::string (*segmentName)(int index));

// The time in the laid-out video, in seconds, that `condensedSeconds` into the condensed video
// stands for.
double LaidOutSeconds(const PiecePlan& plan, double condensedSeconds);

// The part of a conversion in pieces of `seconds` that the condensed video's encode takes, against
// the join (which encodes the audio of all `seconds`), for progress reports.
double PieceEncodeShare(const PiecePlan& plan, double seconds);
