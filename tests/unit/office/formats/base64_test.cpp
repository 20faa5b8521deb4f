/*
 * Checks the Base64 encoder in its two forms, one unbroken string and lines that each end in CRLF.
 */
#include "formats/base64.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Base64, MatchesTheStandardForEveryPadding) {
  // The length is passed for the bytes that begin with NUL, since a plain literal would end there.
  // Empty input gives no line at all, not an empty one.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {std::string("\0\xff\xfe", 3), "AP/+"},
      {"\xfb\xff", "+/8="},
      {"Man is", "TWFuIGlz"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.second, office::Base64(c.first)) << c.first;
    EXPECT_EQ(c.second.empty() ? "" : c.second + "\r\n", office::Base64Lines(c.first)) << c.first;
  }
}

TEST(Base64, LinesBreakAfter76Characters) {
  // 57 bytes make exactly one full line, 58 spill into a second.
  const std::string full = office::Base64Lines(std::string(57, 'a'));
  // 57 / 3 * 4 = 76 characters plus CRLF make 78.
  EXPECT_EQ(78u, full.size());
  EXPECT_EQ("\r\n", full.substr(76));
  EXPECT_EQ(full + "YQ==\r\n", office::Base64Lines(std::string(58, 'a')));
  const std::string unbroken = office::Base64(std::string(300, 'z'));
  EXPECT_EQ(std::string::npos, unbroken.find('\n'));
  EXPECT_EQ(400u, unbroken.size());
}

}  // namespace
