/*
 * Checks the message JobResultLine gives for a job from its result code and output path. Success
 * needs both a result of 1 and an output that is really on disk, so the table crosses good and bad
 * codes with existing, missing and empty paths.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/driver.h"
#include "unit/test_support.h"
#include "util/paths.h"

namespace {

TEST(JobResultLineTest, NeedsTheConversionsSuccessAndAnOutputFile) {
  ScratchDir scratch;
  const std::string sep(1, kPathSeparator);
  const std::string old = scratch.Join("talk.pdf");
  const std::string missing = scratch.Join("none.pdf");
  // No file has this literal name; slide001.png, written below, is what makes the template count
  // as present.
  const std::string slides = scratch.path() + sep + "slide%03d.png";
  WriteTextFile(old, "an output of an earlier run");
  WriteTextFile(scratch.Join("slide001.png"), "x");
  struct {
    int result;
    std::string output;
    bool ok;
  } cases[] = {
      {1, old, true},      {1, slides, true},  // numbered files count for their template
      {-2, old, false},                        // a failed conversion beside an older output
      {-4, slides, false}, {1, missing, false}, {-1, missing, false}, {1, "", false},
  };
  for (const auto& c : cases) {
    std::string expected = c.ok ? "[OK] Create \"" + c.output + "\" file(s) successful.\n"
                                : "[Error] Failed to create \"" + c.output + "\" file(s).\n";
    EXPECT_EQ(expected, JobResultLine(c.result, c.output)) << c.result << " " << c.output;
  }
}

}  // namespace
