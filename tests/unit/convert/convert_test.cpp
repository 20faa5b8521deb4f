/*
 * Runs ConvertPPT2AnyFormat from start to finish against a fake application and a fake clock, and
 * checks the return code, the printed lines and the recorded calls. A PDF is saved directly, a WMV
 * is saved and then polled until the export ends, and an MP4 goes through a temporary WMV and a
 * transcoder beside the program. The error tests make a chosen call throw and check that the
 * application is still shut down and that no object is left alive.
 */
#include "convert/convert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "unit/convert/fake_automation.h"
#include "unit/test_support.h"
#include "util/debug_print.h"
#include "util/paths.h"

namespace {

// The block printed once an application exists, filled with the build, version and system that the
// fake reports. Tests that compare the whole output put it in front.
const char kInfoBlock[] =
    "=======================\n"
    "!!!<Require MS PowerPoint 2010 or later version.>!!!\n"
    "MS PowerPoint Build: 16.0.1\n"
    "MS PowerPoint Version: 16.0\n"
    "Operating System: Windows (64-bit) NT 10.00\n"
    "=======================\n";

// A clock that only moves when the conversion sleeps, so the video wait runs at once.
class FakeClock {
 public:
  // Keeps a copy of the real services before replacing them. The new functions capture this
  // object, so the destructor has to put the copy back before they could be called on a clock that
  // is gone.
  FakeClock() : saved_(GetConversionServices()) {
    GetConversionServices().sleep = [this](unsigned ms) {
      sleeps.push_back(ms);
      now += ms + extraPerSleep;
    };
    GetConversionServices().tickCount = [this] { return now; };
  }
  ~FakeClock() { GetConversionServices() = saved_; }

  std::uint32_t now = 1000;
  // Extra milliseconds added to every sleep, to stand for time spent outside it or to make hours
  // pass in a few polls.
  std::uint32_t extraPerSleep = 0;
  std::vector<unsigned> sleeps;

 private:
  ConversionServices saved_;
};

// Each conversion sweeps POWERPNT.EXE processes, so the suite carries the PowerPnt name (see
// tests/CMakeLists.txt) and never runs beside a test that has a stand-in application running.
class PowerPntConversionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The program path decides where the transcoder is looked for: a folder without one.
    WriteTextFile(scratch.Join("slidarex"), "");
    // Set again for every test, because the path is global to the process and TearDown points it
    // back at the test binary.
    SetProgramPath(scratch.Join("slidarex").c_str());
    input = scratch.Join("deck.pptx");
    WriteTextFile(input, "deck");
  }

  void TearDown() override { SetProgramPath(TestBinaryPath().c_str()); }

  // Captures standard output around one conversion and leaves it in printed, replacing the text of
  // the call before.
  int Convert(const std::string& output) {
    testing::internal::CaptureStdout();
    int result = ConvertPPT2AnyFormat(input.c_str(), output.c_str());
    printed = testing::internal::GetCapturedStdout();
    return result;
  }

  ScratchDir scratch;
  FakeAutomation fake;
  FakeClock clock;
  std::string input;
  std::string printed;
};

TEST_F(PowerPntConversionTest, SavesAPdfAndReleasesEverythingInOrder) {
  std::string output = scratch.Join("deck.pdf");
  EXPECT_EQ(1, Convert(output));
  EXPECT_EQ(std::string(kInfoBlock) + "Loading \"" + input + "\" file...[20%]\n" +
                "Export file(s)...[50%]\n" + "Shutdown PowerPoint Application...[60%]\n",
            printed);
  const std::vector<std::string> expected = {"Create(PowerPoint.Application)",
                                             "GetBuild",
                                             "GetVersion",
                                             "GetOperatingSystem",
                                             "PutVisible(1)",
                                             "PutDisplayAlerts(0)",
                                             "PutWindowState(2)",
                                             "GetPresentations",
                                             "Open(" + input + ",1,1,0)",
                                             "PutWindowState(2)",
                                             "SaveAs(" + output + ",32,0)",
                                             "Close",
                                             "~Document",
                                             "~Documents",
                                             "Quit",
                                             "~Application"};
  EXPECT_EQ(expected, fake.calls());
  EXPECT_EQ(0, fake.liveObjects());
  EXPECT_TRUE(PathExists(output));
  // The video wait does not apply to a PDF, so no sleep is asked for.
  EXPECT_TRUE(clock.sleeps.empty());
}

// The fake accepts SaveAs but leaves no file. The second half shows that a file from before the
// run is not mistaken for a new output, and that it is left untouched.
TEST_F(PowerPntConversionTest, ASaveThatWritesNothingFailsEvenOverAnOlderFile) {
  fake.SetSaveWritesFile(false);
  EXPECT_EQ(-3, Convert(scratch.Join("deck.pdf")));
  std::string older = scratch.Join("older.pdf");
  WriteTextFile(older, "from an earlier run");
  EXPECT_EQ(-3, Convert(older));
  EXPECT_EQ("from an earlier run", ReadTextFile(older));
}

TEST_F(PowerPntConversionTest, WmvWaitsForTheExportWithoutTranscoding) {
  fake.SetStatuses({3});
  EXPECT_EQ(1, Convert(scratch.Join("deck.WMV")));
  EXPECT_NE(std::string::npos, printed.find("Export file(s)...[50%]\nCreateVideoStatus: 3\nShutdown"));
  EXPECT_EQ(std::string::npos, printed.find("Waiting"));
  // One pause of 2000 ms belongs to each video export, even when the first status already says it
  // is over.
  EXPECT_EQ(std::vector<unsigned>{2000}, clock.sleeps);
}

TEST_F(PowerPntConversionTest, PollsEveryFiveSecondsWhileTheExportWorks) {
  fake.SetStatuses({1, 1, 1, 1, 3});
  // Each poll moves the clock by 5040 ms, so the times are 5040 and 10080 ms, printed as 5 and 10
  // whole seconds. The first line says 0, so the count starts after the opening pause of 2
  // seconds.
  clock.extraPerSleep = 40;  // the queries take time too
  EXPECT_EQ(1, Convert(scratch.Join("deck.wmv")));
  EXPECT_NE(std::string::npos, printed.find("CreateVideoStatus: 1\n"
                                            "Waiting for conversion (0), Time Elapsed: 0 seconds...\n"
                                            "Waiting for conversion (1), Time Elapsed: 5 seconds...\n"
                                            "Waiting for conversion (2), Time Elapsed: 10 seconds...\n"
                                            "Shutdown"))
      << printed;
  EXPECT_EQ((std::vector<unsigned>{2000, 5000, 5000, 5000}), clock.sleeps);
}

TEST_F(PowerPntConversionTest, AStatusOfTwoKeepsWaitingOnlyOnTheSecondQuery) {
  // 0 first, then 2: the second query of the same round says "still working".
  fake.SetStatuses({4, 0, 2, 3, 5});
  EXPECT_EQ(1, Convert(scratch.Join("deck.wmv")));
  EXPECT_NE(std::string::npos, printed.find("CreateVideoStatus: 4\nWaiting for conversion (0)"));
  EXPECT_EQ(std::string::npos, printed.find("Waiting for conversion (1)"));
}

TEST_F(PowerPntConversionTest, AnEndlessExportIsGivenUpAndTheApplicationShutDown) {
  // The fake repeats its last status, so a single 1 stands for an export that never ends.
  fake.SetStatuses({1});
  clock.extraPerSleep = 60 * 60 * 1000;  // an hour passes with each poll
  EXPECT_EQ(-2, Convert(scratch.Join("deck.wmv")));
  EXPECT_NE(std::string::npos, printed.find("[FAILED] The video export did not finish within 4 hours.\n"
                                            "Shutdown PowerPoint Application...[60%]\n"));
  const std::vector<std::string>& calls = fake.calls();
  // The document is not closed when the wait is given up, but it is still released, and Quit is
  // the last call before the application goes.
  EXPECT_EQ(calls.end(), std::find(calls.begin(), calls.end(), "Close"));
  EXPECT_EQ("Quit", calls[calls.size() - 2]);
  EXPECT_EQ(0, fake.liveObjects());
}

TEST_F(PowerPntConversionTest, TranscodesThroughATemporaryWmv) {
  std::string output = scratch.Join("deck.mp4");
  // Turns on the "[Message]" line checked below. The result is stored and the flag cleared before
  // any expectation, since the flag is global and would add output to later tests.
  g_debug = 1;
  int result = Convert(output);
  g_debug = 0;
  // No transcoder beside the program: the temporary video is made, the requested file is not.
  EXPECT_EQ(-4, result);
  std::string saveAs;
  for (const std::string& call : fake.calls())
    if (call.rfind("SaveAs(", 0) == 0) saveAs = call;
  ASSERT_NE("", saveAs);
  EXPECT_NE(std::string::npos, saveAs.find(".wmv,37,0)")) << saveAs;
  // Cuts the path out of the recorded call: "SaveAs(" has 7 characters and ",37,0)" has 6. For
  // "SaveAs(t.wmv,37,0)", which has 18, this is substr(7, 5), or "t.wmv".
  std::string temporary = saveAs.substr(7, saveAs.size() - 7 - 6);
  EXPECT_NE(std::string::npos,
            printed.find("[Message] PPT2Any: \"" + input + "\" ==> \"" + temporary + "\"...\n"));
  EXPECT_TRUE(PathExists(temporary));
  EXPECT_FALSE(PathExists(output));
}

TEST_F(PowerPntConversionTest, TheTranscoderTurnsTheTemporaryWmvIntoTheRequestedFile) {
  // The test binary, copied beside the program as video.dll, stands in for the transcoder.
  std::string transcoder = scratch.Join("video.dll");
  std::filesystem::copy_file(TestBinaryPath(), transcoder);
  // The copy must be executable, because the conversion starts it as a program.
  std::filesystem::permissions(transcoder, std::filesystem::perms::owner_all);
  ScopedEnv mode("SLIDAREX_STANDIN_MODE", "transcoder-writes");
  std::string output = scratch.Join("deck.mp4");
  EXPECT_EQ(1, Convert(output));
  std::string written = ReadTextFile(output);
  // The text joins a name ending in ".wmv" to the content the fake saved as format 37, so the
  // transcoder was handed the temporary video and not the presentation.
  EXPECT_NE(std::string::npos, written.find(".wmv\nfake output: format 37")) << written;
}

TEST_F(PowerPntConversionTest, AFailingOpenIsReportedAndTheApplicationShutDown) {
  fake.ThrowAt({"Open", FakeError::kDispatch, "The file could not be opened."});
  EXPECT_EQ(-2, Convert(scratch.Join("deck.pdf")));
  EXPECT_EQ(std::string(kInfoBlock) + "Loading \"" + input + "\" file...[20%]\n" +
                "ReportError: The file could not be opened.\n" + "Shutdown PowerPoint Application...[60%]\n",
            printed);
  // Open threw before there was a document, so the list has no "~Document"; the documents
  // collection is released ahead of Quit.
  const std::vector<std::string> tail(fake.calls().end() - 3, fake.calls().end());
  EXPECT_EQ((std::vector<std::string>{"~Documents", "Quit", "~Application"}), tail);
  EXPECT_EQ(0, fake.liveObjects());
}

TEST_F(PowerPntConversionTest, EachKindOfErrorHasItsLine) {
  struct {
    FakeFailure failure;
    const char* line;
  } cases[] = {
      {{"SaveAs", FakeError::kDispatch, ""}, "ReportError: GetErrorMessage() throw an error.\n"},
      {{"GetBuild", FakeError::kForeign, "boom"},
       "[FAILED] ConvertPPT2AnyFormat, Something is wrong during Open and SaveAs PPT file.\n"},
      {{"Close", FakeError::kOle}, "ReportError: "},
  };
  for (const auto& c : cases) {
    // A new fake for each row, so a failure planned for one row does not carry over and
    // liveObjects counts this conversion alone. The "Close" row checks just the prefix of the
    // line, because the rest is the system's text and differs by platform.
    FakeAutomation local;
    local.ThrowAt(c.failure);
    EXPECT_EQ(-2, Convert(scratch.Join("deck.pdf"))) << c.failure.call;
    EXPECT_NE(std::string::npos, printed.find(std::string(c.line))) << printed;
    EXPECT_NE(std::string::npos, printed.find("Shutdown PowerPoint Application...[60%]\n")) << c.failure.call;
    EXPECT_EQ(0, local.liveObjects());
  }
}

// A failure in Quit comes after the file is saved, so it is printed but the result stays 1.
TEST_F(PowerPntConversionTest, AFailingShutdownIsReportedAndTheResultStands) {
  fake.ThrowAt({"Quit", FakeError::kDispatch, "The application has gone away."});
  EXPECT_EQ(1, Convert(scratch.Join("deck.pdf")));
  EXPECT_NE(
      std::string::npos,
      printed.find("Shutdown PowerPoint Application...[60%]\nReportError: The application has gone away.\n"));
  EXPECT_EQ(0, fake.liveObjects());
}

TEST_F(PowerPntConversionTest, NoApplicationMeansNoInformationBlock) {
  fake.FailCreation();
  EXPECT_EQ(-1, Convert(scratch.Join("deck.pdf")));
  EXPECT_EQ("[FAILED] Can't create an instance for PowerPoint.Application.\n", printed);
}

TEST_F(PowerPntConversionTest, RefusesMissingAndOverlongPathsBeforeTouchingAnything) {
  testing::internal::CaptureStdout();
  // The input is checked before the output: with both empty the answer is -98, not -99.
  EXPECT_EQ(-98, ConvertPPT2AnyFormat("", ""));
  EXPECT_EQ(-98, ConvertPPT2AnyFormat(nullptr, "x.pdf"));
  EXPECT_EQ(-99, ConvertPPT2AnyFormat("x.ppt", ""));
  EXPECT_EQ(-99, ConvertPPT2AnyFormat("x.ppt", nullptr));
  EXPECT_EQ("", testing::internal::GetCapturedStdout());

  // The file name alone is 264 characters, so the path is over 259 wherever the scratch folder
  // lies.
  std::string longPath = scratch.Join(std::string(260, 'x') + ".pdf");
  EXPECT_EQ(-97, Convert(longPath));
  EXPECT_EQ("[Error] The output path is longer than 259 characters.\n", printed);
  // Not even the creation of the application was recorded, so the path checks come before it.
  EXPECT_TRUE(fake.calls().empty());
}

}  // namespace
