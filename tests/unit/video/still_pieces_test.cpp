#include "still_pieces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Pictures at `times` (seconds), each claiming one frame at 30 a second.
std::vector<VideoPicture> At(const std::vector<double>& times, double lastDuration = 0.033) {
  std::vector<VideoPicture> pictures;
  for (double time : times) pictures.push_back({time, 0.033});
  if (!pictures.empty()) pictures.back().duration = lastDuration;
  return pictures;
}

// Every frame of `seconds` at 30 a second, as a video that moves throughout has them.
std::vector<double> EveryFrame(double from, double seconds) {
  std::vector<double> times;
  for (int i = 0; i < seconds * 30; ++i) times.push_back(from + i / 30.0);
  return times;
}

std::vector<double> Joined(std::vector<double> a, const std::vector<double>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::string Repeats(const PiecePlan& plan) {
  std::string text;
  for (const StillRepeat& repeat : plan.repeats)
    text += "[" + std::to_string(repeat.firstFrame) + " x" + std::to_string(repeat.repeats) + "]";
  return text;
}

TEST(PlanStillPiecesTest, LongStillStretchesBecomeRepeatedPieces) {
  struct Case {
    const char* what;
    std::vector<VideoPicture> pictures;
    double limit;
    int fps;
    const char* repeats;  // [first frame xrepeats]...
  };
  const Case cases[] = {
      // 2 s moving, a picture held from 2 s to 182 s, 2 s moving: frames 60 to 5459 repeat the picture.
      // A frame's margin at each end (61 to 5458), started on a whole microsecond (63): 17 pieces of
      // 300 frames, and the 296 frames after them encoded as usual.
      {"a 3-minute still between moving parts",
       At(Joined(Joined(EveryFrame(0, 2), {2.0}), EveryFrame(182, 2))), 184.05, 30, "[63 x17]"},
      {"a one-hour slide, its last picture at the end", At({0, 3599.967}), 3600.0, 30, "[3 x359]"},
      {"a one-hour slide of one picture that claims the hour", At({0}, 3600), 3600.05, 30, "[3 x359]"},
      {"the same without a length of the input", At({0}, 3600), -1, 30, "[3 x359]"},
      {"the cut ends the last stretch", At({0}, 3600), 1800, 30, "[3 x179]"},
      {"a last picture of no length", At({0, 100}, 0), 200, 30, "[3 x9]"},
      {"two long stills", At({0, 70, 70.5, 150}), 150.1, 30, "[3 x6][2118 x7]"},
      {"pictures in any order", At({70.5, 0, 150, 70}), 150.1, 30, "[3 x6][2118 x7]"},
      {"25 a second: every frame a whole number of microseconds", At({0, 100}), 100.04, 25, "[1 x9]"},
      {"a still just long enough (60 s and the margins)", At({0, 60.2}), 61, 30, "[3 x6]"},
      {"a still too short", At({0, 60.1}), 61, 30, ""},
      {"every frame a picture", At(EveryFrame(0, 120)), 120, 30, ""},
      {"a first picture after 0", At({0.5, 200}), 300, 30, ""},
      {"a first picture before 0", At({-0.1, 200}), 300, 30, ""},
      {"no picture", {}, 300, 30, ""},
      {"a picture beyond two days", At({0, 200, 2e6}), 3e6, 30, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PiecePlan plan = PlanStillPieces(c.pictures, c.limit, c.fps);
    EXPECT_EQ(c.repeats, Repeats(plan));
    if (!plan.repeats.empty()) {
      EXPECT_EQ(c.fps * 10, plan.pieceFrames);
    }
  }
}

// The plan of "two long stills" above: pieces at frames 3 (6 times) and 2118 (7 times) of 300 frames.
PiecePlan TwoStills() { return PlanStillPieces(At({0, 70, 70.5, 150}), 150.1, 30); }

TEST(StillPiecesTest, TheCondensedVideoLeavesOutTheRepeatsAndClosesTheGaps) {
  const PiecePlan plan = TwoStills();
  ASSERT_EQ("[3 x6][2118 x7]", Repeats(plan));
  // Frames 303 to 1802 and 2418 to 4217 go (5 and 6 repeats of 300 frames); the frames after each
  // gap move up by what went before them.
  EXPECT_EQ(3300, LeftOutFrames(plan));
  EXPECT_EQ(
      "select='not(between(pts,303,1802)+between(pts,2418,4217))',setpts='PTS-1500*gte(PTS,1803)-1800*gte("
      "PTS,4218)'",
      CondensingFilters(plan));
  // Condensed, the first piece spans frames 3 to 302, the second 618 to 917.
  EXPECT_EQ(5, SegmentCount(plan));
  EXPECT_EQ("0.100000,10.100000,20.600000,30.600000", SegmentStartTimes(plan));
}

// The durations of a concat list's entries, in frames at 30 a second, and its file names.
void ReadList(const std::string& list, std::vector<std::string>* files, long long* frames) {
  std::istringstream lines(list);
  std::string line;
  *frames = 0;
  while (std::getline(lines, line)) {
    if (line.rfind("file ", 0) == 0) files->push_back(line.substr(5));
    if (line.rfind("duration ", 0) == 0) *frames += std::llround(std::strtod(line.c_str() + 9, nullptr) * 30);
  }
}

std::string Named(int index) { return "s" + std::to_string(index) + ".mp4"; }

TEST(StillPiecesTest, TheConcatListPlaysEachPieceAsOftenAsItRepeats) {
  const PiecePlan plan = TwoStills();
  const std::string list = ConcatList(plan, Named);
  EXPECT_EQ(
      0u,
      list.find("ffconcat version 1.0\nfile s0.mp4\nduration 0.100000\nfile s1.mp4\nduration 10.000000\n"))
      << list;
  std::vector<std::string> files;
  long long frames = 0;
  ReadList(list, &files, &frames);
  const std::vector<std::string> expected = {"s0.mp4", "s1.mp4", "s1.mp4", "s1.mp4", "s1.mp4", "s1.mp4",
                                             "s1.mp4", "s2.mp4", "s3.mp4", "s3.mp4", "s3.mp4", "s3.mp4",
                                             "s3.mp4", "s3.mp4", "s3.mp4", "s4.mp4"};
  EXPECT_EQ(expected, files);
  // Every entry before the last has its length: together they reach the last segment's start in the
  // laid-out video, frame 2118 + 7 x 300.
  EXPECT_EQ(4218, frames);
  EXPECT_EQ(std::string::npos, list.find("duration", list.find("file s4.mp4")));
}

TEST(StillPiecesTest, CondensedTimesMapToTheLaidOutVideo) {
  const PiecePlan plan = TwoStills();
  struct Case {
    double condensed;
    double laidOut;
  };
  const Case cases[] = {
      {0, 0},        {0.1, 0.1},  // the first piece starts
      {5.1, 30.1},                // halfway through it: halfway through its six repeats
      {10.1, 60.1},               // after it
      {20.6, 70.6},               // the second piece starts (frame 618 condensed, 2118 laid out)
      {30.6, 140.6},              // after its seven repeats
      {40.1, 150.1},              // the end
  };
  for (const Case& c : cases) EXPECT_NEAR(c.laidOut, LaidOutSeconds(plan, c.condensed), 1e-9) << c.condensed;
}

TEST(StillPiecesTest, TheEncodeTakesAShareOfTheProgressAsItsWorkDoes) {
  const PiecePlan hour = PlanStillPieces(At({0}, 3600), 3600, 30);
  const double still = PieceEncodeShare(hour, 3600);
  const PiecePlan moving = PlanStillPieces(At(Joined(EveryFrame(0, 600), {600}), 100), 700, 30);
  ASSERT_EQ(1u, moving.repeats.size());
  EXPECT_GT(still, 0);
  EXPECT_LT(still, 0.5);                          // an hour of audio against some 600 frames
  EXPECT_GT(PieceEncodeShare(moving, 700), 0.5);  // 10 minutes of moving pictures
}

TEST(ParsePictureTimesTest, ReadsTimesAndDurations) {
  std::vector<VideoPicture> pictures;
  ASSERT_TRUE(ParsePictureTimes("0.000000,0.033000\n2.000000,N/A\r\n\n182.000000\n", &pictures));
  ASSERT_EQ(3u, pictures.size());
  EXPECT_EQ(0.033, pictures[0].duration);
  EXPECT_EQ(2.0, pictures[1].time);
  EXPECT_EQ(0.0, pictures[1].duration);
  EXPECT_EQ(182.0, pictures[2].time);
  ASSERT_TRUE(ParsePictureTimes("", &pictures));
  EXPECT_TRUE(pictures.empty());
  for (const char* bad :
       {"N/A,0.033\n", "1.0,0.033\nfile:x.wmv: Invalid data found\n", "inf,0\n", "1.0x,0\n"})
    EXPECT_FALSE(ParsePictureTimes(bad, &pictures)) << bad;
}

TEST(IsPieceableStreamSetTest, OneVideoAndAtMostOneAudio) {
  EXPECT_TRUE(IsPieceableStreamSet("video\naudio\n"));
  EXPECT_TRUE(IsPieceableStreamSet("video\n"));
  EXPECT_FALSE(IsPieceableStreamSet("video\naudio\naudio\n"));
  EXPECT_FALSE(IsPieceableStreamSet("video\nvideo\naudio\n"));
  EXPECT_FALSE(IsPieceableStreamSet("video\naudio\nsubtitle\n"));
  EXPECT_FALSE(IsPieceableStreamSet("audio\n"));
  EXPECT_FALSE(IsPieceableStreamSet(""));
}

}  // namespace
