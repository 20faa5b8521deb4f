#include "transcode/ffmpeg_progress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Two blocks as ffmpeg 5.1 writes them with "-progress pipe:1", and an error message between them.
const char kReports[] =
    "frame=3\nfps=0.00\nstream_0_0_q=0.0\nbitrate=  10.1kbits/s\ntotal_size=116\nout_time_us=N/A\n"
    "out_time_ms=N/A\nout_time=N/A\ndup_frames=1\ndrop_frames=0\nspeed=N/A\nprogress=continue\n"
    "frame=125\nout_time_us=4968889\nout_time_ms=4968889\nout_time=00:00:04.968889\nprogress=continue\n"
    "[mp4 @ 0x55d5] Starting second pass: moving the moov atom\n"
    "frame=151\nout_time_us=6082880\nspeed=9.71x\nprogress=end\n";

TEST(FfmpegProgressFilterTest, TakesTheReportsOutAndKeepsTheLatestTime) {
  // However the stream is cut into chunks, the messages pass whole and the time is that of the last
  // complete block.
  for (std::size_t chunk : {std::size_t(1), std::size_t(7), std::size_t(64), sizeof kReports}) {
    FfmpegProgressFilter filter;
    std::string passed;
    std::vector<double> blockTimes;
    const std::string text = kReports;
    for (std::size_t at = 0; at < text.size(); at += chunk) {
      passed += filter.Pass(text.substr(at, chunk));
      if (filter.TakeBlockEnd()) blockTimes.push_back(filter.seconds());
    }
    passed += filter.Finish();
    EXPECT_EQ("[mp4 @ 0x55d5] Starting second pass: moving the moov atom\n", passed) << chunk;
    EXPECT_DOUBLE_EQ(6.08288, filter.seconds()) << chunk;
    // A chunk may end several blocks at once; every block's end is seen at least once.
    ASSERT_FALSE(blockTimes.empty()) << chunk;
    EXPECT_DOUBLE_EQ(6.08288, blockTimes.back()) << chunk;
    if (chunk == 1) {
      EXPECT_EQ((std::vector<double>{-1, 4.968889, 6.08288}), blockTimes);
    }
  }
}

TEST(FfmpegProgressFilterTest, AnUnfinishedBlockOrLineCountsForNothingYet) {
  FfmpegProgressFilter filter;
  EXPECT_EQ("", filter.Pass(std::string("out_time_us=2000000\nprogress=continue\nout_time_us=9000000\n")));
  EXPECT_DOUBLE_EQ(2.0, filter.seconds());  // the second block has not ended
  EXPECT_EQ("", filter.Pass(std::string("Conversion fai")));
  EXPECT_EQ("Conversion failed!\n", filter.Pass(std::string("led!\n")));
  EXPECT_EQ("", filter.Finish());
  FfmpegProgressFilter cut;
  cut.Pass(std::string("file:x.wmv: Invalid data"));
  EXPECT_EQ("file:x.wmv: Invalid data", cut.Finish());  // a last line without its end is passed as it is
}

TEST(TranscoderProgressLineTest, ReadsBackWhatItWrites) {
  double done = -1, total = -1;
  ASSERT_TRUE(ParseTranscoderProgressLine(TranscoderProgressLine(12.3456, 25), &done, &total));
  EXPECT_DOUBLE_EQ(12.346, done);
  EXPECT_DOUBLE_EQ(25, total);
  ASSERT_TRUE(ParseTranscoderProgressLine(TranscoderProgressLine(3, -1) + "\r", &done, &total));
  EXPECT_DOUBLE_EQ(3, done);
  EXPECT_DOUBLE_EQ(0, total);  // unknown
  for (const char* other : {"video.dll: ffmpeg failed: Invalid data", "video.dll progress 12", "video.dll progress  1 2",
                            "video.dll progress 1 2 3", "video.dll progress -1 2", "video.dll progress 1 x"}) {
    EXPECT_FALSE(ParseTranscoderProgressLine(other, &done, &total)) << other;
  }
}

TEST(TranscoderProgressLineTest, TheOutputWithoutReportsIsWhatTheTranscoderSaid) {
  const std::string reports = TranscoderProgressLine(1, 4) + "\n" + TranscoderProgressLine(2, 4) + "\n";
  EXPECT_EQ("[mp4] warning\nvideo.dll: no space left on the device\n",
            WithoutTranscoderProgress(reports + "[mp4] warning\n" + reports + "video.dll: no space left on the device\n"));
  EXPECT_EQ("last line without an end", WithoutTranscoderProgress(reports + "last line without an end"));
  EXPECT_EQ("", WithoutTranscoderProgress(reports));
}

}  // namespace
