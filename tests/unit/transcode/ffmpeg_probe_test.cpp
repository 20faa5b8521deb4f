/*
 * Feeds literal text, paths and numbers to the helpers around ffmpeg runs and compares their
 * answers: a printed duration, ffprobe's path, a full disk in the error text, and a result that is
 * too short.
 */
#include "transcode/ffmpeg_probe.h"

#include <gtest/gtest.h>

TEST(FfmpegProbeTest, ReadsTheLengthFfprobePrinted) {
  // -1 means no usable length, and a negative printed length counts as that too.
  const struct {
    const char* printed;
    double seconds;
  } cases[] = {{"12.500000\n", 12.5}, {"\r\n 3.0\r\n", 3.0}, {"N/A\n", -1}, {"", -1}, {"-2.0\n", -1}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(c.seconds, ParseProbedDuration(c.printed)) << c.printed;
}

TEST(FfmpegProbeTest, FfprobeSitsBesideFfmpegWithItsSuffix) {
  EXPECT_EQ("C:\\tools\\ffprobe.exe", FfprobeBeside("C:\\tools\\ffmpeg.EXE"));
  EXPECT_EQ("/usr/bin/ffprobe", FfprobeBeside("/usr/bin/ffmpeg"));
  EXPECT_EQ("ffprobe", FfprobeBeside("ffmpeg"));
}

TEST(FfmpegProbeTest, AFullDiskIsNamed) {
  EXPECT_EQ("no space left on the device",
            NoSpaceReason("[asf @ 0x1] Error writing trailer: No space left on device\n"));
  EXPECT_EQ("", NoSpaceReason("Conversion failed!\n"));
}

TEST(ShortfallTest, AResultShortByMoreThanItsToleranceIsIncomplete) {
  // The gap decides: 10 - 9.6 = 0.4 lies within the tolerance of 0.5, while 10 - 9.4 = 0.6 does
  // not.
  struct Case {
    double expected, made, tolerance;
    const char* reason;
  } cases[] = {
      {10, 10, 0.5, ""},
      {10, 9.6, 0.5, ""},
      {10, 9.4, 0.5, "the video is incomplete (9.40 s of 10.00 s)"},
      {-1, 0, 0.5, ""},  // length unknown
  };
  for (const Case& c : cases) EXPECT_EQ(c.reason, Shortfall("video", c.expected, c.made, c.tolerance));
}
