/*
 * Feeds tables of texts to the parsers for the height, the frame rate and the slide duration of a
 * video, then checks how the three are read together from named variables. The parsers are strict:
 * the whole text must be a number in plain digits, without sign, blanks or unit. The last test
 * supplies the variables from a map, so the real environment plays no part.
 */
#include "util/video_settings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// Leading zeros are accepted, so "0720" gives 720, while 480 and 1440 are well-formed and refused
// for their value.
TEST(ParseVideoHeightTest, TakesTheThreeHeightsOnly) {
  struct {
    const char* text;
    int lines;  // 0: refused
  } cases[] = {
      {"720", 720}, {"1080", 1080}, {"2160", 2160}, {"0720", 720}, {"480", 0},  {"1440", 0},  {"4320", 0},
      {"", 0},      {" 720", 0},    {"720p", 0},    {"+720", 0},   {"-720", 0}, {"720.0", 0}, {"1e3", 0},
  };
  for (const auto& c : cases) {
    // No parser yields -7, so finding it afterwards proves that a refusal left the output alone.
    int lines = -7;
    EXPECT_EQ(c.lines != 0, ParseVideoHeight(c.text, &lines)) << '"' << c.text << '"';
    EXPECT_EQ(c.lines != 0 ? c.lines : -7, lines) << '"' << c.text << '"';
  }
}

TEST(ParseVideoFpsTest, TakesTheFiveRatesOnly) {
  struct {
    const char* text;
    int framesPerSecond;  // 0: refused
  } cases[] = {
      {"24", 24}, {"25", 25}, {"30", 30}, {"50", 50}, {"60", 60}, {"29.97", 0}, {"23.976", 0}, {"0", 0},
      {"29", 0},  {"120", 0}, {"", 0},    {"30 ", 0}, {"x30", 0}, {"30fps", 0}, {"-30", 0},
  };
  for (const auto& c : cases) {
    int framesPerSecond = -7;
    EXPECT_EQ(c.framesPerSecond != 0, ParseVideoFps(c.text, &framesPerSecond)) << '"' << c.text << '"';
    EXPECT_EQ(c.framesPerSecond != 0 ? c.framesPerSecond : -7, framesPerSecond) << '"' << c.text << '"';
  }
}

// Both limits are included: 0.1 and 3600 pass, 0.09 and 3600.01 do not. A decimal point needs
// digits on both sides, which rules out ".5" and "5.".
TEST(ParseSlideSecondsTest, TakesAWholeOrDecimalNumberFromATenthToAnHour) {
  struct {
    const char* text;
    double seconds;  // 0: refused
  } cases[] = {
      {"5", 5},         {"0.1", 0.1},  {"2.5", 2.5},       {"3600", 3600}, {"3600.0", 3600}, {"007", 7},
      {"12.25", 12.25}, {"0.10", 0.1}, {"0.09", 0},        {"0", 0},       {"0.0", 0},       {"3600.01", 0},
      {"86400", 0},     {"", 0},       {".5", 0},          {"5.", 0},      {"2,5", 0},       {"-1", 0},
      {"+1", 0},        {"1e2", 0},    {"inf", 0},         {"nan", 0},     {" 5", 0},        {"5 ", 0},
      {"5s", 0},        {"1.2.3", 0},  {"99999999999", 0},
  };
  for (const auto& c : cases) {
    double seconds = -7;
    EXPECT_EQ(c.seconds != 0, ParseSlideSeconds(c.text, &seconds)) << '"' << c.text << '"';
    EXPECT_DOUBLE_EQ(c.seconds != 0 ? c.seconds : -7, seconds) << '"' << c.text << '"';
  }
}

TEST(ReadVideoSettingsTest, KeepsTheDefaultsOfWhatIsUnsetAndNamesAWrongValue) {
  struct {
    // A name absent from the map is unset and keeps its default; one mapped to "" is set, and is
    // refused as a wrong value.
    std::map<std::string, std::string> set;
    VideoSettings expected;
    const char* refusal;  // "" when the settings are taken
  } cases[] = {
      {{}, {720, 30, 5.0}, ""},
      {{{"SLIDAREX_VIDEO_HEIGHT", "1080"}}, {1080, 30, 5.0}, ""},
      {{{"SLIDAREX_VIDEO_FPS", "25"}, {"SLIDAREX_SLIDE_SECONDS", "1.5"}}, {720, 25, 1.5}, ""},
      {{{"SLIDAREX_VIDEO_HEIGHT", "2160"}, {"SLIDAREX_VIDEO_FPS", "60"}, {"SLIDAREX_SLIDE_SECONDS", "10"}},
       {2160, 60, 10},
       ""},
      {{{"SLIDAREX_VIDEO_HEIGHT", "1000"}, {"SLIDAREX_VIDEO_FPS", "25"}},
       {},
       "[Error] SLIDAREX_VIDEO_HEIGHT=\"1000\" is not 720, 1080 or 2160."},
      {{{"SLIDAREX_VIDEO_FPS", ""}}, {}, "[Error] SLIDAREX_VIDEO_FPS=\"\" is not 24, 25, 30, 50 or 60."},
      {{{"SLIDAREX_VIDEO_HEIGHT", "1080"}, {"SLIDAREX_SLIDE_SECONDS", "4000"}},
       {},
       "[Error] SLIDAREX_SLIDE_SECONDS=\"4000\" is not a number of seconds from 0.1 to 3600."},
  };
  for (const auto& c : cases) {
    // The pointer handed out belongs to the string in the case's map, which outlives the call.
    const VariableLookUp lookUp = [&c](const char* name) -> const char* {
      auto found = c.set.find(name);
      return found == c.set.end() ? nullptr : found->second.c_str();
    };
    // These differ from the defaults 720, 30 and 5, so the first case shows that defaults are
    // really written, and a refusal that wrote even one field would be noticed. With height 1080
    // and 4000 seconds, the good height must not be stored either.
    VideoSettings settings{1, 2, 3};
    std::string refusal;
    const bool taken = ReadVideoSettings(lookUp, &settings, &refusal);
    EXPECT_EQ(std::string(c.refusal).empty(), taken) << c.refusal;
    EXPECT_EQ(c.refusal, refusal);
    const VideoSettings expected = taken ? c.expected : VideoSettings{1, 2, 3};  // untouched when refused
    EXPECT_EQ(expected.lines, settings.lines) << c.refusal;
    EXPECT_EQ(expected.framesPerSecond, settings.framesPerSecond) << c.refusal;
    EXPECT_DOUBLE_EQ(expected.defaultSlideSeconds, settings.defaultSlideSeconds) << c.refusal;
  }
}

}  // namespace
