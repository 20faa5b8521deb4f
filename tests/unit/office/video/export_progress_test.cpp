/*
 * Checks that export progress reaches a listener as counts of pictures and then as milliseconds of
 * encoded video, read from a report file that the encoder is told to write. WatchEncoder has to
 * come before the encoding reports, since it supplies the file and the total length.
 */
#include "video/export_progress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "unit/test_support.h"

namespace {

std::string Text(const office::Progress& p) {
  return p.step + " " + std::to_string(p.done) + "/" + std::to_string(p.total);
}

TEST(ExportProgressTest, UnwatchedItTellsNothingAndTheEncoderWritesNoReports) {
  ExportProgress progress(nullptr);
  std::vector<std::string> arguments = {"ffmpeg", "-i", "in", "out"};
  progress.WatchEncoder(&arguments, "/w/progress.txt", 26);
  EXPECT_EQ((std::vector<std::string>{"ffmpeg", "-i", "in", "out"}), arguments);
  progress.PictureRendered(1, 2);  // nobody to tell: nothing happens
  progress.ReportEncoding();
}

TEST(ExportProgressTest, TellsThePicturesThenWhatTheEncoderHasWritten) {
  ScratchDir scratch;
  std::vector<std::string> heard;
  ExportProgress progress([&heard](const office::Progress& p) { heard.push_back(Text(p)); });
  progress.PictureRendered(1, 8);
  std::vector<std::string> arguments = {"ffmpeg", "-i", "in", "out"};
  const std::string reports = scratch.Join("progress.txt");
  progress.WatchEncoder(&arguments, reports, 26);
  // The option goes directly after the program name, ahead of the inputs.
  EXPECT_EQ((std::vector<std::string>{"ffmpeg", "-progress", "file:" + reports, "-i", "in", "out"}), arguments);
  progress.ReportEncoding();  // no report written yet: nothing to tell
  // The text breaks off in the middle of a line, as a file still being written may. The last
  // complete time counts: 4500000 microseconds are 4500 ms of 26000.
  WriteTextFile(reports, "out_time_us=1000000\nprogress=continue\nout_time_us=4500000\nprogress=continue\nout_ti");
  progress.ReportEncoding();
  progress.ReportEncoded();
  EXPECT_EQ((std::vector<std::string>{"pictures 1/8", "encoding 4500/26000", "encoding 26000/26000"}), heard);
}

}  // namespace
