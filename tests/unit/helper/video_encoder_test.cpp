/*
 * Checks the values and text from which a slide show is encoded as a video: the frame size, the
 * whole frames each slide gets, the list of pictures for ffmpeg and its command line. The counts
 * that SlideFrameCounts returns have the form ConcatListText takes, and both work at 30 frames a
 * second here. ffmpeg itself is not started.
 */
#include "convert/libreoffice/helper/core/video_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "unit/test_support.h"

namespace {

TEST(VideoFrameSizeForTest, Is720LinesHighInThePagesProportions) {
  const struct {
    double width, height;
    int expectedWidth;
  } cases[] = {
      {28000, 15750, 1280},                  // 16:9
      {25400, 19050, 960},                   // 4:3
      {27517, 17198, 1152},                  // 16:10
      {21000, 29700, 510},                   // A4 portrait: 509.1 rounds to the even 510
      {1, 1000, 16},                         // a sliver is held to a width the codec takes
      {1000, 1, 4096},      {0, 100, 1280},  // no usable size
      {100, 0, 1280},       {-5, 10, 1280},
  };
  for (const auto& c : cases) {
    const VideoFrameSize size = VideoFrameSizeFor(c.width, c.height);
    EXPECT_EQ(c.expectedWidth, size.width) << c.width << "x" << c.height;
    EXPECT_EQ(720, size.height);
    // The encoder is asked for yuv420p, which halves the colour planes in both directions, so an
    // odd width would not divide.
    EXPECT_EQ(0, size.width % 2);
  }
}

// The running time is rounded, not each duration. Four slides of 0.01 s end at 0.3, 0.6, 0.9 and
// 1.2 frames, which round to 0, 1, 1 and 1, so only the second gets a frame.
TEST(SlideFrameCountsTest, RoundsWithoutAccumulatingErrors) {
  const struct {
    std::vector<double> seconds;
    std::vector<std::int64_t> frames;
  } cases[] = {
      {{5, 5}, {150, 150}},
      {{1.5, 2.2, 0.7}, {45, 66, 21}},
      {{0.01, 0.01, 0.01, 0.01}, {0, 1, 0, 0}},  // each starts at the nearest frame
      {{0, 2, -3, 1}, {0, 60, 0, 30}},           // a hidden or negative slide gets no frame
      {{}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.frames, SlideFrameCounts(c.seconds, 30));

  // Many odd durations: the total stays within half a frame of the sum.
  std::vector<double> seconds(500, 1.0 / 7);
  // Each slide lasts 30 / 7 = 4.29 frames. Rounded one by one they would give 500 * 4 = 2000
  // frames, far from the sum of 2142.86.
  const std::vector<std::int64_t> frames = SlideFrameCounts(seconds, 30);
  const std::int64_t total = std::accumulate(frames.begin(), frames.end(), std::int64_t{0});
  EXPECT_NEAR(500.0 / 7 * 30, static_cast<double>(total), 0.5);
}

// A count of 0 drops the slide, and 45 frames become 45 / 30 = 1.5 s. A quote in a name closes the
// quoted text, adds an escaped quote and opens it again.
TEST(ConcatListTextTest, ListsShownSlidesAndRepeatsTheLast) {
  EXPECT_EQ(
      "ffconcat version 1.0\n"
      "file 'a.png'\nduration 1.500000\n"
      "file 'it'\\''s.png'\nduration 0.033333\n"
      "file 'it'\\''s.png'\n",
      ConcatListText({"a.png", "hidden.png", "it's.png", "zero.png"}, {45, 0, 1, 0}, 30));
  EXPECT_EQ("ffconcat version 1.0\n", ConcatListText({"a.png"}, {0}, 30));
}

TEST(EncoderArgumentsTest, WritesWmvInAsfWithSilenceAtThirtyFrames) {
  const std::vector<std::string> args =
      EncoderArguments("ffmpeg", "/w/list.txt", "/w/out -y.part", {960, 720}, 134);
  auto after = [&args](const std::string& option) { return OptionValue(args, option); };
  EXPECT_EQ("ffmpeg", args.front());
  EXPECT_EQ("/w/out -y.part", args.back());  // the output is one argument, last
  EXPECT_EQ("asf", args[args.size() - 2]);
  EXPECT_EQ("wmv2", after("-c:v"));
  EXPECT_EQ("wmav2", after("-c:a"));
  EXPECT_EQ("30", after("-r"));
  EXPECT_EQ("134", after("-frames:v"));
  // 134 frames / 30 per second, so sound and picture end together.
  EXPECT_EQ("4.466667", after("-t"));
  EXPECT_EQ("scale=960:720,setsar=1,format=yuv420p,fps=30", after("-vf"));
  EXPECT_NE(args.end(), std::find(args.begin(), args.end(), "-nostdin"));
  EXPECT_NE(args.end(), std::find(args.begin(), args.end(), "/w/list.txt"));
}

}  // namespace
