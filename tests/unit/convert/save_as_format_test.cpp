#include "convert/save_as_format.h"

#include <gtest/gtest.h>

namespace {

struct FormatCase {
  const char* path;
  SaveAsFormat code;
};

TEST(GetSaveAsFormatTest, MapsTheWholeExtensionWithoutRegardToCase) {
  const FormatCase cases[] = {
      // Every key of the table.
      {"D:\\out\\deck.pptx", 24},
      {"deck.ppt", 1},
      {"deck.pdf", 32},
      {"deck.xps", 33},
      {"deck.ppsx", 28},
      {"deck.pps", 7},
      {"deck.mhtml", 20},
      {"deck.mht", 20},
      {"deck.html", 13},
      {"deck.htm", 13},
      {"deck.rtf", 6},
      {"deck.xml", 34},
      {"deck.odp", 35},
      {"deck.wmv", 37},
      // Letter case.
      {"D:\\out\\Talk.PDF", 32},
      {"deck.PPTX", 24},
      {"site.Htm", 13},
      {"page.mhtml", 20},
      {"movie.WMV", 37},
      // Formats the application cannot write.
      {"clip.mp4", -1},
      {"clip.avi", -1},
      {"clip.gif", -1},
      // Only the whole extension matches: no prefixes, no suffixes.
      {"slides.pptm", -1},
      {"slides.pp", -1},
      {"slides.ppsxx", -1},
      {"slides.xhtml", -1},
      {"slides.pdf ", -1},
      {"slides. pdf", -1},
      // The last extension of the file name counts, not one of a folder or a leading dot.
      {"notes", -1},
      {"report.pdf.bak", -1},
      {"report.bak.pdf", 32},
      {"D:\\out.pdf\\notes", -1},
      {"/home/u/out.pdf/notes", -1},
      {"D:\\out\\.pdf", -1},
      {"D:\\out\\..pdf", 32},
      {"/home/u/talk.pdf", 32},
      {"/talk.pdf", 32},
      {"D:talk.pdf", 32},
      {"deck.", -1},
      {"", -1},
  };
  for (const FormatCase& c : cases) EXPECT_EQ(c.code, GetSaveAsFormat(c.path)) << "\"" << c.path << "\"";
  EXPECT_EQ(-1, GetSaveAsFormat(nullptr));
}

}  // namespace
