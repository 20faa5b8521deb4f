/*
 * Pins down the office protocol's text format and limits with literal data, without processes or
 * pipes. A message is a list of fields separated by tabs and ended by a line feed, and backslash
 * escapes keep such characters inside a field from being read as separators. The tests cover the
 * path of a message from EncodeMessage through LineBuffer to DecodeMessage, then the reading of
 * integers, time limits and progress from its fields.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "util/office_protocol.h"

namespace {

using Fields = std::vector<std::string>;

TEST(OfficeProtocol, FieldsSurviveEncodingWhateverTheyHold) {
  // The hard cases are separators inside a field, a backslash followed by a "t" that must not turn
  // into a tab, empty fields whose number must survive, and a backslash right before the line end.
  const Fields cases[] = {
      {"hello"},
      {"open", "/decks/a b.pptx", "60000"},
      {"open", "/tab\there/and\nnewline\r.pptx", "1"},
      {"error", "back\\slash \\t not a tab"},
      {"", "", ""},
      {"ok", "trailing\\"},
  };
  for (const Fields& fields : cases) {
    std::string line = office::EncodeMessage(fields);
    ASSERT_EQ('\n', line.back());
    // DecodeMessage takes the line without its line feed, as LineBuffer hands it out.
    std::string body = line.substr(0, line.size() - 1);
    EXPECT_EQ(std::string::npos, body.find('\n')) << body;
    Fields decoded;
    ASSERT_TRUE(office::DecodeMessage(body, &decoded)) << body;
    EXPECT_EQ(fields, decoded) << body;
  }
}

TEST(OfficeProtocol, EncodingIsPlainTabSeparatedText) {
  // The tab inside the path becomes a backslash and a "t"; the real tabs only separate fields.
  EXPECT_EQ("save\t3\t/o\\tut.pdf\t32\n", office::EncodeMessage({"save", "3", "/o\tut.pdf", "32"}));
}

TEST(OfficeProtocol, MalformedLinesAreRefused) {
  // In order: an escape cut off at the end, an escape that does not exist, and two line-end
  // characters that should have arrived escaped.
  for (const char* line : {"cut\\", "unknown\\x", "raw\rreturn", "raw\nnewline"}) {
    Fields fields;
    EXPECT_FALSE(office::DecodeMessage(line, &fields)) << line;
  }
}

TEST(OfficeProtocol, LineBufferHandsOutWholeLinesAcrossChunks) {
  office::LineBuffer buffer;
  std::string line;
  buffer.Append("ok\t1", 4);
  EXPECT_FALSE(buffer.NextLine(&line));
  // These 15 bytes finish the first line, bring a whole second one and leave the four bytes of
  // "part" pending.
  buffer.Append("\t3\nerror\tx\npart", 15);
  ASSERT_TRUE(buffer.NextLine(&line));
  EXPECT_EQ("ok\t1\t3", line);
  ASSERT_TRUE(buffer.NextLine(&line));
  EXPECT_EQ("error\tx", line);
  EXPECT_FALSE(buffer.NextLine(&line));
  EXPECT_EQ(4u, buffer.PendingSize());
}

TEST(OfficeProtocol, IntegersAreWholeDecimalNumbers) {
  struct Case {
    const char* text;
    bool ok;
    std::int64_t value;
  };
  // One past either end of the 64-bit range must be refused rather than wrapped, as the case just
  // above the maximum shows.
  const Case cases[] = {
      {"0", true, 0},
      {"37", true, 37},
      {"-2", true, -2},
      {"9223372036854775807", true, INT64_MAX},
      {"-9223372036854775808", true, INT64_MIN},
      {"9223372036854775808", false, 0},
      {"", false, 0},
      {"-", false, 0},
      {"12a", false, 0},
      {" 1", false, 0},
      {"+1", false, 0},
  };
  for (const Case& c : cases) {
    std::int64_t value = 12345;
    EXPECT_EQ(c.ok, office::ParseInteger(c.text, &value)) << c.text;
    if (c.ok) {
      EXPECT_EQ(c.value, value) << c.text;
    }
  }
}

TEST(OfficeProtocol, TheTimeLimitSettingIsAWholeNumberOfSeconds) {
  // Accepted values run from 1 to 86399 seconds and come back in milliseconds; 86400, a full day,
  // is already too much.
  const struct {
    const char* text;
    bool ok;
    std::int64_t baseMs;
  } cases[] = {{"90", true, 90000}, {"1", true, 1000},   {"86399", true, 86399000},
               {"0", false, 0},     {"-5", false, 0},    {"+5", false, 0},
               {"1.5", false, 0},   {"10s", false, 0},   {" 10", false, 0},
               {"", false, 0},      {"86400", false, 0}, {"99999999999999999999", false, 0}};
  for (const auto& c : cases) {
    std::int64_t baseMs = -1;
    EXPECT_EQ(c.ok, office::ParseTimeLimitSetting(c.text, &baseMs)) << c.text;
    if (c.ok) EXPECT_EQ(c.baseMs, baseMs) << c.text;
  }
}

TEST(OfficeProtocol, CallLimitsGrowWithTheDeck) {
  office::CallLimits limits;
  limits.baseMs = 1000;
  limits.perMegabyteMs = 100;
  limits.perSlideMs = 10;
  struct Case {
    std::int64_t bytes, slides, open, save;
  };
  // Opening costs the base plus 100 for each started megabyte, and saving adds 10 per slide: 5
  // megabytes and 200 slides give 1000 + 500 = 1500 to open and 1500 + 2000 = 3500 to save.
  const Case cases[] = {
      {0, 0, 1000, 1000},         {1, 0, 1100, 1100},  // a started megabyte counts whole
      {1 << 20, 3, 1100, 1130},   {(1 << 20) + 1, 3, 1200, 1230},
      {5 << 20, 200, 1500, 3500}, {-1, -5, 1000, 1000},  // unknown size and count add nothing
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.open, office::OpenLimitMs(limits, c.bytes)) << c.bytes;
    EXPECT_EQ(c.save, office::SaveLimitMs(limits, c.bytes, c.slides)) << c.bytes << " " << c.slides;
  }
  // Closing depends on neither size nor slide count.
  EXPECT_EQ(1000, office::CloseLimitMs(limits));
}

}  // namespace

TEST(OfficeProtocol, AProgressMessageIsReadBackAndNothingElseIsOne) {
  office::Progress progress;
  ASSERT_TRUE(office::ParseProgress(office::ProgressFields({office::kProgressEncoding, 12500, 26000}), &progress));
  EXPECT_EQ(office::kProgressEncoding, progress.step);
  EXPECT_EQ(12500, progress.done);
  EXPECT_EQ(26000, progress.total);
  // Refused for a wrong first word, a missing number, an empty step, a word or a negative value as
  // the number done, and a field too many.
  const std::vector<std::vector<std::string>> others = {
      {"ok", "pictures", "1", "2"},       {"progress", "pictures", "1"},   {"progress", "", "1", "2"},
      {"progress", "pictures", "x", "2"}, {"progress", "pictures", "-1", "2"},
      {"progress", "pictures", "1", "2", "3"}};
  for (const auto& fields : others) {
    // A refused message must leave the caller's step as it was.
    office::Progress untouched{"kept", 7, 8};
    EXPECT_FALSE(office::ParseProgress(fields, &untouched)) << fields[0] << " " << fields.size();
    EXPECT_EQ("kept", untouched.step);
  }
}
