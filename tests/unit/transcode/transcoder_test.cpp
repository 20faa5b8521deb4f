#include "transcode/transcoder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "unit/test_support.h"
#include "util/paths.h"
#include "util/temp_files.h"

namespace fs = std::filesystem;

namespace {

// Stand-ins for video.dll: a copy of the test binary, started with the transcoder's own command line.
// One that works writes the input path it was given and the input's content into the output, so a
// test can see what it read.
int StandinTranscode(int argc, char** argv, int exitCode) {
  // Any command line other than "-i input output" ends without writing, so a test that expects an
  // output fails if the arguments change.
  if (argc != 3 || std::string(argv[0]) != "-i") return 2;
  WriteTextFile(argv[2], std::string("read ") + argv[1] + "\n" + ReadTextFile(argv[1]));
  return exitCode;
}
// The exit code is fixed inside each lambda; without captures it converts to the plain function
// pointer that ChildMode takes.
const ChildMode kWrites("transcoder-writes",
                        [](int argc, char** argv) { return StandinTranscode(argc, argv, 0); });
const ChildMode kWritesAndFails("transcoder-writes-fails",
                                [](int argc, char** argv) { return StandinTranscode(argc, argv, 1); });
const ChildMode kFails("transcoder-fails", [](int, char**) {
  std::fputs("cannot convert\n", stderr);
  return 1;
});

// A program folder with a stand-in video.dll (or none) and the program's path pointing into it.
class TranscoderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    programDir_ = scratch_.Join("program");
    MakeDirectory(programDir_);
    std::string program = (fs::path(programDir_) / "slidarex.exe").string();
    WriteTextFile(program, "stands for the converter");
    ASSERT_STREQ(program.c_str(), SetProgramPath(program.c_str()));
  }
  // The program path is shared by the whole process. It has to leave the scratch folder here,
  // because `scratch_` is removed right after and later tests would inherit a dead path.
  void TearDown() override { SetProgramPath(TestBinaryPath().c_str()); }

  std::string InstallStandin(const std::string& folder) {
    std::string target = (fs::path(folder) / "video.dll").string();
    fs::copy_file(TestBinaryPath(), target, fs::copy_options::overwrite_existing);
    // The copy is started as a program, so it needs execute permission whatever the copying kept.
    fs::permissions(target, fs::perms::owner_all);
    return target;
  }

  ScratchDir scratch_;
  std::string programDir_;
};

TEST_F(TranscoderTest, CountsOnlyAnOutputThatThisRunWrote) {
  struct Case {
    const char* mode;
    const char* oldOutput;  // null: no output before the run
    int expected;
    bool rewritten;
  };
  const Case cases[] = {
      {"transcoder-writes", nullptr, 1, true},
      {"transcoder-fails", nullptr, 0, false},
      // The exit code says nothing; the output does.
      {"transcoder-writes-fails", nullptr, 1, true},
      {"transcoder-fails", "an older video", 0, false},
      {"transcoder-writes", "an older video", 1, true},
  };
  InstallStandin(programDir_);
  std::string input = scratch_.Join("clip.wmv");
  WriteTextFile(input, "wmv bytes");
  // Exactly what StandinTranscode writes for this input.
  std::string written = "read " + input + "\nwmv bytes";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + (c.oldOutput ? " over an old output" : ""));
    std::string output = scratch_.Join("clip.mp4");
    // The cases share one output path, so the result of the previous case has to go first.
    fs::remove(output);
    // An old output exactly as long as the new one: only the write itself can tell them apart.
    std::string old = c.oldOutput ? std::string(written.size(), 'o') : "";
    if (c.oldOutput) WriteTextFile(output, old);
    ScopedEnv mode("SLIDAREX_STANDIN_MODE", c.mode);
    EXPECT_EQ(c.expected, ConvertWithTranscoder(input.c_str(), output.c_str()));
    if (c.rewritten)
      EXPECT_EQ(written, ReadTextFile(output));
    else if (c.oldOutput)
      EXPECT_EQ(old, ReadTextFile(output));
    else
      EXPECT_FALSE(PathExists(output));
    EXPECT_EQ("wmv bytes", ReadTextFile(input));
  }
}

TEST_F(TranscoderTest, MissingInputOrTranscoderStartsNothing) {
  // A video.dll on the search path is never taken for the one beside the program.
  std::string elsewhere = scratch_.Join("on-path");
  MakeDirectory(elsewhere);
  InstallStandin(elsewhere);
  // Copied into a string before ScopedEnv changes PATH, since the pointer from getenv may not
  // survive that change.
  std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
#ifdef _WIN32
  ScopedEnv searchPath("PATH", (elsewhere + ";" + path).c_str());
#else
  ScopedEnv searchPath("PATH", (elsewhere + ":" + path).c_str());
#endif
  ScopedEnv mode("SLIDAREX_STANDIN_MODE", "transcoder-writes");
  std::string input = scratch_.Join("clip.wmv");
  std::string output = scratch_.Join("clip.mp4");
  WriteTextFile(input, "wmv bytes");
  // The program folder has no video.dll yet, so a result of 1 could only come from the one on the
  // search path.
  EXPECT_EQ(0, ConvertWithTranscoder(input.c_str(), output.c_str()));
  EXPECT_FALSE(PathExists(output));

  // With a transcoder in place, only the missing input can explain the second 0.
  InstallStandin(programDir_);
  std::string missing = scratch_.Join("missing.wmv");
  EXPECT_EQ(0, ConvertWithTranscoder(missing.c_str(), output.c_str()));
  EXPECT_FALSE(PathExists(output));
}

TEST_F(TranscoderTest, SamePathReadsATemporaryCopyRemovedAtTheEnd) {
  InstallStandin(programDir_);
  std::string temp = scratch_.Join("temp");
  MakeDirectory(temp);
  // The temporary copy is expected in this folder, apart from the input and output, so its parent
  // shows where the transcoder read from.
  ScopedEnv tmp("TMP", temp.c_str());
  ScopedEnv mode("SLIDAREX_STANDIN_MODE", "transcoder-writes");
  // The names differ only in case. Even where the file system keeps them as two files, the
  // conversion must treat them as one path and read from a copy.
  std::string input = scratch_.Join("talk.wmv");
  std::string output = scratch_.Join("TALK.wmv");
  WriteTextFile(input, "original");

  ASSERT_EQ(1, ConvertWithTranscoder(input.c_str(), output.c_str()));
  std::string result = ReadTextFile(output);
  std::string readPath = result.substr(5, result.find('\n') - 5);
  EXPECT_EQ("read " + readPath + "\noriginal", result);
  EXPECT_EQ(fs::path(temp), fs::path(readPath).parent_path());
  EXPECT_EQ(".wmv", fs::path(readPath).extension());
  // The copy outlives the conversion; RemoveTempFiles is what deletes it.
  EXPECT_TRUE(PathExists(readPath));
  RemoveTempFiles();
  EXPECT_FALSE(PathExists(readPath));
}

#ifndef _WIN32
TEST_F(TranscoderTest, FileNamesReachTheTranscoderIntact) {
  InstallStandin(programDir_);
  ScopedEnv mode("SLIDAREX_STANDIN_MODE", "transcoder-writes");
  // If a shell ever interpreted the names, its commands would run in this folder: "rm -rf x" would
  // delete the folder made below and "touch y" would create a file. The last two expectations
  // check for both.
  ScopedCurrentDirectory here(scratch_.path());
  MakeDirectory(scratch_.Join("x"));
  for (const char* name : {"a \"; rm -rf x; \"", "$HOME `touch y` it's", "semi;colon|pipe&"}) {
    SCOPED_TRACE(name);
    std::string input = scratch_.Join(std::string(name) + ".wmv");
    std::string output = scratch_.Join(std::string(name) + ".mp4");
    WriteTextFile(input, "wmv bytes");
    EXPECT_EQ(1, ConvertWithTranscoder(input.c_str(), output.c_str()));
    EXPECT_EQ("read " + input + "\nwmv bytes", ReadTextFile(output));
  }
  EXPECT_TRUE(PathExists(scratch_.Join("x")));
  EXPECT_FALSE(PathExists(scratch_.Join("y")));
}
#endif

}  // namespace
