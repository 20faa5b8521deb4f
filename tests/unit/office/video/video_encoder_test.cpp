#include "video/video_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
    const VideoFrameSize size = VideoFrameSizeFor(c.width, c.height, 720);
    EXPECT_EQ(c.expectedWidth, size.width) << c.width << "x" << c.height;
    EXPECT_EQ(720, size.height);
    EXPECT_EQ(0, size.width % 2);
  }
}

TEST(VideoFrameSizeForTest, FollowsTheLinesSet) {
  const struct {
    double width, height;
    int lines, expectedWidth;
  } cases[] = {
      {28000, 15750, 1080, 1920}, {28000, 15750, 2160, 3840}, {25400, 19050, 1080, 1440},
      {25400, 19050, 2160, 2880}, {21000, 29700, 1080, 764},  // 763.6 rounds to the even 764
      {0, 100, 1080, 1920},       {0, 100, 2160, 3840},       // no usable size: 16:9
      {1000, 1, 2160, 4096},
  };
  for (const auto& c : cases) {
    const VideoFrameSize size = VideoFrameSizeFor(c.width, c.height, c.lines);
    EXPECT_EQ(c.expectedWidth, size.width) << c.width << "x" << c.height << " at " << c.lines;
    EXPECT_EQ(c.lines, size.height);
  }
}

TEST(EncodeTimeLimitTest, GrowsWithTheVideoAndItsPixels) {
  // 100 s of video at 30 and at 25 frames a second: 2 min and 4 times the video at 720 lines,
  // 2.25 times more for each second at 1080 lines.
  EXPECT_EQ(std::chrono::milliseconds(520000), EncodeTimeLimit(3000, 30, {1280, 720}));
  EXPECT_EQ(std::chrono::milliseconds(520000), EncodeTimeLimit(2500, 25, {1280, 720}));
  EXPECT_EQ(std::chrono::milliseconds(1020000), EncodeTimeLimit(3000, 30, {1920, 1080}));
  EXPECT_EQ(std::chrono::milliseconds(520000), EncodeTimeLimit(3000, 30, {960, 720}));  // never less
}

TEST(EncoderArgumentsTest, WritesWmvInAsfWithSilenceFromTheScripts) {
  const std::vector<std::string> args = EncoderArguments("ffmpeg", "/w/graph.txt", "/w/out -y.part", 134, 30);
  EXPECT_EQ("ffmpeg", args.front());
  EXPECT_EQ("/w/out -y.part", args.back());  // the output is one argument, last
  EXPECT_EQ("asf", args[args.size() - 2]);
  EXPECT_EQ("wmv2", OptionValue(args, "-c:v"));
  EXPECT_EQ("wmav2", OptionValue(args, "-c:a"));
  EXPECT_EQ("4.466667", OptionValue(args, "-t"));  // the silent track is as long as the pictures
  EXPECT_EQ("/w/graph.txt", OptionValue(args, "-filter_complex_script"));
  EXPECT_EQ("passthrough", OptionValue(args, "-fps_mode"));
  EXPECT_NE(args.end(), std::find(args.begin(), args.end(), "-nostdin"));
  EXPECT_EQ("pipe:0", OptionValue(args, "-i"));  // the pictures come on standard input
}

TEST(EncoderArgumentsTest, TheSilenceAndTheKeyFramesFollowTheFrameRate) {
  const struct {
    int framesPerSecond;
    const char *seconds, *timeBase, *keyFrames;
  } cases[] = {
      {30, "4.466667", "1/60", "30"}, {25, "5.360000", "1/50", "25"}, {60, "2.233333", "1/120", "60"}};
  for (const auto& c : cases) {
    const std::vector<std::string> args =
        EncoderArguments("ffmpeg", "/w/graph.txt", "/w/out.part", 134, c.framesPerSecond);
    EXPECT_EQ(c.seconds, OptionValue(args, "-t")) << c.framesPerSecond;
    EXPECT_EQ(c.timeBase, OptionValue(args, "-enc_time_base")) << c.framesPerSecond;
    EXPECT_EQ(c.keyFrames, OptionValue(args, "-g")) << c.framesPerSecond;
  }
}

// One picture per use, in the order the graph takes them.
TEST(EncoderScriptsTest, ListsEachUseOfAPictureInOrder) {
  VideoTimeline timeline;
  timeline.pictures.resize(2);
  // join, still picture, join from, join to, transition, frames, sprites
  timeline.items = {{false, 0, 0, 0, "", 30, {}},
                    {true, 0, 0, 1, "fade", 15, {}},
                    {false, 1, 0, 0, "", 30, {}},
                    {true, 0, 1, 0, "wipeleft", 15, {}},
                    {false, 0, 0, 0, "", 30, {}}};
  const EncoderScripts scripts = EncoderScriptsFor(timeline, {64, 36}, 30);
  EXPECT_EQ((std::vector<int>{0, 0, 1, 1, 1, 0, 0}), scripts.uses);
  EXPECT_NE(std::string::npos, scripts.filter.find("segment=frames=1|2|3|4|5|6[u0][u1][u2][u3][u4][u5][u6]"));
  // A plain fade lays the incoming picture over the outgoing one; other joins are xfade's.
  EXPECT_NE(std::string::npos,
            scripts.filter.find("[u2]settb=1/60,loop=loop=14:size=1,setpts=N*2,format=yuva420p,"
                                "fade=t=in:st=0:d=0.500000:alpha=1[j1b];\n[j1a][j1b]overlay=format=yuv420"));
  EXPECT_NE(std::string::npos,
            scripts.filter.find("[j3a][j3b]xfade=transition=wipeleft:duration=0.500000:offset=0[s3]"));
  EXPECT_NE(std::string::npos, scripts.filter.find("[s0][s1][s2][s3][s4]concat=n=5:v=1:a=0[v]"));
}

// A still is two frames in the time base of half a frame: the second at half its length, the last
// still's second one just before its end, so that the video lasts exactly as long as the timeline.
TEST(EncoderScriptsTest, AStillIsHeldAsTwoFramesAndTheLastEndsAtItsEnd) {
  VideoTimeline timeline;
  timeline.pictures.resize(2);
  timeline.items = {{false, 0, 0, 0, "", 30, {}}, {false, 1, 0, 0, "", 45, {}}};
  const EncoderScripts scripts = EncoderScriptsFor(timeline, {64, 36}, 30);
  EXPECT_NE(std::string::npos, scripts.filter.find("[u0]settb=1/60,loop=loop=1:size=1,setpts=N*30[s0];"));
  EXPECT_NE(std::string::npos, scripts.filter.find("[u1]settb=1/60,loop=loop=1:size=1,setpts=N*89[s1];"));
}

// The fitted value of each frame, from the pieces.
std::vector<double> Fitted(const std::vector<LinearPiece>& pieces) {
  std::vector<double> values;
  for (const LinearPiece& p : pieces) {
    EXPECT_EQ(values.size(), p.first);  // the pieces cover the frames in order, without gaps
    for (std::size_t f = p.first; f <= p.last; ++f) values.push_back(p.start + p.slope * double(f - p.first));
  }
  return values;
}

TEST(FitLinearPiecesTest, KeepsEachSeriesWithinItsTolerance) {
  const double opacity = 1.0 / 255;
  std::vector<double> pulse, eased, grown, steps;
  // An opacity pulse 1 -> 0.8 -> 1 over a second: a looser fit (a quarter of a unit, as places
  // have) would draw it as a constant 0.9, flat.
  for (int f = 0; f <= 30; ++f) pulse.push_back(1 - 0.2 * std::sin(3.14159265358979 * f / 30));
  // A fade in with acceleration and deceleration (half a second each side of 1.5 s).
  for (int f = 0; f <= 45; ++f) {
    const double p = f / 45.0, a = 1.0 / 3, rate = 1 / (1 - a);
    eased.push_back(p < a        ? rate * p * p / (2 * a)
                    : p <= 1 - a ? rate * (p - a / 2)
                                 : 1 - rate * (1 - p) * (1 - p) / (2 * a));
  }
  // A shape grown over 30 minutes, in pixels: one straight piece whatever its length.
  for (int f = 0; f < 30 * 60 * 30; ++f) grown.push_back(100 + f * 0.01);
  // Jumps: a piece each.
  steps = {0, 0, 0, 10, 10, 10, -5, -5};
  const struct {
    const char* what;
    const std::vector<double>& values;
    double tolerance;
    std::size_t mostPieces;
  } cases[] = {
      {"opacity pulse", pulse, opacity, 20},
      {"eased fade", eased, opacity, 30},
      {"grown shape", grown, 0.25, 1},
      {"steps", steps, 0.25, 3},
  };
  for (const auto& c : cases) {
    const std::vector<LinearPiece> pieces = FitLinearPieces(c.values, c.tolerance);
    const std::vector<double> fitted = Fitted(pieces);
    ASSERT_EQ(c.values.size(), fitted.size()) << c.what;
    for (std::size_t f = 0; f < fitted.size(); ++f)
      ASSERT_NEAR(c.values[f], fitted[f], c.tolerance + 1e-12) << c.what << ", frame " << f;
    EXPECT_LE(pieces.size(), c.mostPieces) << c.what;
  }
  // The pulse keeps its depth and the fade its slow start.
  EXPECT_NEAR(0.8, Fitted(FitLinearPieces(pulse, opacity))[15], opacity);
  EXPECT_LT(Fitted(FitLinearPieces(eased, opacity))[4], 0.02);
  EXPECT_TRUE(FitLinearPieces({}, 0.25).empty());
}

TEST(ParseMediaProbeTest, TellsSoundMoviesAndCoverPicturesApart) {
  const struct {
    const char* what;
    const char* printed;
    double seconds;
    bool sound, picture;
  } cases[] = {
      {"a sound", "codec_type=audio\nDISPOSITION:attached_pic=0\nduration=2.000000\n", 2, true, false},
      {"a movie with sound",
       "codec_type=video\nDISPOSITION:attached_pic=0\ncodec_type=audio\nDISPOSITION:attached_pic=0\nduration="
       "1.5\n",
       1.5, true, true},
      {"a sound with a cover picture",
       "codec_type=audio\r\nDISPOSITION:attached_pic=0\r\ncodec_type=video\r\nDISPOSITION:attached_pic=1\r\n"
       "duration=3.0\r\n",
       3, true, false},
      {"a silent movie of unknown length", "codec_type=video\nDISPOSITION:attached_pic=0\nduration=N/A\n", -1,
       false, true},
      {"nothing printed", "", -1, false, false},
  };
  for (const auto& c : cases) {
    const MediaProbe probe = ParseMediaProbe(c.printed);
    EXPECT_DOUBLE_EQ(c.seconds, probe.seconds) << c.what;
    EXPECT_EQ(c.sound, probe.sound) << c.what;
    EXPECT_EQ(c.picture, probe.picture) << c.what;
  }
  EXPECT_EQ("file:-i.wav", MediaProbeArguments("-i.wav").back());  // never an option, never a protocol
}

}  // namespace
