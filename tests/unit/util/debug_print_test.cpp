#include "util/debug_print.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> g_printed;

void Record(const std::string& line) { g_printed.push_back(line); }

// Each test names its printer and leaves the default behind, as a program does at its start.
class DebugLineTest : public testing::Test {
 protected:
  void SetUp() override { g_printed.clear(); }
  void TearDown() override {
    SetDebugLinePrinter(PrintDebugLineUnderDebug);
    g_debug = 0;
  }
};

TEST_F(DebugLineTest, ThePrinterGetsTheWholeLineOnceWithPrefixAndLineEnd) {
  SetDebugLinePrinter(Record);
  // A text longer than any fixed buffer would hold comes whole.
  const std::string note(5000, 'n');
  DebugLine("Slide %d of \"%s\": %s.", 3, "talk.pptx", note.c_str());
  DebugLine("LibreOffice set its profile up and starts again");
  ASSERT_EQ(g_printed.size(), 2u);
  EXPECT_EQ(g_printed[0], "[DEBUG] Slide 3 of \"talk.pptx\": " + note + ".\n");
  EXPECT_EQ(g_printed[1], "[DEBUG] LibreOffice set its profile up and starts again\n");
}

TEST_F(DebugLineTest, AProgramsOwnPrinterGetsItsLinesWithoutTheDebugFlag) {
  // The helper's printer prints its lines without slidarex's -debug flag.
  SetDebugLinePrinter(Record);
  g_debug = 0;
  DebugLine("The network stays open to LibreOffice: %s", "no namespaces");
  EXPECT_EQ(g_printed,
            std::vector<std::string>{"[DEBUG] The network stays open to LibreOffice: no namespaces\n"});
}

TEST_F(DebugLineTest, TheDefaultPrinterPrintsToStandardOutputUnderDebugOnly) {
  struct Case {
    int debug;
    std::string printed;
  };
  for (const Case& c : {Case{0, ""}, Case{1, "[DEBUG] [File: 1] 'out.pdf'\n"}}) {
    g_debug = c.debug;
    testing::internal::CaptureStdout();
    DebugLine("[File: %d] '%s'", 1, "out.pdf");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed) << "g_debug " << c.debug;
  }
}

TEST_F(DebugLineTest, WithoutAPrinterTheLinesGoNowhere) {
  SetDebugLinePrinter(nullptr);
  g_debug = 1;
  testing::internal::CaptureStdout();
  DebugLine("%s", "nothing");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(g_printed.empty());
}

}  // namespace
