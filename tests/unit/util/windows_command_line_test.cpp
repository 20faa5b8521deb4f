/*
 * Checks how arguments are quoted for a Windows command line, alone and joined.
 */
#include "util/windows_command_line.h"

#include <gtest/gtest.h>

namespace {

TEST(QuoteWindowsArgumentTest, ReadsBackUnchangedByTheRuntimeParser) {
  struct Case {
    const char* argument;
    const char* spelled;
  };
  // Backslashes are doubled only before a quote, including the closing one: without that, the last
  // backslash of "C:\a dir\" would escape it.
  const Case cases[] = {
      {"plain", "plain"},
      {"", "\"\""},
      {"a b", "\"a b\""},
      {"C:\\a dir\\", "\"C:\\a dir\\\\\""},
      {"C:\\dir\\f.wmv", "C:\\dir\\f.wmv"},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"a\\\\\"b", "\"a\\\\\\\\\\\"b\""},
      {"tab\there", "\"tab\there\""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.spelled, QuoteWindowsArgument(c.argument)) << c.argument;
  // An empty argument must stay visible as a pair of quotes.
  EXPECT_EQ("\"C:\\p f\\ffmpeg.exe\" -i \"\"", JoinWindowsCommandLine({"C:\\p f\\ffmpeg.exe", "-i", ""}));
}

}  // namespace
