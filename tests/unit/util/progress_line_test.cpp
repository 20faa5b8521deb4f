/*
 * Checks the progress display in three parts: the text that states how much is done, its
 * shortening to the width of the terminal, and its drawing over one line. The drawing tests pass a
 * writer that appends to a string, so they compare exact bytes: a carriage return, the text, then
 * the sequence that clears the rest of the line. The drawing object keeps state between calls: a
 * hidden text can be restored, an erased one cannot.
 */
#include "util/progress_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ProgressLineTest, DrawsInPlaceAndClearsBeforeRegularLines) {
  // Each step: an operation ("show <text>", "hide", "restore", "erase") and what it writes.
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> steps;
  };
  const Case cases[] = {
      {"a text is drawn over the line, the same text once",
       {{"show a", "\ra\x1b[K"}, {"show a", ""}, {"show bb", "\rbb\x1b[K"}}},
      {"hidden for a regular line, then drawn again",
       {{"show a", "\ra\x1b[K"}, {"hide", "\r\x1b[K"}, {"hide", ""}, {"restore", "\ra\x1b[K"},
        {"restore", ""}}},
      {"a new text while hidden is drawn", {{"show a", "\ra\x1b[K"}, {"hide", "\r\x1b[K"}, {"show a", "\ra\x1b[K"}}},
      {"erased for good: nothing comes back",
       {{"show a", "\ra\x1b[K"}, {"erase", "\r\x1b[K"}, {"restore", ""}, {"erase", ""}, {"show a", "\ra\x1b[K"}}},
      {"nothing shown, nothing written", {{"hide", ""}, {"restore", ""}, {"erase", ""}, {"show ", ""}}},
  };
  for (const Case& c : cases) {
    // The writer holds a reference to this string, so it is declared before the line and outlives
    // it.
    std::string written;
    ProgressLine line([&written](const std::string& text) { written += text; });
    for (const auto& [operation, expected] : c.steps) {
      // Only the output is reset between steps; the line keeps its state, so a repeated "show a"
      // can be expected to write nothing.
      written.clear();
      // Five is the length of "show ", so that step with nothing after it shows an empty text.
      if (operation.compare(0, 5, "show ") == 0) line.Show(operation.substr(5));
      if (operation == "hide") line.Hide();
      if (operation == "restore") line.Restore();
      if (operation == "erase") line.Erase();
      EXPECT_EQ(expected, written) << c.name << ": " << operation;
    }
  }
}

// One column stays unused: the 38-column text in 38 columns must become 37, so its 18 columns of
// words shrink to 17, as 7, three dots and 7. In 30 columns, 29 less the 20 of ": " and the counts
// leave 9: "Enc...deo".
TEST(FitProgressTextTest, KeepsTheCountsWholeAndShortensTheMiddleOfTheWords) {
  const std::string kEncoding = "Encoding the video: 0:12 of 0:25 (50%)";                // 38 columns
  const std::string kInBatch = "Deck 3 of 40: Encoding the video: 4:10 of 25:00 (17%)";  // 53 columns
  // 105 columns whole. For a width of 80 only the file name gives way, from 54 columns to 28; for
  // 60 the name and the words both end at 14.
  const std::string kLongName =
      "Deck 1 of 2: Lecture 07 - Fourier series and their convergence.pptx: "
      "Rendering the slides: picture 3 of 9";
  const struct {
    std::string text;
    int columns;
    std::string fitted;
  } cases[] = {
      {kEncoding, 0, kEncoding},  // the width unknown
      {kEncoding, 80, kEncoding},
      {kEncoding, 39, kEncoding},  // the last column stays free
      {kEncoding, 38, "Encodin...e video: 0:12 of 0:25 (50%)"},
      {kEncoding, 30, "Enc...deo: 0:12 of 0:25 (50%)"},
      {kInBatch, 53, "Deck 3 of 40: Encodin...e video: 4:10 of 25:00 (17%)"},
      {kInBatch, 52, "Deck 3 of 40: Encodin... video: 4:10 of 25:00 (17%)"},
      // too narrow for the words: they go, then the deck's place; the counts are cut last
      {kInBatch, 40, "Deck 3 of 40: 4:10 of 25:00 (17%)"},
      {kInBatch, 25, "4:10 of 25:00 (17%)"},
      {kInBatch, 10, "4:10 of 2"},
      {kEncoding, 1, ""},
      // the longest word loses its middle first, down to the next longest
      {kLongName, 80, "Deck 1 of 2: Lecture 07 - ...ergence.pptx: Rendering the slides: picture 3 of 9"},
      {kLongName, 60, "Deck 1 of 2: Lectur....pptx: Render...lides: picture 3 of 9"},
      // a character of several bytes is never cut through; CJK characters take two columns each
      {"Deck 1 of 2: "
       "\xe8\xac\x9b\xe7\xbe\xa9\xe8\xb3\x87\xe6\x96\x99\xe7\xac\xac\xe4\xb8\x83\xe5\x9b\x9e.pptx: "
       "Rendering the slides: picture 3 of 9",
       50, "Deck 1 of 2: \xe8\xac\x9b\xe7\xbe\xa9...tx: Ren...des: picture 3 of 9"},
      {"\xc3\xa9t\xc3\xa9 \xc3\xa0 Paris: picture 3 of 9", 24, "\xc3\xa9t...is: picture 3 of 9"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.fitted, FitProgressText(c.text, c.columns)) << c.text << " in " << c.columns;
  }
}

TEST(ProgressLineTest, FollowsTheWidthAtEachDrawing) {
  std::string written;
  int columns = 80;
  // The width comes through a callback, so a change of the variable takes effect at the next
  // drawing.
  ProgressLine line([&written](const std::string& text) { written += text; }, [&columns] { return columns; });
  line.Show("Encoding the video: 0:12 of 0:25 (50%)");
  EXPECT_EQ("\rEncoding the video: 0:12 of 0:25 (50%)\x1b[K", written);
  written.clear();
  columns = 30;  // narrowed: the same text is drawn again, cut
  line.Show("Encoding the video: 0:12 of 0:25 (50%)");
  EXPECT_EQ("\rEnc...deo: 0:12 of 0:25 (50%)\x1b[K", written);
  written.clear();
  // Nothing is cleared between these two calls, so the expected bytes are both outputs in order.
  line.Hide();
  line.Restore();
  EXPECT_EQ("\r\x1b[K\rEnc...deo: 0:12 of 0:25 (50%)\x1b[K", written);
}

// Seconds are cut to whole ones, but the percentage is rounded from the uncut value: 12.4 of 25
// prints as 0:12 with 49.6% as 50%, where 12 of 25 would give 48%.
TEST(ProgressTextTest, SaysWhatIsDoneOfWhatIsToCome) {
  struct Case {
    double done, total;
    const char* text;
  };
  const Case cases[] = {
      {12.4, 25, "Encoding the video: 0:12 of 0:25 (50%)"},
      {0, 1500, "Encoding the video: 0:00 of 25:00 (0%)"},
      {754.9, 1500, "Encoding the video: 12:34 of 25:00 (50%)"},
      {3725, 7200, "Encoding the video: 1:02:05 of 2:00:00 (52%)"},
      {26.1, 26, "Encoding the video: 0:26 of 0:26 (100%)"},  // never past the whole
      {7, 0, "Encoding the video: 0:07"},                     // the total unknown
      {-1, 10, "Encoding the video: 0:00 of 0:10 (0%)"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, TimeProgressText("Encoding the video", c.done, c.total));
  EXPECT_EQ("Rendering the slides: picture 3 of 40", PicturesProgressText(3, 40));
}

}  // namespace
