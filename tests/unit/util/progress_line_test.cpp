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
    std::string written;
    ProgressLine line([&written](const std::string& text) { written += text; });
    for (const auto& [operation, expected] : c.steps) {
      written.clear();
      if (operation.compare(0, 5, "show ") == 0) line.Show(operation.substr(5));
      if (operation == "hide") line.Hide();
      if (operation == "restore") line.Restore();
      if (operation == "erase") line.Erase();
      EXPECT_EQ(expected, written) << c.name << ": " << operation;
    }
  }
}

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
