// The background encode against the real ffmpeg.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "process/child_process_posix.h"
#include "unit/test_support.h"
#include "video/video_encoder.h"

namespace {

constexpr int kFramesPerSecond = 30;

// A plain-colour PNG picture, as LibreOffice draws a slide; stored uncompressed, so that it is larger
// than the blocks in which the encoder reads its input (a picture is taken once the next one begins
// or the input ends).
void WritePicture(const std::string& path, unsigned char red) {
  char colour[16];
  std::snprintf(colour, sizeof colour, "0x%02X4080", red);
  ChildOptions options;
  options.arguments = {"ffmpeg",
                       "-nostdin",
                       "-v",
                       "error",
                       "-f",
                       "lavfi",
                       "-i",
                       std::string("color=c=") + colour + ":s=320x180,format=rgb24",
                       "-frames:v",
                       "1",
                       "-compression_level",
                       "0",
                       path};
  std::string error;
  ChildProcess child;
  EXPECT_TRUE(RunWithOutputPipe(
      options, [](const char*, std::size_t) {}, child, &error))
      << error;
}

// Slides of plain colours (red 0, 40, 80, ...), each for its seconds; `fade` cross-fades into every
// slide after the first over that many seconds.
std::vector<SlidePlan> ColourSlides(const std::vector<double>& seconds, double fade = 0) {
  std::vector<SlidePlan> slides;
  for (double s : seconds) {
    SlidePlan slide;
    slide.advanceSeconds = s;
    slide.transition = fade > 0 ? "fade" : "";
    slide.transitionSeconds = fade;
    slides.push_back(slide);
  }
  return slides;
}

class VideoEncodingTest : public ::testing::Test {
 protected:
  // The encode of `slides`, its pictures all drawn unless `drawn` is false (then they are handed to
  // its feed only when the test says so).
  VideoEncoding::Job MakeJob(const std::vector<SlidePlan>& slides, bool garbledPicture = false,
                             bool drawn = true) {
    const VideoTimeline timeline = PlanVideoTimeline(slides, 5, kFramesPerSecond);
    std::vector<std::string> names;
    for (const TimelinePicture& picture : timeline.pictures) {
      names.push_back(dir_.Join("slide" + std::to_string(names.size()) + ".png"));
      WritePicture(names.back(), static_cast<unsigned char>(40 * picture.slide));
    }
    if (garbledPicture) WriteTextFile(names.front(), "not a picture");
    // Sprites: white squares, as PNG pictures with an alpha channel.
    std::vector<std::string> sprites;
    for (std::size_t s = 0; s < timeline.sprites.size(); ++s) {
      sprites.push_back(dir_.Join("sprite" + std::to_string(s) + ".png"));
      const SpritePixels pixels = SpritePixelsFor(timeline.sprites[s].box, {64, 36});
      ChildOptions options;
      options.arguments = {
          "ffmpeg",
          "-v",
          "error",
          "-f",
          "lavfi",
          "-i",
          "color=white:s=" + std::to_string(pixels.width) + "x" + std::to_string(pixels.height),
          "-frames:v",
          "1",
          "-pix_fmt",
          "rgba",
          sprites.back()};
      std::string error;
      ChildProcess child;
      EXPECT_TRUE(RunWithOutputPipe(
          options, [](const char*, std::size_t) {}, child, &error))
          << error;
    }
    const EncoderScripts scripts = EncoderScriptsFor(timeline, {64, 36}, kFramesPerSecond);
    WriteTextFile(dir_.Join("graph.txt"), scripts.filter);
    VideoEncoding::Job job;
    job.partPath = dir_.Join("out.part");
    job.outputPath = dir_.Join("out.wmv");
    job.logPath = dir_.Join("encoder.log");
    job.arguments = EncoderArguments("ffmpeg", dir_.Join("graph.txt"), job.partPath, timeline.totalFrames,
                                     kFramesPerSecond, {}, sprites);
    job.feed = std::make_shared<PictureFeed>(names, scripts.uses);
    for (std::size_t i = 0; drawn && i < names.size(); ++i) job.feed->Drawn(i);
    job.timeLimit = std::chrono::minutes(10);
    job.expectedSeconds = double(timeline.totalFrames) / kFramesPerSecond;
    job.toleranceSeconds = double(timeline.shownSlides + 1) / kFramesPerSecond;
    return job;
  }

  // The red value of each frame of the finished video, decoded at 30 frames a second (`size` pixels a
  // frame, 1 by default: the whole frame's average).
  std::vector<int> RedOfEachFrame(const std::string& size = "1:1") {
    ChildOptions options;
    // The times as they stand in the file, where the video's first frame is at 0.
    options.arguments = {"ffmpeg",   "-v",
                         "error",    "-copyts",
                         "-i",       dir_.Join("out.wmv"),
                         "-vf",      "fps=30,scale=" + size,
                         "-f",       "rawvideo",
                         "-pix_fmt", "rgb24",
                         "-"};
    std::string output, error;
    ChildProcess child;
    EXPECT_TRUE(RunWithOutputPipe(
        options, [&output](const char* chunk, std::size_t n) { output.append(chunk, n); }, child, &error))
        << error;
    std::vector<int> reds;
    for (std::size_t i = 0; i + 2 < output.size(); i += 3)
      reds.push_back(static_cast<unsigned char>(output[i]));
    return reds;
  }

  // Polls as the conversion does until the encode has ended.
  static int WaitForEnd(VideoEncoding& encoding) {
    int status;
    while ((status = encoding.Status()) == kVideoStatusWorking) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return status;
  }

  ScratchDir dir_;
};

TEST_F(VideoEncodingTest, MovesACompleteAsfFileIntoPlace) {
  std::string error;
  auto encoding = VideoEncoding::Start(MakeJob(ColourSlides({0.5, 0.25})), &error);
  ASSERT_NE(nullptr, encoding) << error;
  EXPECT_EQ(kVideoStatusDone, WaitForEnd(*encoding)) << encoding->FailureText();
  EXPECT_EQ(kVideoStatusDone, encoding->Status());  // it stays done
  EXPECT_EQ("", encoding->FailureText());
  EXPECT_FALSE(PathExists(dir_.Join("out.part")));
  // The ASF header object's GUID opens the file.
  const std::string header = ReadTextFile(dir_.Join("out.wmv")).substr(0, 8);
  EXPECT_EQ(std::string("\x30\x26\xB2\x75\x8E\x66\xCF\x11", 8), header);
}

// Stills hold their picture for their time and a cross-fade blends them: red 0 for 1 s, a fade of
// 1 s, red 40 for 1 s, and a cut to red 80 for 1 s.
TEST_F(VideoEncodingTest, ShowsEachPictureForItsTimeAndCrossFadesBetween) {
  std::vector<SlidePlan> slides = ColourSlides({1, 1, 1}, 1);
  slides[2].transition.clear();
  std::string error;
  auto encoding = VideoEncoding::Start(MakeJob(slides), &error);
  ASSERT_NE(nullptr, encoding) << error;
  ASSERT_EQ(kVideoStatusDone, WaitForEnd(*encoding)) << encoding->FailureText();
  const std::vector<int> reds = RedOfEachFrame();
  ASSERT_GE(reds.size(), 119u);
  ASSERT_LE(reds.size(), 121u);
  auto near = [](int expected, int actual) { return actual >= expected - 8 && actual <= expected + 8; };
  for (int frame : {0, 15, 29}) EXPECT_PRED2(near, 0, reds[frame]) << frame;
  EXPECT_PRED2(near, 20, reds[45]);  // half way through the fade
  EXPECT_LT(reds[35], reds[45]);
  EXPECT_LT(reds[45], reds[55]);
  for (int frame : {61, 75, 89}) EXPECT_PRED2(near, 40, reds[frame]) << frame;
  for (int frame : {91, 105, 118}) EXPECT_PRED2(near, 80, reds[frame]) << frame;
}

TEST_F(VideoEncodingTest, AFailedStoppedOrAbandonedEncodeLeavesNoFile) {
  const struct {
    const char* name;
    double seconds;
    bool garbledPicture;
    int timeLimitMs;
    bool abandon;  // the export is dropped while it works
  } cases[] = {
      {"unreadable picture", 1, true, 600000, false},
      {"past the time limit", 600, false, 0, false},
      {"abandoned", 600, false, 600000, true},
  };
  for (const auto& c : cases) {
    // Two slides that cross-fade for as long as the first lasts: every frame of it is work.
    VideoEncoding::Job job = MakeJob(ColourSlides({c.seconds, 1}, c.seconds), c.garbledPicture);
    job.timeLimit = std::chrono::milliseconds(c.timeLimitMs);
    std::string error;
    auto encoding = VideoEncoding::Start(job, &error);
    ASSERT_NE(nullptr, encoding) << c.name << ": " << error;
    if (c.abandon) {
      encoding.reset();
    } else {
      EXPECT_EQ(kVideoStatusFailed, WaitForEnd(*encoding)) << c.name;
      EXPECT_NE("", encoding->FailureText()) << c.name;
    }
    EXPECT_FALSE(PathExists(job.partPath)) << c.name;
    EXPECT_FALSE(PathExists(job.outputPath)) << c.name;
  }
}

// Whether the encoder's progress reports (ffmpeg's -progress file) count an encoded frame within 30 s.
bool EncodesAFrame(const std::string& reports) {
  for (int i = 0; i < 300; ++i) {
    const std::string text = ReadTextFile(reports);
    const std::size_t at = text.rfind("frame=");
    if (at != std::string::npos && std::atoi(text.c_str() + at + 6) > 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// The encoder starts before the pictures are drawn and encodes each as it comes, in any order of
// drawing, even where a sprite waits further on; an export dropped while the encoder still waits for a
// picture ends at once and leaves nothing.
TEST_F(VideoEncodingTest, EncodesPicturesAsTheyAreDrawnAndCanBeDroppedWhileWaiting) {
  std::vector<SlidePlan> slides = ColourSlides({1, 1, 1}, 1);
  BuildEffect move;  // a shape on the last slide moves: its sprite is drawn over that slide's picture
  move.seconds = 0.5;
  move.target = 0;
  move.moves = true;
  AnimationPrimitive path;
  path.kind = AnimationNodeKind::kMotion;
  path.path = "M 0 0 L 0.5 0";
  path.seconds = 0.5;
  move.animation.primitives = {path};
  slides[2].effects = {move};
  slides[2].targetCount = 1;
  slides[2].targetBoxes = {{0, 0, 0.25, 0.5}};
  VideoEncoding::Job job = MakeJob(slides, false, false);
  job.arguments.insert(job.arguments.begin() + 1,
                       {"-progress", dir_.Join("progress.txt"), "-stats_period", "0.1"});
  std::string error;
  auto encoding = VideoEncoding::Start(job, &error);
  ASSERT_NE(nullptr, encoding) << error;
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(kVideoStatusWorking, encoding->Status());  // nothing to encode yet
  // The first two slides' pictures, not the last slide's with its sprite (the encoder is a picture or
  // two behind what it has been given)
  for (std::size_t i : {1, 0}) job.feed->Drawn(i);
  EXPECT_TRUE(EncodesAFrame(dir_.Join("progress.txt"))) << "the first slides wait for the last to be drawn";
  for (std::size_t i : {3, 2}) job.feed->Drawn(i);
  ASSERT_EQ(kVideoStatusDone, WaitForEnd(*encoding)) << encoding->FailureText();
  const std::vector<int> reds = RedOfEachFrame();
  ASSERT_GE(reds.size(), 119u);
  auto near = [](int expected, int actual) { return actual >= expected - 8 && actual <= expected + 8; };
  EXPECT_PRED2(near, 0, reds[15]);
  EXPECT_PRED2(near, 40, reds[75]);

  std::remove(job.outputPath.c_str());
  job = MakeJob(slides, false, false);
  encoding = VideoEncoding::Start(job, &error);
  ASSERT_NE(nullptr, encoding) << error;
  job.feed->Drawn(0);
  const auto dropped = std::chrono::steady_clock::now();
  encoding.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - dropped, std::chrono::seconds(30));
  EXPECT_FALSE(PathExists(job.partPath));
  EXPECT_FALSE(PathExists(job.outputPath));
}

TEST_F(VideoEncodingTest, AMissingEncoderIsReportedAtStart) {
  VideoEncoding::Job job = MakeJob(ColourSlides({1}));
  job.arguments[0] = "slidarex-no-such-encoder";
  std::string error;
  EXPECT_EQ(nullptr, VideoEncoding::Start(job, &error));
  EXPECT_NE(std::string::npos, error.find("slidarex-no-such-encoder")) << error;
}

// Stand-ins for ffprobe, copies of the test binary: both answer as ffprobe does for a 5 s sound, one at
// once, one only after 5 s (as a probe of a header that promises gigabytes would go on).
int AnswerAsProbe() {
  std::fputs("codec_type=audio\nduration=5.000000\n", stdout);
  return 0;
}
const ChildMode kPromptProbe("probe-prompt", [](int, char**) { return AnswerAsProbe(); });
const ChildMode kLateProbe("probe-late", [](int, char**) {
  std::this_thread::sleep_for(std::chrono::seconds(5));
  return AnswerAsProbe();
});

}  // namespace

TEST(ProbeMediaTest, AProbePastItsTimeLimitIsStoppedAndTheMediumCountsAsUnreadable) {
  ScratchDir dir;
  const std::string ffprobe = dir.Join("ffprobe");
  std::filesystem::copy_file(TestBinaryPath(), ffprobe);
  std::filesystem::permissions(ffprobe, std::filesystem::perms::owner_all);
  WriteTextFile(dir.Join("sound.wav"), "a sound");
  struct Case {
    const char* mode;
    std::chrono::milliseconds limit;
    double seconds;  // negative: unknown
    bool sound;
  };
  const Case cases[] = {
      {"probe-prompt", kMediaProbeLimit, 5, true},
      {"probe-late", std::chrono::milliseconds(500), -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " within " + std::to_string(c.limit.count()) + " ms");
    ScopedEnv mode("SLIDAREX_STANDIN_MODE", c.mode);
    const MediaProbe probe = ProbeMedia(dir.Join("ffmpeg"), dir.Join("sound.wav"), c.limit);
    EXPECT_EQ(c.seconds, probe.seconds);
    EXPECT_EQ(c.sound, probe.sound);
  }
}

// A shape that moves is drawn over the picture frame by frame: a white square on a path from the
// left edge to the right over 1 s, then held there, and one that grows from nothing and turns.
TEST_F(VideoEncodingTest, DrawsSpritesWhereTheirFramesPutThem) {
  std::vector<SlidePlan> slides = ColourSlides({2});
  AnimationPrimitive path;
  path.kind = AnimationNodeKind::kMotion;
  path.path = "M 0 0 L 0.75 0";
  path.seconds = 1;
  AnimationPrimitive grow = path;
  grow.kind = AnimationNodeKind::kTransform;
  grow.attribute = "scale";
  grow.from = "0.1";
  grow.to = "1";
  AnimationPrimitive turn = grow;
  turn.attribute = "rotate";
  turn.from = "0";
  turn.to = "90";
  BuildEffect move;
  move.seconds = 1;
  move.target = 0;
  move.moves = true;
  move.animation.primitives = {path};
  BuildEffect zoom = move;
  zoom.target = 1;
  zoom.kind = EffectKind::kEntrance;
  AnimationPrimitive show;
  show.kind = AnimationNodeKind::kSet;
  show.attribute = "visibility";
  show.to = "visible";
  zoom.animation.primitives = {show, grow, turn};
  slides[0].effects = {move, zoom};
  slides[0].targetCount = 2;
  slides[0].targetBoxes = {{0, 0, 0.25, 0.5}, {0.5, 0.5, 0.5, 0.5}};
  std::string error;
  auto encoding = VideoEncoding::Start(MakeJob(slides), &error);
  ASSERT_NE(nullptr, encoding) << error;
  ASSERT_EQ(kVideoStatusDone, WaitForEnd(*encoding))
      << encoding->FailureText() << ReadTextFile(dir_.Join("encoder.log"));
  const std::vector<int> reds = RedOfEachFrame("4:2");  // 8 cells a frame: 2 rows of 4
  ASSERT_GE(reds.size(), 8u * 59);
  auto cell = [&reds](int frame, int row, int column) { return reds[8 * frame + 4 * row + column]; };
  // The path's square: top left at the start, top right at 1 s and after.
  EXPECT_GT(cell(0, 0, 0), 150);
  EXPECT_LT(cell(0, 0, 3), 60);
  EXPECT_GT(cell(15, 0, 1) + cell(15, 0, 2), 200);  // on its way
  for (int frame : {31, 58}) {
    EXPECT_GT(cell(frame, 0, 3), 150) << frame;
    EXPECT_LT(cell(frame, 0, 0), 60) << frame;
  }
  // The growing square in the bottom right quarter: more of it with each step.
  EXPECT_LT(cell(2, 1, 2) + cell(2, 1, 3), cell(15, 1, 2) + cell(15, 1, 3));
  EXPECT_LT(cell(15, 1, 2) + cell(15, 1, 3), cell(40, 1, 2) + cell(40, 1, 3));
  EXPECT_GT(cell(40, 1, 3), 100);
}
