#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "formats/ghostscript_xps.h"
#include "unit/test_support.h"

namespace fs = std::filesystem;

namespace {

// Stand-ins for gs, copies of the test binary started with gs's arguments. One that works writes a
// zip header and the arguments it was given, so that a test sees what gs was asked.
std::string OutputFileOf(int argc, char** argv) {
  // sizeof counts the closing NUL of the prefix, hence the - 1 in both places below.
  const char prefix[] = "-sOutputFile=";
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], prefix, sizeof prefix - 1) == 0) return argv[i] + sizeof prefix - 1;
  }
  return std::string();
}

int StandinGhostscript(int argc, char** argv, bool writes, int exitCode) {
  if (writes) {
    std::string content = "PK\x03\x04";
    for (int i = 0; i < argc; ++i) content += std::string(argv[i]) + "\n";
    WriteTextFile(OutputFileOf(argc, argv), content);
  }
  // Two lines, of which the expected message quotes only the one with "Error:".
  if (exitCode != 0) std::fputs("GPL Ghostscript: something\nError: /undefinedfilename in (in.pdf)\n", stdout);
  return exitCode;
}

// These objects enter their functions in a table while they are constructed, before main looks a
// mode up. A mode that is not in the table ends the process with code 99.
const ChildMode kWrites("gs-writes", [](int argc, char** argv) { return StandinGhostscript(argc, argv, true, 0); });
const ChildMode kWritesAndFails("gs-writes-fails",
                                [](int argc, char** argv) { return StandinGhostscript(argc, argv, true, 1); });
const ChildMode kWritesNothing("gs-writes-nothing",
                               [](int argc, char** argv) { return StandinGhostscript(argc, argv, false, 0); });

TEST(GhostscriptXpsPosix, OnlyAWholeXpsFromAGhostscriptThatSucceededIsKept) {
  ScratchDir scratch;
  const std::string gs = scratch.Join("gs");
  fs::copy_file(TestBinaryPath(), gs);
  // The copy has to be executable to be started as a program.
  fs::permissions(gs, fs::perms::owner_all);
  struct Case {
    const char* mode;  // null: no gs at all
    const char* error;
  };
  const Case cases[] = {
      {"gs-writes", ""},
      {nullptr,
       "Ghostscript (slidarex-no-such-gs) is needed to write XPS and was not found; install the package ghostscript"},
      {"gs-writes-fails", "Ghostscript failed (exit code 1): Error: /undefinedfilename in (in.pdf)"},
      {"gs-writes-nothing", "Ghostscript wrote no XPS document"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode ? c.mode : "no gs");
    office::XpsJob job;
    job.program = c.mode ? gs : "slidarex-no-such-gs";  // looked up on PATH
    job.pdfPath = scratch.Join("in.pdf");
    job.xpsPath = scratch.Join("out.xps");
    job.logPath = scratch.Join("gs.log");
    // An old file lies in the way, so a run that writes nothing must not pass it off as its
    // result.
    WriteTextFile(job.xpsPath, "left from an earlier try");
    ScopedEnv mode("SLIDAREX_STANDIN_MODE", c.mode);
    std::string error;
    EXPECT_EQ(*c.error == '\0', office::ConvertPdfToXps(job, &error));
    EXPECT_EQ(c.error, error);
    // After any failure the output path must be empty, even if the program had written a file
    // before it failed.
    if (*c.error != '\0') {
      EXPECT_FALSE(PathExists(job.xpsPath));
      continue;
    }
    const std::string expected = "PK\x03\x04-q\n-dSAFER\n-dBATCH\n-dNOPAUSE\n-sDEVICE=xpswrite\n-r200\n-sOutputFile=" +
                                 job.xpsPath + "\n-f\n" + job.pdfPath + "\n";
    EXPECT_EQ(expected, ReadTextFile(job.xpsPath));
  }
}

}  // namespace
