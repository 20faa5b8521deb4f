/*
 * Checks how a web page and its pictures are packed into one MHT file, a MIME message with a part
 * for each file. The type of a part comes from its extension, and the contents are written as
 * Base64 lines.
 */
#include "formats/mht_package.h"

#include <gtest/gtest.h>

#include "formats/base64.h"

#include <string>
#include <vector>

namespace {

TEST(MhtPackage, TypesFollowTheExtension) {
  // Only the last extension counts, in any case, so "x.png.bak" is not a picture. Whatever is
  // unknown is sent as plain bytes.
  const std::pair<const char*, const char*> cases[] = {{"index.htm", "text/html"},
                                                       {"IMG0.PNG", "image/png"},
                                                       {"a.jpeg", "image/jpeg"},
                                                       {"style.css", "text/css"},
                                                       {"noext", "application/octet-stream"},
                                                       {"x.png.bak", "application/octet-stream"}};
  for (const auto& c : cases) EXPECT_EQ(c.second, office::MimeTypeFor(c.first)) << c.first;
}

TEST(MhtPackage, ThePageComesFirstAndEveryPartIsNamedAndEncoded) {
  // The page contains "--", which also begins a boundary line. Base64 has no hyphen, so no content
  // can be mistaken for a boundary.
  std::string mht =
      office::PackMht({{"index.htm", "<p>--hi--</p>"}, {"img0.png", std::string("\x89PNG", 4)}});
  const std::string boundary = "----=_NextPart_Slidarex";
  EXPECT_EQ(0u, mht.find("MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=\"" + boundary +
                         "\"; type=\"text/html\"\r\n\r\n"));
  // The search text covers the boundary, all headers and the content at once, so a changed header
  // or another order makes it fail.
  std::size_t page = mht.find("\r\n--" + boundary +
                              "\r\nContent-Type: text/html; charset=\"utf-8\"\r\n"
                              "Content-Transfer-Encoding: base64\r\nContent-ID: <index.htm>\r\n"
                              "Content-Location: index.htm\r\n\r\n" +
                              office::Base64Lines("<p>--hi--</p>"));
  std::size_t image = mht.find("\r\n--" + boundary +
                               "\r\nContent-Type: image/png\r\n"
                               "Content-Transfer-Encoding: base64\r\nContent-ID: <img0.png>\r\n"
                               "Content-Location: img0.png\r\n\r\n" +
                               office::Base64Lines(std::string("\x89PNG", 4)));
  ASSERT_NE(std::string::npos, page);
  ASSERT_NE(std::string::npos, image);
  EXPECT_LT(page, image);
  // The closing boundary adds CRLF and "--" before and "--" and CRLF after, 4 + 4 = 8 characters,
  // and has to be the very end.
  EXPECT_EQ(mht.size() - boundary.size() - 8, mht.rfind("\r\n--" + boundary + "--\r\n"));
}

}  // namespace
