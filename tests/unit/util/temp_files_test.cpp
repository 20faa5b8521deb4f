/*
 * Drives the temporary-name generator against real scratch folders, with its clock and process id,
 * and in one case its test for names in use, replaced by fixed ones. A name is built from the
 * process id, the time, a random number and a counter, so after a reset the first one ends in
 * 41-2. The reset also empties the list of recorded names, which is why table tests repeat it for
 * every case. The last part, for systems with fork, checks that files left by finished processes
 * are deleted.
 */
#include "util/temp_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "unit/test_support.h"
#include "util/debug_print.h"
#include "util/paths.h"
#include "util/temp_files_platform.h"

#ifdef _WIN32
#include <io.h>
#include <process.h>
// The Windows runtime spells these calls with a leading underscore. The macros come after the
// includes above so that those headers are not rewritten by them.
#define getpid _getpid
#define dup _dup
#define dup2 _dup2
#define close _close
#else
#include <unistd.h>
#endif

namespace {

// The order is the order of precedence: SetVariables and DirectoryCase match their values to these
// names by index.
const char* const kVariables[] = {"TMP", "USERPROFILE", "HOME", "TEMP", "TMPDIR", "USER"};
// Must equal the number of names above, because the loops below index the names and the values
// with one counter.
constexpr int kVariableCount = 6;

#ifdef _WIN32
const std::string kRoot = "\\";
#else
// Where names go when neither TMP nor the candidate exists: the system's temporary folder.
const std::string kRoot = "/tmp";
#endif
// A string rather than a character, because JoinName and Expand both need it as one.
const std::string kSep(1, kPathSeparator);

// FakeTime reads this at every call, so a test can move the clock between two names without a
// reset. The value outlives a test, hence SetUp puts it back.
long long g_fakeTime = 1000;
int g_fakePid = 7;
long long FakeTime() { return g_fakeTime; }
int FakePid() { return g_fakePid; }

// Adds a separator only where the folder does not already end in one, and accepts a slash on every
// platform. Thus "/tmp" gains one, while a TMP that already ends in a separator does not get a
// second.
std::string JoinName(const std::string& dir, const std::string& name) {
  bool endsWithSeparator = !dir.empty() && (dir.back() == '/' || dir.back() == kPathSeparator);
  return dir + (endsWithSeparator ? "" : kSep) + name;
}

// Where a name goes when the candidate is "/tmp": that folder if the current drive has one, else
// the drive root.
std::string TmpFallback() { return GetPathKind("/tmp") != kPathMissing ? std::string("/tmp") : kRoot; }

// The search resumes behind the inserted value, so a value that contains the token is not expanded
// again and the loop ends. The token must not be empty, since an empty one would match forever.
std::string Replace(std::string text, const std::string& token, const std::string& value) {
  for (std::size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + value.size()))
    text.replace(at, token.size(), value);
  return text;
}

// Standard output of `action`, caught in a file of ours: the tests move the variables that the
// usual capture would take its own temporary folder from.
template <typename Action>
std::string CaptureOutput(const std::string& file, Action action) {
  // Text buffered before the action must reach the real output now, or it would be flushed into
  // the sink and counted as the action's.
  std::fflush(stdout);
  int saved = dup(fileno(stdout));
  std::FILE* sink = std::fopen(file.c_str(), "wb");
  if (saved < 0 || !sink) throw std::runtime_error("cannot redirect standard output to " + file);
  dup2(fileno(sink), fileno(stdout));
  action();
  // What the action printed may still sit in the buffer. It has to be flushed while the descriptor
  // points at the sink, or it would go to the real output and be missing from the result.
  std::fflush(stdout);
  dup2(saved, fileno(stdout));
  close(saved);
  std::fclose(sink);
  return ReadTextFile(file);
}

// Turns the debug output on for one scope. The destructor restores the earlier value even when a
// failed ASSERT leaves the test early.
class ScopedDebug {
 public:
  ScopedDebug() : previous_(g_debug) { g_debug = 1; }
  ~ScopedDebug() { g_debug = previous_; }

 private:
  int previous_;
};

// Each test starts with fixed sources (process 7, time 1000), a fresh generator and counter, and
// the six variables under its control; the real state comes back afterwards.
class TempFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_fakeTime = 1000;
    g_fakePid = 7;
    TempNameSources sources;
    sources.currentTime = FakeTime;
    sources.processId = FakePid;
    ResetTempFilesForTesting(&sources);
    MakeDirectory(dirA());
    MakeDirectory(dirB());
  }
  void TearDown() override { ResetTempFilesForTesting(nullptr); }

  // Sets the six variables in their order of precedence; null unsets one.
  void SetVariables(const std::vector<std::string>& values, const std::vector<bool>& isSet) {
    // The old guards go before new ones are made. Otherwise a new guard would save a value set by
    // the previous case, and an old one would put its own value back over the new setting.
    env_.clear();
    for (int i = 0; i < kVariableCount; ++i)
      env_.push_back(std::make_unique<ScopedEnv>(kVariables[i], isSet[i] ? values[i].c_str() : nullptr));
  }
  // Unsets the other five, so that the folder depends on TMP alone, whatever the machine has set.
  void UseTmp(const std::string& dir) {
    SetVariables({dir, "", "", "", "", ""}, {true, false, false, false, false, false});
  }

  // Fills in paths that are known only at run time: {A} and {B} are folders made by SetUp, {M} is
  // one that is never created. Tokens such as {ROOT} pass through untouched and are replaced by
  // the caller.
  std::string Expand(const std::string& text) const {
    return Replace(
        Replace(Replace(Replace(text, "{A}", dirA()), "{B}", dirB()), "{M}", scratch_.Join("missing")), "{S}",
        kSep);
  }
  std::string dirA() const { return scratch_.Join("a"); }
  std::string dirB() const { return scratch_.Join("b"); }
  const ScratchDir& scratch() const { return scratch_; }

 private:
  ScratchDir scratch_;
  // Declared after scratch_ and so destroyed before it: the variables are restored before the
  // folder they may point to goes away.
  std::vector<std::unique_ptr<ScopedEnv>> env_;
};

// The buffer is filled with 'x' rather than zeros, so a missing terminator would show as a length
// mismatch instead of being hidden.
std::string NewName(const char* suffix, std::size_t bufferSize = kMaxPathChars) {
  std::vector<char> buffer(bufferSize + 1, 'x');
  std::size_t length = ZentGetTempFileName(bufferSize, buffer.data(), suffix);
  EXPECT_EQ(std::strlen(buffer.data()), length);
  return buffer.data();
}

// The last two fields differ where the candidate is printed as it was read but not used that way:
// a quoted TMP is shown with its quotes and used without them.
struct DirectoryCase {
  const char* what;
  const char* values[kVariableCount];  // null: unset
  const char* shown;                   // the candidate on the debug line
  const char* directory;               // "{TMPFALLBACK}" and "{ROOT}" as computed above
};

// Being set is what decides, not being usable. An empty or missing TMP ends the search even when
// the other five name a good folder, and the name then goes to the fallback instead of the next
// variable.
TEST_F(TempFilesTest, TakesTheDirectoryFromTheFirstVariableThatIsSet) {
  const DirectoryCase cases[] = {
      {"TMP first", {"{A}", "{B}", "{B}", "{B}", "{B}", "{B}"}, "{A}", "{A}"},
      {"then USERPROFILE", {nullptr, "{B}", "{A}", "{A}", "{A}", "{A}"}, "{B}", "{B}"},
      {"then HOME", {nullptr, nullptr, "{B}", "{A}", "{A}", "{A}"}, "{B}", "{B}"},
      {"then TEMP", {nullptr, nullptr, nullptr, "{B}", "{A}", "{A}"}, "{B}", "{B}"},
      {"then TMPDIR", {nullptr, nullptr, nullptr, nullptr, "{B}", "{A}"}, "{B}", "{B}"},
      {"then USER", {nullptr, nullptr, nullptr, nullptr, nullptr, "{B}"}, "{B}", "{B}"},
      {"none set", {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}, "/tmp", "{TMPFALLBACK}"},
      {"set but empty stops the search", {"", "{B}", "{B}", "{B}", "{B}", "{B}"}, "/tmp", "{TMPFALLBACK}"},
      {"a lone slash means /tmp", {nullptr, "/", "{B}", "{B}", "{B}", "{B}"}, "/tmp", "{TMPFALLBACK}"},
      {"missing TMP falls to the root", {"{M}", "{B}", "{B}", "{B}", "{B}", "{B}"}, "{M}", "{ROOT}"},
      {"missing candidate falls to the root",
       {nullptr, nullptr, "{M}", "{B}", "{B}", "{B}"},
       "{M}",
       "{ROOT}"},
      {"quoted TMP", {"\"{A}\"", "{B}", "{B}", "{B}", "{B}", "{B}"}, "\"{A}\"", "{A}"},
      {"quotes only count in TMP", {nullptr, "\"{B}\"", "{A}", "{A}", "{A}", "{A}"}, "\"{B}\"", "{ROOT}"},
      {"trailing separator", {"{A}{S}", "{B}", "{B}", "{B}", "{B}", "{B}"}, "{A}{S}", "{A}{S}"},
  };
  for (const DirectoryCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> values(kVariableCount);
    // Kept apart from the values because an unset variable and one set to an empty string give
    // different results.
    std::vector<bool> isSet(kVariableCount);
    for (int i = 0; i < kVariableCount; ++i) {
      isSet[i] = c.values[i] != nullptr;
      if (isSet[i]) values[i] = Expand(c.values[i]);
    }
    SetVariables(values, isSet);
    TempNameSources sources;
    sources.currentTime = FakeTime;
    sources.processId = FakePid;
    ResetTempFilesForTesting(&sources);

    ScopedDebug debug;
    std::string name;
    std::string output = CaptureOutput(scratch().Join("out.txt"), [&] { name = NewName(".pptx"); });

    // The fallback and the root are computed on the running machine, as both depend on the
    // platform and on whether /tmp exists.
    std::string directory =
        Replace(Replace(Expand(c.directory), "{TMPFALLBACK}", TmpFallback()), "{ROOT}", kRoot);
    // The whole output is compared, so any further line printed with debugging on would fail the
    // case.
    EXPECT_EQ("[Message] ZentGetTempFileName, TmpDir = \"" + Expand(c.shown) + "\"\n", output);
    EXPECT_EQ(JoinName(directory, "zntv-7-1000-41-2.pptx"), name);
  }
}

// A longer prefix than that of the name before restarts the counter at 2; an equal or shorter one
// lets it go on. The prefix with 41 has 15 characters, 18467 makes it 18 (restart), 6334 makes it
// 17 (goes on to 3), and 26500 makes it 18 again (restart).
TEST_F(TempFilesTest, NumbersRestartOnlyWhenThePrefixGrows) {
  UseTmp(dirA());
  struct Step {
    long long time;
    const char* name;
  };
  // The random numbers run 41, 18467, 6334, 26500, 19169, 15724, 11478 in every run.
  const Step steps[] = {
      {1000, "zntv-7-1000-41-2.wmv"},    {1000, "zntv-7-1000-18467-2.wmv"},  // longer: again at 2
      {1000, "zntv-7-1000-6334-3.wmv"},                                      // shorter: counts on
      {1000, "zntv-7-1000-26500-2.wmv"}, {1000, "zntv-7-1000-19169-3.wmv"},  // same length: counts on
      {1000, "zntv-7-1000-15724-4.wmv"}, {100000, "zntv-7-100000-11478-2.wmv"},
  };
  for (const Step& step : steps) {
    // Only the clock moves here. A reset would also restart the random numbers and the counter,
    // which this test has to see carried on.
    g_fakeTime = step.time;
    EXPECT_EQ(JoinName(dirA(), step.name), NewName(".wmv"));
  }
  // Names are recorded in the order they were handed out, one entry per call.
  ASSERT_EQ(sizeof steps / sizeof steps[0], TempFileList().size());
  EXPECT_EQ(JoinName(dirA(), steps[0].name), TempFileList().front());
}

TEST_F(TempFilesTest, SkipsNamesInUseWithOrWithoutTheSuffix) {
  struct Case {
    const char* what;
    // A trailing slash asks for a folder of that name instead of a file.
    std::vector<std::string> existing;
    const char* suffix;
    const char* name;
  };
  const Case cases[] = {
      {"nothing there", {}, ".wmv", "zntv-7-1000-41-2.wmv"},
      {"bare name exists", {"zntv-7-1000-41-2"}, ".wmv", "zntv-7-1000-41-3.wmv"},
      {"two bare names exist", {"zntv-7-1000-41-2", "zntv-7-1000-41-3"}, ".wmv", "zntv-7-1000-41-4.wmv"},
      {"the name with the suffix exists", {"zntv-7-1000-41-2.wmv"}, ".wmv", "zntv-7-1000-41-3.wmv"},
      {"another suffix does not count", {"zntv-7-1000-41-2.pptx"}, ".wmv", "zntv-7-1000-41-2.wmv"},
      {"a folder of that name", {"zntv-7-1000-41-2/"}, nullptr, "zntv-7-1000-41-3"},
      {"null suffix: the bare name", {}, nullptr, "zntv-7-1000-41-2"},
  };
  int caseNumber = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a folder of its own, so files left by an earlier case cannot make a number
    // look taken.
    std::string dir = scratch().Join("case" + std::to_string(++caseNumber));
    MakeDirectory(dir);
    UseTmp(dir);
    for (const std::string& file : c.existing) {
      if (file.back() == '/')
        MakeDirectory(JoinName(dir, file.substr(0, file.size() - 1)));
      else
        WriteTextFile(JoinName(dir, file), "taken");
    }
    TempNameSources sources;
    sources.currentTime = FakeTime;
    sources.processId = FakePid;
    ResetTempFilesForTesting(&sources);
    EXPECT_EQ(JoinName(dir, c.name), NewName(c.suffix));
    // Only the name handed out is recorded, not the numbers skipped on the way. The ASSERT also
    // guards the index on the next line.
    ASSERT_EQ(1u, TempFileList().size());
    EXPECT_EQ(JoinName(dir, c.name), TempFileList()[0]);
  }
}

TEST_F(TempFilesTest, RealNamesCarryTheProcessIdAndTheTime) {
  // Null brings back the real clock and process id, but the random numbers still start at 41, as
  // the end of the name shows.
  ResetTempFilesForTesting(nullptr);
  UseTmp(dirA());
  // The clock is read on both sides of the call because the second may change in between; a test
  // for one exact value would fail now and then.
  long long before = static_cast<long long>(std::time(nullptr));
  std::string name = NewName(".ppt");
  long long after = static_cast<long long>(std::time(nullptr));

  std::string start = JoinName(dirA(), "zntv-" + std::to_string(getpid()) + "-");
  // An ASSERT, as the positions computed below are only meaningful if the name starts this way.
  ASSERT_EQ(start, name.substr(0, start.size()));
  std::size_t timeEnd = name.find('-', start.size());
  ASSERT_NE(std::string::npos, timeEnd);
  long long stamp = std::stoll(name.substr(start.size(), timeEnd - start.size()));
  EXPECT_LE(before, stamp);
  EXPECT_GE(after, stamp);
  EXPECT_EQ("-41-2.ppt", name.substr(timeEnd));
  EXPECT_FALSE(PathExists(name));  // a name only: the file is not created
}

int g_takenCalls = 0;
// Reports every name as in use and counts the attempts, which forces the generator to run through
// its whole range without creating any files.
bool AllTaken(const char*) {
  ++g_takenCalls;
  return true;
}

TEST_F(TempFilesTest, LeavesAnEmptyBufferWhenNoNameCanBeProduced) {
  // With the prefix "zntv-7-1000-41-" (15 characters), a folder of 233 characters is the longest
  // that still leaves room for the separator, the number and the terminator.
  const std::size_t longest = 233;
  std::string base = scratch().Join("");
  // The scratch path must be shorter than 233 characters, because the subtraction is unsigned.
  std::string fits = base + std::string(longest - base.size(), 'd');
  std::string tooLong = fits + "e";
  // Both folders really exist, so the length alone separates the two cases and not a missing
  // folder.
  MakeDirectory(fits);
  MakeDirectory(tooLong);

  struct Case {
    const char* what;
    std::string tmp;
    bool allTaken;
    std::size_t bufferSize;
    bool produced;
  };
  // The name without its folder has 20 characters, so a buffer of 20 cannot even hold that. The
  // last two cases lie on either side of the limit: the full path needs its length plus one for
  // the terminator.
  const Case cases[] = {
      {"longest folder", fits, false, kMaxPathChars, true},
      {"folder one too long", tooLong, false, kMaxPathChars, false},
      {"every number taken", dirA(), true, kMaxPathChars, false},
      {"name longer than the buffer", dirA(), false, 20, false},
      {"buffer without room for the terminator", dirA(), false,
       JoinName(dirA(), "zntv-7-1000-41-2.wmv").size(), false},
      {"buffer exactly large enough", dirA(), false, JoinName(dirA(), "zntv-7-1000-41-2.wmv").size() + 1,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UseTmp(c.tmp);
    TempNameSources sources;
    sources.currentTime = FakeTime;
    sources.processId = FakePid;
    if (c.allTaken) sources.nameTaken = AllTaken;
    ResetTempFilesForTesting(&sources);
    g_takenCalls = 0;

    // Eight bytes more than the generator is told about. They must still be 'x' afterwards, which
    // shows that it kept to the size it was given.
    std::vector<char> buffer(c.bufferSize + 8, 'x');
    std::size_t length = ZentGetTempFileName(c.bufferSize, buffer.data(), ".wmv");
    for (std::size_t i = c.bufferSize; i < buffer.size(); ++i)
      ASSERT_EQ('x', buffer[i]) << "overrun at " << i;
    if (c.produced) {
      EXPECT_EQ(JoinName(c.tmp, "zntv-7-1000-41-2.wmv"), std::string(buffer.data()));
      EXPECT_EQ(1u, TempFileList().size());
    } else {
      // A failure shows in three ways that must agree: length zero, an empty string in the buffer
      // and nothing recorded for later removal.
      EXPECT_EQ(0u, length);
      EXPECT_EQ('\0', buffer[0]);
      EXPECT_TRUE(TempFileList().empty());
    }
    if (c.allTaken) {
      EXPECT_EQ(32767, g_takenCalls);  // every number of the range tried once, then given up
    }
  }
}

TEST_F(TempFilesTest, RemovesOnlyRecordedFilesAndToleratesMissingOnes) {
  UseTmp(dirA());
  std::string bystander = JoinName(dirA(), "keep.txt");
  WriteTextFile(bystander, "not ours");
  RemoveTempFiles();  // nothing recorded yet
  EXPECT_TRUE(PathExists(bystander));

  // Four kinds of recorded name: a file that exists, one never created, one deleted by somebody
  // else before the removal, and one without a suffix.
  std::string written = NewName(".wmv");
  std::string neverWritten = NewName(".wmv");
  std::string alreadyGone = NewName(".pptx");
  std::string last = NewName(nullptr);
  for (const std::string& path : {written, alreadyGone, last}) WriteTextFile(path, "scratch");
  ASSERT_TRUE(std::remove(alreadyGone.c_str()) == 0);

  // The removal leaves the list as it was, so the second pass meets only missing files. It must
  // stay silent then too, even with debugging on.
  for (int pass = 1; pass <= 2; ++pass) {
    SCOPED_TRACE(pass);
    ScopedDebug debug;
    EXPECT_EQ("", CaptureOutput(scratch().Join("out.txt"), RemoveTempFiles));
    for (const std::string& path : {written, neverWritten, alreadyGone, last})
      EXPECT_FALSE(PathExists(path)) << path;
    EXPECT_TRUE(PathExists(bystander));
    EXPECT_EQ((std::vector<std::string>{written, neverWritten, alreadyGone, last}), TempFileList());
  }
}

struct SeparatorCase {
  const char* text;
  bool withDoubleByte;  // the Shift-JIS lead bytes below, else none
  bool ends;
};

// Takes an unsigned char because these bytes are above 0x7F and would be negative in a signed
// char, where the comparisons would fail.
bool ShiftJisLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

TEST(EndsWithSeparatorByteTest, IgnoresTheSecondByteOfADoubleByteCharacter) {
  // The last byte alone cannot decide; the text has to be read from the start. In 81 81 5C the
  // first two bytes form one character, so 5C is a real separator, whereas a look back from the
  // end would pair it with the 81 before it.
  const SeparatorCase cases[] = {
      {"C:\\Temp\\", true, true},     {"C:\\Temp/", true, true},
      {"C:\\Temp", true, false},      {"", true, false},
      {"C:\\\x95\x5C", true, false},  // a character whose second byte is 0x5C
      {"C:\\\x95\x5C", false, true},  // the same bytes in a single-byte code page
      {"C:\\\x95\x5C\\", true, true}, {"C:\\\x95\x5C\x5C", true, true},
      {"C:\\x\x95", true, false},    // a lead byte cut off at the end
      {"\x81\x81\x5C", true, true},  // a pair whose second byte is a lead byte, then a real 0x5C
  };
  for (const SeparatorCase& c : cases)
    EXPECT_EQ(c.ends, EndsWithSeparatorByte(c.text, c.withDoubleByte ? ShiftJisLead : nullptr)) << c.text;
}

}  // namespace

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>

#include "util/temp_files_platform.h"

namespace {

TEST(DeadRunsTempFilesTest, OnlyFilesOfRunsThatAreGoneAreDeleted) {
  ScratchDir scratch;
  const pid_t dead = fork();
  // _exit skips the exit handlers and buffers copied from the parent, which would otherwise run or
  // be written a second time.
  if (dead == 0) _exit(0);
  ASSERT_GT(dead, 0);
  // Until it is waited for, an exited child keeps its process id and would still look alive.
  waitpid(dead, nullptr, 0);
  const std::string deadFile = scratch.Join("zntv-" + std::to_string(dead) + "-1000-41-2.wmv");
  const std::string liveFile = scratch.Join("zntv-" + std::to_string(getpid()) + "-1000-41-2.wmv");
  // Carries the dead process id but another prefix, so it has to survive.
  const std::string otherFile = scratch.Join("zntvx-" + std::to_string(dead) + "-1.wmv");
  for (const std::string& path : {deadFile, liveFile, otherFile}) WriteTextFile(path, "x");
  DeleteDeadRunsTempFiles(scratch.path(), "zntv-");
  EXPECT_EQ(kPathMissing, GetPathKind(deadFile.c_str()));
  EXPECT_NE(kPathMissing, GetPathKind(liveFile.c_str()));
  EXPECT_NE(kPathMissing, GetPathKind(otherFile.c_str()));
}

}  // namespace
#endif
