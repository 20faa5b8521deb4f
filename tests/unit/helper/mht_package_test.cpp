/*
 * Checks how a web page and its pictures become one MHT text: Base64 in CRLF lines, a media type
 * chosen by extension, and the multipart frame around the parts. The first test holds Base64Lines
 * to fixed strings. The last one uses that function to build its expected parts, so it vouches for
 * the frame and not for the encoding.
 */
#include "convert/libreoffice/helper/core/mht_package.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(MhtPackage, Base64MatchesTheStandardAndBreaksLinesAt76) {
  // Lengths 1, 2 and 3 cover both paddings and none. The bytes 00 FF FE give AP/+, which exercises
  // the two symbols of the alphabet.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"f", "Zg==\r\n"},
      {"fo", "Zm8=\r\n"},
      {"foo", "Zm9v\r\n"},
      {std::string("\0\xff\xfe", 3), "AP/+\r\n"},
      {"Man is", "TWFuIGlz\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.second, office::Base64Lines(c.first)) << c.first;
  // 57 bytes make exactly one full line, 58 spill into a second.
  std::string full = office::Base64Lines(std::string(57, 'a'));
  // 57 / 3 * 4 = 76 characters, and CR LF makes 78.
  EXPECT_EQ(78u, full.size());
  EXPECT_EQ("\r\n", full.substr(76));
  std::string spilled = office::Base64Lines(std::string(58, 'a'));
  EXPECT_EQ(full + "YQ==\r\n", spilled);
}

TEST(MhtPackage, TypesFollowTheExtension) {
  // Letter case is ignored and only the last extension counts, so x.png.bak gets the fallback
  // type.
  const std::pair<const char*, const char*> cases[] = {{"index.htm", "text/html"},
                                                       {"IMG0.PNG", "image/png"},
                                                       {"a.jpeg", "image/jpeg"},
                                                       {"style.css", "text/css"},
                                                       {"noext", "application/octet-stream"},
                                                       {"x.png.bak", "application/octet-stream"}};
  for (const auto& c : cases) EXPECT_EQ(c.second, office::MimeTypeFor(c.first)) << c.first;
}

TEST(MhtPackage, ThePageComesFirstAndEveryPartIsNamedAndEncoded) {
  // The page holds double dashes, which also open a boundary line; Base64 has no dash, so the
  // encoded body cannot be taken for one.
  std::string mht =
      office::PackMht({{"index.htm", "<p>--hi--</p>"}, {"img0.png", std::string("\x89PNG", 4)}});
  const std::string boundary = "----=_NextPart_Slidarex";
  EXPECT_EQ(0u, mht.find("MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=\"" + boundary +
                         "\"; type=\"text/html\"\r\n\r\n"));
  std::size_t page = mht.find("\r\n--" + boundary +
                              "\r\nContent-Type: text/html; charset=\"utf-8\"\r\n"
                              "Content-Transfer-Encoding: base64\r\nContent-Location: index.htm\r\n\r\n" +
                              office::Base64Lines("<p>--hi--</p>"));
  std::size_t image = mht.find("\r\n--" + boundary +
                               "\r\nContent-Type: image/png\r\n"
                               "Content-Transfer-Encoding: base64\r\nContent-Location: img0.png\r\n\r\n" +
                               office::Base64Lines(std::string("\x89PNG", 4)));
  ASSERT_NE(std::string::npos, page);
  ASSERT_NE(std::string::npos, image);
  EXPECT_LT(page, image);
  // CR LF and two dashes before the boundary, two dashes and CR LF after it, make the 8. A match
  // at this position means that nothing follows the closing mark.
  EXPECT_EQ(mht.size() - boundary.size() - 8, mht.rfind("\r\n--" + boundary + "--\r\n"));
}

}  // namespace
