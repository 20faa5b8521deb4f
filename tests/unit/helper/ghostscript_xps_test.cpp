#include "convert/libreoffice/helper/core/ghostscript_xps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(GhostscriptXps, RunsSafeWithTheOutputNameEscaped) {
  const std::vector<std::string> expected = {
      "/usr/bin/gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=xpswrite",
      "-sOutputFile=/tmp/50%%off/-x.xps", "-f", "/tmp/50%off/-in.pdf"};
  EXPECT_EQ(expected, office::XpsWriteArguments("/usr/bin/gs", "/tmp/50%off/-in.pdf", "/tmp/50%off/-x.xps"));
  EXPECT_EQ("%%d%%%%", office::GhostscriptOutputName("%d%%"));
}

TEST(GhostscriptXps, TheReasonIsTheLastLineThatSaysSomething) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"\n  \r\n", ""},
      {"Error: /undefinedfilename in (x.pdf)\n", "Error: /undefinedfilename in (x.pdf)"},
      {"first\r\nUnrecoverable error, exit code 1\r\n\r\n", "Unrecoverable error, exit code 1"},
      {"only line", "only line"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.second, office::GhostscriptFailureReason(c.first)) << c.first;
}

}  // namespace
