/*
 * Pins down the RTF text produced from slide outlines. One test gives single strings to the
 * escaper, the other compares a complete document byte for byte, so a change to the header, a font
 * size or a line ending shows up there.
 */
#include "formats/rtf_outline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(RtfOutline, TextIsEscapedForRtf) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain text", "plain text"},
      {"a\\b{c}d", "a\\\\b\\{c\\}d"},
      {"one\ntwo", "one\\par two"},
      {"tab\there", "tab\\tab here"},
      {"caf\xC3\xA9", "caf\\u233?"},                // U+00E9
      {"\xE2\x82\xAC", "\\u8364?"},                 // U+20AC
      {"\xEF\xBC\x81", "\\u-255?"},                 // U+FF01, above 0x7FFF
      {"\xF0\x9F\x98\x80", "\\u-10179?\\u-8704?"},  // U+1F600 as a surrogate pair
      {"bad\xC3", "bad\\u-3?"},                     // a cut sequence reads as U+FFFD
      {std::string("nul\0bell\a", 9), "nulbell"},   // other control characters are dropped
  };
  for (const auto& c : cases) EXPECT_EQ(c.second, office::RtfEscape(c.first)) << c.first;
}

TEST(RtfOutline, EachSlideStartsWithItsHeading) {
  // Each slide closes with an empty 12-point paragraph, so the slide without text adds just that
  // one line.
  std::string rtf = office::RtfOutline({{"Title", "Body {1}"}, {}, {"Second"}});
  EXPECT_EQ(
      "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fswiss Arial;}}\r\n"
      "\\pard\\plain\\f0\\fs32\\b Title\\b0\\par\r\n"
      "\\pard\\plain\\f0\\fs24 Body \\{1\\}\\par\r\n"
      "\\pard\\plain\\f0\\fs24\\par\r\n"
      "\\pard\\plain\\f0\\fs24\\par\r\n"
      "\\pard\\plain\\f0\\fs32\\b Second\\b0\\par\r\n"
      "\\pard\\plain\\f0\\fs24\\par\r\n"
      "}\r\n",
      rtf);
}

}  // namespace
