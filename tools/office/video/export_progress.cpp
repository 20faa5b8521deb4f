/*
 * Passes picture counts and ffmpeg's written seconds to one callback. WatchEncoder has to come
 * before the encoder starts: it extends the command line and sets the path without which both
 * encoding reports stay silent.
 */
#include "video/export_progress.h"

#include <cmath>

#include "transcode/ffmpeg_progress.h"
#include "util/paths.h"

void ExportProgress::PictureRendered(std::size_t done, std::size_t total) const {
  if (report_) report_({office::kProgressPictures, std::int64_t(done), std::int64_t(total)});
}

void ExportProgress::WatchEncoder(std::vector<std::string>* arguments, const std::string& path,
                                  double totalSeconds) {
  if (!report_ || arguments->empty()) return;
  path_ = path;
  totalSeconds_ = totalSeconds;
  // ffmpeg's progress option is a global one: right after the program.
  const std::vector<std::string> progress = FfmpegProgressArguments("file:" + path);
  arguments->insert(arguments->begin() + 1, progress.begin(), progress.end());
}

void ExportProgress::ReportEncoding() const {
  if (!report_ || path_.empty()) return;
  // A new filter parses the whole file at each call, so no state carries over.
  FfmpegProgressFilter reports;
  reports.Pass(ReadWholeFile(path_));
  if (reports.seconds() < 0) return;
  // In whole milliseconds: 12.5 s of 60 s gives 12500 of 60000.
  report_({office::kProgressEncoding, std::llround(reports.seconds() * 1000), std::llround(totalSeconds_ * 1000)});
}

void ExportProgress::ReportEncoded() const {
  if (!report_ || path_.empty()) return;
  // Reads no file: the planned length counts as done, so progress ends exactly at its total.
  const std::int64_t total = std::llround(totalSeconds_ * 1000);
  report_({office::kProgressEncoding, total, total});
}
