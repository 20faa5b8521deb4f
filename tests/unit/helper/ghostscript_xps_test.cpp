/*
 * Checks the argument list that makes Ghostscript write XPS, and the doubling of percent signs in
 * its output name.
 */
#include "convert/libreoffice/helper/core/ghostscript_xps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(GhostscriptXps, RunsSafeWithTheOutputNameEscaped) {
  // Only the output name is escaped, since Ghostscript reads %d there as a page number; the input
  // path keeps its single percent sign.
  const std::vector<std::string> expected = {
      "/usr/bin/gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=xpswrite",
      "-sOutputFile=/tmp/50%%off/-x.xps", "-f", "/tmp/50%off/-in.pdf"};
  EXPECT_EQ(expected, office::XpsWriteArguments("/usr/bin/gs", "/tmp/50%off/-in.pdf", "/tmp/50%off/-x.xps"));
  EXPECT_EQ("%%d%%%%", office::GhostscriptOutputName("%d%%"));
}

}  // namespace
