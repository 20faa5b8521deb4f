/*
 * Checks the argument list for Ghostscript and the rewriting of picture sources in the pages of an
 * XPS package, both without running Ghostscript.
 */
#include "formats/ghostscript_xps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Ghostscript reads a percent sign in the output name as the start of a page number format, so
// each one is doubled: "%d%%" becomes "%%d%%%%". The input name is no format and keeps its single
// percent sign.
TEST(GhostscriptXps, RunsSafeWithTheOutputNameEscaped) {
  const std::vector<std::string> expected = {
      "/usr/bin/gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=xpswrite", "-r200",
      "-sOutputFile=/tmp/50%%off/-x.xps", "-f", "/tmp/50%off/-in.pdf"};
  EXPECT_EQ(expected, office::XpsWriteArguments("/usr/bin/gs", "/tmp/50%off/-in.pdf", "/tmp/50%off/-x.xps"));
  EXPECT_EQ("%%d%%%%", office::GhostscriptOutputName("%d%%"));
}

}  // namespace

// The markup names a picture and a colour profile, and only the picture's path is kept. Markup
// without its closing brace stays as it is.
TEST(GhostscriptXps, PicturesLoseTheirColourConversionAndNothingElseChanges) {
  struct Case {
    const char* page;
    const char* plain;
  } cases[] = {
      {"<ImageBrush ImageSource = \"{ColorConvertedBitmap /D/1/R/Images/0.tif /D/1/R/Profiles/Profile_0.icc}\" "
       "Viewbox=\"0, 0, 5, 5\">",
       "<ImageBrush ImageSource = \"/D/1/R/Images/0.tif\" Viewbox=\"0, 0, 5, 5\">"},
      {"a{ColorConvertedBitmap x.tif p.icc}b{ColorConvertedBitmap y.tif p.icc}c", "ax.tifby.tifc"},
      {"<ImageBrush ImageSource=\"/D/1/R/Images/1.png\"/>", "<ImageBrush ImageSource=\"/D/1/R/Images/1.png\"/>"},
      {"{ColorConvertedBitmap cut.tif", "{ColorConvertedBitmap cut.tif"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.plain, office::PlainImageSources(c.page));

  std::vector<office::PackageEntry> entries = {{"Documents/1/Pages/1.fpage", cases[0].page},
                                               {"Documents/1/Resources/Images/0.tif", "{ColorConvertedBitmap a b}"}};
  // The return value tells whether anything changed. Only the page is rewritten, while the picture
  // keeps its bytes even though they look like the markup. The second call finds nothing left to
  // do and returns false.
  EXPECT_TRUE(office::UsePlainImageSources(&entries));
  EXPECT_EQ(cases[0].plain, entries[0].content);
  EXPECT_EQ("{ColorConvertedBitmap a b}", entries[1].content);
  EXPECT_FALSE(office::UsePlainImageSources(&entries));
}
