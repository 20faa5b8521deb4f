// The background encode against the real ffmpeg.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "convert/libreoffice/helper/core/video_encoder.h"
#include "unit/test_support.h"

namespace {

// A small plain-colour picture in the PPM format, which ffmpeg reads like a PNG.
void WritePicture(const std::string& path, unsigned char red) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n32 18\n255\n";
  // Each pixel is three raw bytes, of which only red differs between pictures.
  for (int i = 0; i < 32 * 18; ++i) out << red << '\x40' << '\x80';
}

// Every test gets its own scratch folder, so the fixed file names made here do not collide between
// tests.
class VideoEncodingTest : public ::testing::Test {
 protected:
  // Writes one picture per duration and the list with their frame counts, then fills in a job on
  // them. The total passed to the encoder is the sum of the counts in that list. With
  // garbledPicture set, seconds must not be empty, because the first picture is overwritten.
  VideoEncoding::Job MakeJob(const std::vector<double>& seconds, bool garbledPicture = false) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < seconds.size(); ++i) {
      names.push_back("slide" + std::to_string(i) + ".ppm");
      WritePicture(dir_.Join(names.back()), static_cast<unsigned char>(40 * i));
    }
    if (garbledPicture) WriteTextFile(dir_.Join(names.front()), "not a picture");
    const std::vector<std::int64_t> frames = SlideFrameCounts(seconds, kVideoFramesPerSecond);
    std::int64_t total = 0;
    for (std::int64_t f : frames) total += f;
    WriteTextFile(dir_.Join("list.txt"), ConcatListText(names, frames, kVideoFramesPerSecond));
    VideoEncoding::Job job;
    job.partPath = dir_.Join("out.part");
    job.outputPath = dir_.Join("out.wmv");
    job.logPath = dir_.Join("encoder.log");
    // The encoder is told to write the part path, not the final one. The size 64 by 36 keeps the
    // 16:9 shape of the 32 by 18 pictures.
    job.arguments = EncoderArguments("ffmpeg", dir_.Join("list.txt"), job.partPath, {64, 36}, total);
    job.timeLimit = std::chrono::minutes(10);
    return job;
  }

  // Polls as the conversion does until the encode has ended.
  static int WaitForEnd(VideoEncoding& encoding) {
    int status;
    // The loop has no limit of its own and relies on the job's time limit to end an encode that
    // hangs.
    while ((status = encoding.Status()) == kVideoStatusWorking) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return status;
  }

  // As a fixture member it outlives the encoding objects local to a test, so an encode is dropped
  // before its folder goes.
  ScratchDir dir_;
};

TEST_F(VideoEncodingTest, MovesACompleteAsfFileIntoPlace) {
  std::string error;
  auto encoding = VideoEncoding::Start(MakeJob({0.5, 0.25}), &error);
  ASSERT_NE(nullptr, encoding) << error;
  EXPECT_EQ(kVideoStatusDone, WaitForEnd(*encoding)) << encoding->FailureText();
  EXPECT_EQ(kVideoStatusDone, encoding->Status());  // it stays done
  EXPECT_EQ("", encoding->FailureText());
  // The result must be moved, not copied, so the part name is gone once the encode is done.
  EXPECT_FALSE(PathExists(dir_.Join("out.part")));
  // The ASF header object's GUID opens the file.
  const std::string header = ReadTextFile(dir_.Join("out.wmv")).substr(0, 8);
  EXPECT_EQ(std::string("\x30\x26\xB2\x75\x8E\x66\xCF\x11", 8), header);
}

TEST_F(VideoEncodingTest, AFailedStoppedOrAbandonedEncodeLeavesNoFile) {
  // The 3600-second shows are long so that the limit of 0 ms, or the drop, comes before the encode
  // could finish.
  const struct {
    const char* name;
    double seconds;
    bool garbledPicture;
    int timeLimitMs;
    bool abandon;  // the export is dropped while it works
  } cases[] = {
      {"unreadable picture", 1, true, 600000, false},
      {"past the time limit", 3600, false, 0, false},
      {"abandoned", 3600, false, 600000, true},
  };
  for (const auto& c : cases) {
    VideoEncoding::Job job = MakeJob({c.seconds}, c.garbledPicture);
    job.timeLimit = std::chrono::milliseconds(c.timeLimitMs);
    std::string error;
    auto encoding = VideoEncoding::Start(job, &error);
    ASSERT_NE(nullptr, encoding) << c.name << ": " << error;
    if (c.abandon) {
      // The paths are checked right after this, so destroying the object must have stopped the
      // encoder and removed its part file by the time reset returns.
      encoding.reset();
    } else {
      EXPECT_EQ(kVideoStatusFailed, WaitForEnd(*encoding)) << c.name;
      EXPECT_NE("", encoding->FailureText()) << c.name;
    }
    EXPECT_FALSE(PathExists(job.partPath)) << c.name;
    EXPECT_FALSE(PathExists(job.outputPath)) << c.name;
  }
}

TEST_F(VideoEncodingTest, AMissingEncoderIsReportedAtStart) {
  VideoEncoding::Job job = MakeJob({1});
  // The first argument is the program to run. Start itself must return null and name it in the
  // error, instead of handing out an encode that fails later.
  job.arguments[0] = "slidarex-no-such-encoder";
  std::string error;
  EXPECT_EQ(nullptr, VideoEncoding::Start(job, &error));
  EXPECT_NE(std::string::npos, error.find("slidarex-no-such-encoder")) << error;
}

}  // namespace
