// The encoding half of the video export: the rendered pictures of a timeline become a WMV (Windows
// Media Video in ASF, with a silent stereo track) through one ffmpeg run. The encode runs in the
// background; its status answers the way the presentation application's CreateVideoStatus does.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "video/video_timeline.h"

// CreateVideoStatus answers.
constexpr int kVideoStatusWorking = 1;
constexpr int kVideoStatusDone = 3;
constexpr int kVideoStatusFailed = 4;

struct VideoFrameSize {
  int width;
  int height;
};

// `lines` high in the page's proportions (at 720 lines: 1280x720 for 16:9, 960x720 for 4:3), the width
// even as the codec needs it; 16:9 for a page without a usable size.
VideoFrameSize VideoFrameSizeFor(double pageWidth, double pageHeight, int lines);

// The size of a sprite's picture: its box at the video's scale.
struct SpritePixels {
  int width;
  int height;
};
SpritePixels SpritePixelsFor(const SpriteBox& box, VideoFrameSize size);

// A series of values per frame as straight pieces: piece k covers frames first..last and has the value
// start + slope * (frame - first) there, within `tolerance` of the series' value at every frame. One
// pass over the series: its cost grows with the series' length, its pieces with how the values bend.
struct LinearPiece {
  std::size_t first, last;
  double start, slope;
};
std::vector<LinearPiece> FitLinearPieces(const std::vector<double>& values, double tolerance);

// What one ffmpeg run needs to encode a timeline: the order in which it reads the pictures, one entry
// for each use of a picture (a still uses its picture once, a join both of its pictures), and the
// filter graph that shows each still for its frames, plays each join with xfade and joins everything
// into one stream. A still is only two frames (held until the next one), so a static stretch costs
// almost nothing to encode; only joins produce a frame per frame time. Where the timeline has sounds,
// the graph also mixes them, each cut and moved to its place, over the silent track ("[a]"); levels
// are kept as they are (no normalising), and a limiter keeps overlapping sounds from clipping hard.
// Movies play over the pictures, each fitted into its rectangle from its start to its end; a video
// with movies has a frame per frame time throughout. Sprites are drawn over the stretches they move
// in, each from an input of its own (after the media), placed, scaled, turned, faded and masked frame
// by frame by expressions of the frame number; those stretches have a frame per frame time.
struct EncoderScripts {
  std::string filter;
  std::vector<int> uses;  // the picture of each use, in the order the encoder reads them
};

EncoderScripts EncoderScriptsFor(const VideoTimeline& timeline, VideoFrameSize size, int framesPerSecond);

// The argument vector (program first) that encodes with the graph at `filterPath` to `outputPath` at
// `framesPerSecond`: the pictures' uses come on standard input, one PNG after another (a PictureFeed);
// then a silent track of `totalFrames`' length and, after it, each of `media` as an input of its own
// (a local file, named as a "file:" URL so that no other protocol is ever opened), and then the
// picture of each sprite, in the timeline's order.
std::vector<std::string> EncoderArguments(const std::string& ffmpeg, const std::string& filterPath,
                                          const std::string& outputPath, std::int64_t totalFrames,
                                          int framesPerSecond, const std::vector<TimelineMedia>& media = {},
                                          const std::vector<std::string>& sprites = {});

// The part of a picture that is not fully transparent, in its pixels, both ends included; empty
// (right < left) for a picture with nothing on it.
struct InkBounds {
  int left = 0, top = 0, right = -1, bottom = -1;
  bool IsEmpty() const { return right < left || bottom < top; }
};

// The ffmpeg arguments, program first, that print the ink bounds of the picture `png` in their log,
// and the bounds read back from that log (false where it has none).
std::vector<std::string> InkBoundsArguments(const std::string& ffmpeg, const std::string& png);
bool ParseInkBounds(const std::string& log, InkBounds* bounds);

// Cuts the picture `png` down to its ink, in place; false (the picture as it was) where it has none or
// ffmpeg fails.
bool CropToInk(const std::string& ffmpeg, const std::string& png, InkBounds* bounds);

// What a media file holds, as ffprobe sees it.
struct MediaProbe {
  double seconds = -1;   // negative: unknown
  bool sound = false;    // a sound stream
  bool picture = false;  // a moving picture (not a cover picture of a sound file)
};

// The ffprobe arguments, program name excluded, that print the streams of `file` and its length; and
// what they printed, read back.
std::vector<std::string> MediaProbeArguments(const std::string& file);
MediaProbe ParseMediaProbe(const std::string& text);

// A probe reads a header and a little of what follows it; one that takes longer (a header that
// promises gigabytes, a sparse file) is stopped, and the medium counts as unreadable.
constexpr std::chrono::milliseconds kMediaProbeLimit{20000};

// What `file` holds, by ffprobe beside `ffmpeg`; nothing for a file that ffprobe cannot read within
// `limit`.
MediaProbe ProbeMedia(const std::string& ffmpeg, const std::string& file,
                      std::chrono::milliseconds limit = kMediaProbeLimit);

// The ffmpeg arguments, program first, that decode the streams of `file` that a video takes, and
// fail at the first damaged one: the one encode stops at any decoding error (it must, for its
// pictures), so a medium that fails here is left out instead of failing the whole video.
std::vector<std::string> MediaDecodeArguments(const std::string& ffmpeg, const std::string& file);

// How many seconds of `file` decode by those arguments, to its end, within `limit`: the length that the
// video can play, whatever its header claims; negative when it fails to decode to its end in time.
double DecodedSeconds(const std::string& ffmpeg, const std::string& file, std::chrono::milliseconds limit);

// The pictures of an encode handed to the encoder in the order it uses them while the rest are still
// drawn, so that the encode runs beside the drawing instead of after it. Each use waits until its
// picture is drawn; the drawing may go in any order.
class PictureFeed {
 public:
  // Use k is the file `files[uses[k]]`.
  PictureFeed(std::vector<std::string> files, std::vector<int> uses);
  // The file of `picture` is complete.
  void Drawn(std::size_t picture);
  // No more pictures come (the drawing failed, or the encoder has ended): a use still waiting gets
  // nothing, and the feeder stops.
  void Abandon();
  bool Abandoned();
  std::size_t Uses() const { return uses_.size(); }
  // The file of use `k` once its picture is drawn; empty where the feed was abandoned first.
  std::string WaitFor(std::size_t k);

 private:
  const std::vector<std::string> files_;
  const std::vector<int> uses_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<bool> drawn_;
  bool abandoned_ = false;
};

// One background encode. `partPath` is where ffmpeg writes; only a complete file is moved to
// `outputPath`, so a failed or stopped encode leaves nothing under the output's name.
class VideoEncoding {
 public:
  struct Job {
    std::vector<std::string> arguments;  // program first; the program is looked up on PATH
    std::string partPath;
    std::string outputPath;
    std::string logPath;  // ffmpeg's own messages
    std::chrono::milliseconds timeLimit;
    // How long the finished video must be, and by how much it may fall short (a frame per slide);
    // a shorter file is a cut one. A negative length skips the check.
    double expectedSeconds = -1;
    double toleranceSeconds = 0;
    // Where the arguments read the pictures from standard input: what is written there. The time
    // limit then runs from the first status asked, when every picture is drawn.
    std::shared_ptr<PictureFeed> feed;
  };

  // Starts the encoder; null with `error` set when it cannot start.
  static std::unique_ptr<VideoEncoding> Start(const Job& job, std::string* error);
  // Stops an encode that still runs and removes its partial file.
  virtual ~VideoEncoding() = default;
  // kVideoStatusWorking, then kVideoStatusDone once the output is in place, or kVideoStatusFailed
  // (the encoder failed, was killed, or ran past the time limit).
  virtual int Status() = 0;
  // Why the encode failed; empty while it works or when it succeeded.
  virtual std::string FailureText() const = 0;
};

// ffmpeg's reason for a failure, from its messages: its last line, in this program's words for a full
// disk.
std::string EncoderFailureReason(const std::string& log);

// A generous bound for one encode: encoding a still image runs many times faster than real time,
// so reaching this means that the encoder hangs. A frame larger than 1280x720 is given the more time
// the more pixels it has.
std::chrono::milliseconds EncodeTimeLimit(std::int64_t totalFrames, int framesPerSecond,
                                          VideoFrameSize size = {1280, 720});
