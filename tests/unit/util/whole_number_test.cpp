// The one digit reader and, in one table, the syntax of each parser built on it: every caller keeps
// its own (a sign or none, blanks or none, a length, what may follow), and the table holds it there.
#include "util/whole_number.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "app/batch_workers.h"
#include "transcode/ffmpeg_progress.h"
#include "util/office_protocol.h"
#include "util/path_text.h"
#include "util/video_settings.h"

namespace {

// Digits are consumed to their end even after the bound is passed, and the value then stays at the
// bound: "100" with bound 99 gives end 3, fits false and value 99. Without any digit the end
// equals the start and fits is true, so a caller must compare the positions to notice that no
// number was there.
TEST(WholeNumberTest, ReadsTheDigitsUpToTheBoundAndSaysWhereTheyEnd) {
  struct Case {
    const char* text;
    std::size_t from;
    std::uint64_t bound;
    // An index into the whole text, not a count of digits: "x42" read from 1 ends at 3.
    std::size_t end;
    bool fits;
    std::uint64_t value;
  };
  const Case cases[] = {
      {"123abc", 0, kNoDigitBound, 3, true, 123},
      {"x42", 1, kNoDigitBound, 3, true, 42},
      {"abc", 0, kNoDigitBound, 0, true, 0},
      {"", 0, kNoDigitBound, 0, true, 0},
      {"-5", 0, kNoDigitBound, 0, true, 0},
      {" 5", 0, kNoDigitBound, 0, true, 0},
      {"0099", 0, 99, 4, true, 99},
      {"100", 0, 99, 3, false, 99},
      {"18446744073709551615", 0, kNoDigitBound, 20, true, 18446744073709551615u},
      {"18446744073709551616.", 0, kNoDigitBound, 20, false, kNoDigitBound},
      {"999999999999999999999999x", 0, 10, 24, false, 10},
      {"7", 0, 0, 1, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const DigitRun run = ReadDigits(std::string(c.text), c.from, c.bound);
    EXPECT_EQ(c.end, run.end);
    EXPECT_EQ(c.fits, run.fits);
    EXPECT_EQ(c.value, run.value);
  }
  // The C-string form stops at the size given, as at a NUL.
  EXPECT_EQ(2u, ReadDigits("12\0"
                           "34",
                           5)
                    .end);
}

// Each parser that reads whole numbers, with its edge cases: -1 stands for "refused".
TEST(WholeNumberTest, EachParserKeepsItsOwnSyntax) {
  // These wrappers bring parsers with different signatures to one form, text in and a 64-bit
  // number out. They capture nothing, so the unary plus in the table can turn each into a plain
  // function pointer.
  const auto protocolInteger = [](const std::string& text) -> std::int64_t {
    std::int64_t value = 0;
    return office::ParseInteger(text, &value) ? value : -1;
  };
  const auto timeLimit = [](const std::string& text) -> std::int64_t {
    std::int64_t ms = 0;
    return office::ParseTimeLimitSetting(text, &ms) ? ms : -1;
  };
  const auto height = [](const std::string& text) -> std::int64_t {
    int lines = 0;
    return ParseVideoHeight(text, &lines) ? lines : -1;
  };
  const auto fps = [](const std::string& text) -> std::int64_t {
    int frames = 0;
    return ParseVideoFps(text, &frames) ? frames : -1;
  };
  const auto jobs = [](const std::string& text) -> std::int64_t {
    int workers = 0;
    return ParseJobsSetting(text, &workers) ? workers : -1;
  };
  // Needs no mapping, since CgroupRoom itself returns -1 for a text it cannot use. With "0" as the
  // second argument the result is the first number unchanged.
  const auto cgroupNumber = [](const std::string& text) -> std::int64_t { return CgroupRoom(text, "0"); };
  const auto scratchName = [](const std::string& text) -> std::int64_t {
    unsigned long pid = 0;
    // The mask keeps the result non-negative, so no process id can be mistaken for the -1 of a
    // refusal; the small numbers in the table pass through it unchanged.
    return IsScratchName(text, &pid) ? std::int64_t(pid & 0xFFFF) : -1;
  };
  const auto progressMs = [](const std::string& text) -> std::int64_t {
    double done = 0, total = 0;
    // The parser returns seconds, so the figure is scaled back to milliseconds. Adding 0.5 rounds
    // to the nearest whole number, because a product such as 0.012 * 1000 may fall just below 12
    // and the cast would cut it to 11.
    return ParseTranscoderProgressLine("video.dll progress " + text + " 0", &done, &total)
               ? std::int64_t(done * 1000 + 0.5)
               : -1;
  };
  struct Case {
    const char* parser;
    std::int64_t (*parse)(const std::string&);
    const char* text;
    std::int64_t result;
  };
  // Rows with the same text show where the parsers differ: " 1" is refused by ParseInteger, while
  // CgroupRoom skips blanks and tabs but not a newline. Length limits count leading zeros, so
  // "000720" is a height and "0000720" is not, and "01" is a job count and "001" is not. The time
  // limit is read in seconds and returned in milliseconds, up to 86399.
  const Case cases[] = {
      {"ParseInteger", +protocolInteger, "0", 0},
      {"ParseInteger", +protocolInteger, "007", 7},
      {"ParseInteger", +protocolInteger, "-0", 0},
      {"ParseInteger", +protocolInteger, "-", -1},
      {"ParseInteger", +protocolInteger, "", -1},
      {"ParseInteger", +protocolInteger, "+1", -1},
      {"ParseInteger", +protocolInteger, " 1", -1},
      {"ParseInteger", +protocolInteger, "1 ", -1},
      {"ParseInteger", +protocolInteger, "--1", -1},
      {"ParseInteger", +protocolInteger, "9223372036854775807", INT64_MAX},
      {"ParseInteger", +protocolInteger, "9223372036854775808", -1},
      {"ParseTimeLimitSetting", +timeLimit, "1", 1000},
      {"ParseTimeLimitSetting", +timeLimit, "086399", 86399000},
      {"ParseTimeLimitSetting", +timeLimit, "86400", -1},
      {"ParseTimeLimitSetting", +timeLimit, "0", -1},
      {"ParseTimeLimitSetting", +timeLimit, "-5", -1},
      {"ParseTimeLimitSetting", +timeLimit, "+5", -1},
      {"ParseVideoHeight", +height, "720", 720},
      {"ParseVideoHeight", +height, "000720", 720},
      {"ParseVideoHeight", +height, "0000720", -1},  // more than six digits
      {"ParseVideoHeight", +height, "+720", -1},
      {"ParseVideoHeight", +height, "720 ", -1},
      {"ParseVideoHeight", +height, "721", -1},
      {"ParseVideoHeight", +height, "", -1},
      {"ParseVideoFps", +fps, "025", 25},
      {"ParseVideoFps", +fps, "2 5", -1},
      {"ParseJobsSetting", +jobs, "1", 1},
      {"ParseJobsSetting", +jobs, "01", 1},
      {"ParseJobsSetting", +jobs, "64", 64},
      {"ParseJobsSetting", +jobs, "001", -1},  // more than two digits
      {"ParseJobsSetting", +jobs, "65", -1},
      {"ParseJobsSetting", +jobs, "0", -1},
      {"ParseJobsSetting", +jobs, "+1", -1},
      {"ParseJobsSetting", +jobs, "", -1},
      {"CgroupRoom", +cgroupNumber, "12\n", 12},
      {"CgroupRoom", +cgroupNumber, " \t12 kB", 12},  // blanks before, anything after
      {"CgroupRoom", +cgroupNumber, "max\n", -1},
      {"CgroupRoom", +cgroupNumber, "-5", -1},
      {"CgroupRoom", +cgroupNumber, "\n12", -1},
      {"CgroupRoom", +cgroupNumber, "9223372036854775799", 9223372036854775799},
      {"CgroupRoom", +cgroupNumber, "9223372036854775800", -1},
      {"IsScratchName", +scratchName, ".a.slidarex-part-12.mp4", 12},
      {"IsScratchName", +scratchName, ".a.slidarex-part-12", 12},
      {"IsScratchName", +scratchName, ".a.slidarex-part-.mp4", -1},
      {"IsScratchName", +scratchName, ".a.slidarex-part-12x", -1},
      {"IsScratchName", +scratchName, ".a.slidarex-part-+12", -1},
      {"ParseTranscoderProgressLine", +progressMs, "1500", 1500},
      {"ParseTranscoderProgressLine", +progressMs, "0012", 12},
      {"ParseTranscoderProgressLine", +progressMs, "+12", -1},
      {"ParseTranscoderProgressLine", +progressMs, "-12", -1},
      {"ParseTranscoderProgressLine", +progressMs, "", -1},
  };
  // The message names the parser as well as the text, since the same text occurs under several of
  // them.
  for (const Case& c : cases) EXPECT_EQ(c.result, c.parse(c.text)) << c.parser << "(\"" << c.text << "\")";
  // What does not fit in the table's -1 convention.
  EXPECT_EQ(-12, [] {
    // Returns 0 on refusal, so that a failure cannot look like the expected -12.
    std::int64_t value = 0;
    return office::ParseInteger("-12", &value) ? value : 0;
  }());
  // The negative side reaches one further than the positive: 9223372036854775808 is refused
  // without a sign and accepted with a minus. The next number down is refused again.
  std::int64_t lowest = 0;
  EXPECT_TRUE(office::ParseInteger("-9223372036854775808", &lowest));
  EXPECT_EQ(INT64_MIN, lowest);
  EXPECT_FALSE(office::ParseInteger("-9223372036854775809", &lowest));
  // A scratch name whose number is too long is still one (its number means nothing).
  EXPECT_TRUE(IsScratchName(".a.slidarex-part-123456789012345678901234567890.mp4", nullptr));
  // A progress figure too large for the clock is held at the largest one.
  double done = 0, total = 0;
  // The figure is beyond even an unsigned 64-bit number. It is held at INT64_MAX milliseconds and
  // then converted, hence the division by 1000 below.
  EXPECT_TRUE(ParseTranscoderProgressLine("video.dll progress 99999999999999999999999 1", &done, &total));
  EXPECT_DOUBLE_EQ(double(INT64_MAX) / 1000.0, done);
}

}  // namespace
