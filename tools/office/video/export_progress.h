// How far a video export has come, told to whoever watches it (slidarex, which shows it on a terminal):
// the pictures of the timeline as they are rendered, then, at each status request, the seconds of
// video that ffmpeg has written, read from the progress file that it rewrites about twice a second.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "util/office_protocol.h"

// Hears how far a video export has come (office_protocol.h's progress messages).
using ProgressReport = std::function<void(const office::Progress&)>;

class ExportProgress {
 public:
  // `report` may be empty: then nothing is told, and the encoder writes no progress file.
  explicit ExportProgress(ProgressReport report) : report_(std::move(report)) {}

  void PictureRendered(std::size_t done, std::size_t total) const;
  // The encode's `arguments` (program first), with ffmpeg's progress written to `path`; a video of
  // `totalSeconds` is to come.
  void WatchEncoder(std::vector<std::string>* arguments, const std::string& path, double totalSeconds);
  // Tells the seconds written so far, once ffmpeg has written any; then, once the video is complete,
  // all of them.
  void ReportEncoding() const;
  void ReportEncoded() const;

 private:
  ProgressReport report_;
  std::string path_;
  double totalSeconds_ = 0;
};
