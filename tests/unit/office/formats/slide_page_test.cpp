/*
 * Checks the HTML page that shows slides as pictures with their text below. The tests go from the
 * parts to the whole: first the picture size worked out from a page size, then the escaping and
 * data URIs, then a finished page built from such values. The page is searched for exact
 * fragments, so its markup and line breaks are part of what is fixed here.
 */
#include "formats/slide_page.h"

#include <gtest/gtest.h>

#include "formats/markup_text.h"

#include <string>
#include <vector>

namespace {

TEST(SlidePage, PicturesAre1280WideInThePagesProportions) {
  struct Case {
    double width, height;
    int pictureHeight;
  };
  const Case cases[] = {
      {28000, 15750, 720},   // 16:9
      {25400, 19050, 960},   // 4:3
      {33867, 19050, 720},   // 16:9 in PowerPoint's widescreen size
      {21000, 29700, 1810},  // A4 upright
      {0, 15750, 720},       // no usable size
      {28000, -1, 720},
      {100, 100000, 10240},  // a ribbon: bounded
  };
  // The height is 1280 * height / width, rounded: 29700 * 1280 / 21000 = 1810.3 gives 1810. A zero
  // or negative side falls back to 720, and the ribbon's 1280000 is cut to 10240, eight times the
  // width.
  for (const Case& c : cases) {
    const office::PictureSize size = office::SlidePictureSizeFor(c.width, c.height);
    EXPECT_EQ(1280, size.width) << c.width << "x" << c.height;
    EXPECT_EQ(c.pictureHeight, size.height) << c.width << "x" << c.height;
  }
}

TEST(SlidePage, TextIsEscapedForElementsAndAttributes) {
  EXPECT_EQ("a &amp; b &lt;c&gt; &quot;d&quot; &#39;e&#39;&#10;f \xC3\xA9",
            office::EscapeMarkup("a & b <c> \"d\" 'e'\r\nf \xC3\xA9"));
  // The explicit length 3 keeps the leading null byte, which would otherwise end the literal at
  // once.
  EXPECT_EQ("data:image/png;base64,AP/+", office::DataUri("image/png", std::string("\0\xff\xfe", 3)));
}

TEST(SlidePage, EachSlideIsAPictureInOrderWithItsText) {
  const std::vector<office::PageSlide> slides = {
      {"data:image/png;base64,AAAA", {"Title & more", "First line\nSecond line\n\n"}},
      {"cid:slide2.png", {}},
  };
  // Blank lines of the text stay in the alt attribute as &#10; but make no paragraph.
  const std::string page = office::SlidePageHtml("Q3 <plan>", slides, {1280, 720});
  EXPECT_EQ(0u, page.find("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"));
  EXPECT_NE(std::string::npos, page.find("<title>Q3 &lt;plan&gt;</title>"));
  const std::size_t first = page.find(
      "<section class=\"slide\" id=\"slide-1\">\n"
      "<img src=\"data:image/png;base64,AAAA\" width=\"1280\" height=\"720\" "
      "alt=\"Title &amp; more&#10;First line&#10;Second line&#10;&#10;\">\n"
      "<div class=\"text\">\n<p>Title &amp; more</p>\n<p>First line</p>\n<p>Second line</p>\n</div>\n</section>\n");
  // A slide without text still tells a reader which slide the picture is.
  const std::size_t second = page.find(
      "<section class=\"slide\" id=\"slide-2\">\n"
      "<img src=\"cid:slide2.png\" width=\"1280\" height=\"720\" alt=\"Slide 2\">\n"
      "<div class=\"text\">\n</div>\n</section>\n");
  ASSERT_NE(std::string::npos, first);
  ASSERT_NE(std::string::npos, second);
  EXPECT_LT(first, second);
  // The closing tags with their line feeds are 16 characters long, so this means that nothing
  // follows them.
  EXPECT_EQ(page.size() - 16, page.rfind("</body>\n</html>\n"));
  // Nothing but the pictures given: no other file is named by the page.
  EXPECT_EQ(2u, [&page] {
    std::size_t n = 0;
    for (std::size_t at = page.find("src="); at != std::string::npos; at = page.find("src=", at + 1)) ++n;
    return n;
  }());
  EXPECT_EQ(std::string::npos, page.find("href="));
}

}  // namespace
