#include "ffmpeg_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "unit/test_support.h"

namespace {

TEST(FfmpegArgumentsTest, ContainerAndCodecsFollowTheOutputExtension) {
  struct Case {
    const char* output;
    const char* container;  // "" leaves the choice to ffmpeg
    const char* videoCodec;
    const char* audioCodec;
    const char* frameRate;  // the filter's or -r's frames a second; "" for none of ours
  };
  const Case cases[] = {
      {"/o/talk.mp4", "mp4", "libx264", "aac", "30"},
      {"/o/talk.M4V", "ipod", "libx264", "aac", "30"},
      {"/o/talk.avi", "avi", "mpeg4", "libmp3lame", "30"},
      {"/o/talk.mpg", "mpeg", "mpeg1video", "mp2", "30"},
      {"/o/talk.flv", "flv", "libx264", "aac", "30"},
      {"/o/talk.3gp", "3gp", "h263", "aac", "15"},
      {"/o/talk.asf", "asf", "wmv2", "wmav2", "30"},
      {"/o/talk.wmv", "asf", "wmv2", "wmav2", "30"},
      {"/o/talk.gif", "gif", "", "", "10"},
      {"/o/talk.mp3", "mp3", "", "libmp3lame", ""},
      {"/o/talk.rm", "rm", "rv20", "ac3", "30"},
      {"/o/talk.mkv", "", "", "", ""},
      {"/o/a.mp4.d/talk", "", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    std::vector<std::string> args = FfmpegArguments("/i/in.wmv", c.output);
    EXPECT_EQ(c.container, OptionValue(args, "-f"));
    EXPECT_EQ(c.videoCodec, OptionValue(args, "-c:v"));
    EXPECT_EQ(c.audioCodec, OptionValue(args, "-c:a"));
    // A video of changes only (the Linux export's) becomes a steady frame rate: the video's own where
    // the format takes any (a video set to 25 frames a second stays at 25).
    const auto rateOf = [](const std::vector<std::string>& arguments) {
      std::string filters = OptionValue(arguments, "-vf") + OptionValue(arguments, "-filter_complex");
      std::string rate = OptionValue(arguments, "-r");
      const std::size_t fps = filters.find("fps=");
      if (fps != std::string::npos)
        rate = filters.substr(fps + 4, filters.find_first_of(",[", fps) - fps - 4);
      if (rate != OptionValue(arguments, "-r") && !OptionValue(arguments, "-r").empty())
        return std::string("two");
      return rate;
    };
    EXPECT_EQ(c.frameRate, rateOf(args));
    EXPECT_EQ(std::string(c.frameRate) == "30" ? "25" : c.frameRate,
              rateOf(FfmpegArguments("/i/in.wmv", c.output, -1, 25)));
    // Never waits for a question or for input, and names both files so that no name reads as an
    // option, a protocol or standard input.
    EXPECT_LT(std::find(args.begin(), args.end(), "-nostdin"), std::find(args.begin(), args.end(), "-i"));
    EXPECT_NE(args.end(), std::find(args.begin(), args.end(), "-y"));
    EXPECT_EQ("file:/i/in.wmv", OptionValue(args, "-i"));
    EXPECT_EQ("0", OptionValue(args, "-ss"));  // the input's own times, from its first picture
    EXPECT_EQ("1", OptionValue(args, "-seek_timestamp"));
    EXPECT_EQ("", OptionValue(args, "-t"));  // no length known, none set
    EXPECT_EQ("12.500", OptionValue(FfmpegArguments("/i/in.wmv", c.output, 12.5), "-t"));
    EXPECT_EQ(std::string("file:") + c.output, args.back());
    // Written through a held file's name only where the format does not hang on the extension.
    const std::string held = FfmpegArguments("/i/in.wmv", c.output, 12.5, 30, "/proc/7/fd/4").back();
    EXPECT_EQ(c.container[0] ? std::string("file:/proc/7/fd/4") : "file:" + std::string(c.output), held);
    // The input's chapters (a slide each) are passed on.
    EXPECT_EQ("0", OptionValue(args, "-map_chapters"));
  }
}

TEST(FindFfmpegTest, BesideItselfFirstThenEachFolderOfThePath) {
  struct Case {
    const char* ownDirectory;
    const char* searchPath;
    char separator;
    std::set<std::string> programs;
    const char* expected;
  };
  const Case cases[] = {
      {"/opt/s/", "/usr/bin:/bin", ':', {"/opt/s/ffmpeg", "/usr/bin/ffmpeg"}, "/opt/s/ffmpeg"},
      {"/opt/s", "/usr/bin:/bin", ':', {"/opt/s/ffmpeg"}, "/opt/s/ffmpeg"},
      {"/opt/s/", "/a::/usr/bin:/bin", ':', {"/usr/bin/ffmpeg", "/bin/ffmpeg"}, "/usr/bin/ffmpeg"},
      {"/opt/s/", "/a::", ':', {"ffmpeg", "/ffmpeg"}, ""},  // an empty entry is not the current folder
      {"/opt/s/", "", ':', {}, ""},
      {"C:\\s\\", "C:\\w;\"C:\\f f\\bin\";D:\\", ';', {"C:\\f f\\bin\\ffmpeg"}, "C:\\f f\\bin\\ffmpeg"},
      {"C:\\s\\", "C:\\w;D:\\", ';', {"D:\\ffmpeg"}, "D:\\ffmpeg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.searchPath);
    auto isProgram = [&c](const std::string& path) { return c.programs.count(path) > 0; };
    EXPECT_EQ(c.expected, FindFfmpeg(c.ownDirectory, c.searchPath, c.separator, "ffmpeg", isProgram));
  }
}

// The values of every `option` in `args`, in order.
std::vector<std::string> AllValues(const std::vector<std::string>& args, const std::string& option) {
  std::vector<std::string> values;
  for (std::size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == option) values.push_back(args[i + 1]);
  return values;
}

TEST(PieceArgumentsTest, PiecesAreTheUsualH264AndTheJoinTheUsualRest) {
  for (const char* output : {"/o/talk.mp4", "/o/talk.M4V"}) {
    SCOPED_TRACE(output);
    ASSERT_TRUE(IsJoinedFromPieces(output));
    const std::vector<std::string> usual = FfmpegArguments("/i/in.wmv", output, 3600.05, 25, "/proc/7/fd/4");
    const std::vector<std::string> encode = PieceEncodeArguments(
        "/i/in.wmv", "select='not(between(pts,10,20))'", "0.1,10.1", 3590.05, 25, "/t/p", "piece-%03d.mp4");
    // The same frames and the same H.264 as the usual run, condensed between laying out and sizing.
    EXPECT_EQ("fps=25,select='not(between(pts,10,20))',scale=trunc(iw/2)*2:trunc(ih/2)*2",
              OptionValue(encode, "-vf"));
    for (const char* option :
         {"-c:v", "-preset", "-x264-params", "-crf", "-pix_fmt", "-ss", "-seek_timestamp", "-i"})
      EXPECT_EQ(OptionValue(usual, option), OptionValue(encode, option)) << option;
    // A key frame where each segment starts; the segments hold the video alone.
    EXPECT_EQ("0.1,10.1", OptionValue(encode, "-force_key_frames"));
    EXPECT_EQ("0.1,10.1", OptionValue(encode, "-segment_times"));
    EXPECT_EQ("segment", OptionValue(encode, "-f"));
    EXPECT_EQ("mp4", OptionValue(encode, "-segment_format"));
    EXPECT_EQ("1", OptionValue(encode, "-reset_timestamps"));
    EXPECT_EQ("0:v:0", OptionValue(encode, "-map"));
    EXPECT_EQ("-1", OptionValue(encode, "-map_chapters"));
    EXPECT_EQ("3590.050000", OptionValue(encode, "-t"));
    EXPECT_EQ("file:/t/p/piece-%03d.mp4", encode.back());
    // A % in the folder's name is no part of the pattern.
    EXPECT_EQ("file:/t/100%%/piece-%03d.mp4",
              PieceEncodeArguments("/i/in.wmv", "", "1", -1, 25, "/t/100%", "piece-%03d.mp4").back());
    EXPECT_LT(std::find(encode.begin(), encode.end(), "-nostdin"),
              std::find(encode.begin(), encode.end(), "-i"));

    const std::vector<std::string> join =
        JoinArguments("/t/p/pieces.ffconcat", "/i/in.wmv", output, 3600.05, "/proc/7/fd/4");
    // The list read by the concat demuxer held to names beside it, from a file only; then the input.
    EXPECT_EQ((std::vector<std::string>{"file:/t/p/pieces.ffconcat", "file:/i/in.wmv"}),
              AllValues(join, "-i"));
    EXPECT_EQ((std::vector<std::string>{"concat", OptionValue(usual, "-f")}), AllValues(join, "-f"));
    EXPECT_EQ("1", OptionValue(join, "-safe"));
    EXPECT_EQ("file", OptionValue(join, "-protocol_whitelist"));
    EXPECT_EQ((std::vector<std::string>{"0:v:0", "1:a:0?"}), AllValues(join, "-map"));
    EXPECT_EQ("copy", OptionValue(join, "-c:v"));
    // Audio, chapters, metadata, times and cut as the usual run has them, from the input.
    for (const char* option : {"-c:a", "-b:a", "-movflags", "-t", "-ss", "-seek_timestamp"})
      EXPECT_EQ(OptionValue(usual, option), OptionValue(join, option)) << option;
    EXPECT_EQ("1", OptionValue(join, "-map_chapters"));
    EXPECT_EQ("1", OptionValue(join, "-map_metadata"));
    EXPECT_EQ(usual.back(), join.back());
    EXPECT_EQ("file:/o/x.mp4", JoinArguments("/t/l", "/i/in.wmv", "/o/x.mp4", -1).back());
    EXPECT_EQ("", OptionValue(JoinArguments("/t/l", "/i/in.wmv", "/o/x.mp4", -1), "-t"));
  }
  // Other types are made in one run as before.
  for (const char* output :
       {"/o/talk.flv", "/o/talk.avi", "/o/talk.wmv", "/o/talk.gif", "/o/talk.mkv", "/o/mp4"}) {
    EXPECT_FALSE(IsJoinedFromPieces(output)) << output;
    EXPECT_TRUE(JoinArguments("/t/l", "/i/in.wmv", output, 10).empty()) << output;
  }
}

}  // namespace
