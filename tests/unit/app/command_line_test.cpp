/*
 * Checks how program arguments become options and paths, from single number texts through the
 * table-driven parser to the whole startup call. The parser edits the argument array in place:
 * options it knows are taken out with their values, the rest moves down and the count shrinks, so
 * the tests look at both the stored values and what remains. Argv supplies such an array, and
 * KindsTable a table with its own targets. The startup tests share one options object, which has
 * to be reset before each run.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "unit/test_support.h"
#include "util/debug_print.h"

namespace {

// argv as main() receives it: writable pointers, null after the last.
class Argv {
 public:
  // The pointers lead into words_, so words_ must not change once they are taken, and a copied
  // Argv would still point at the original's text.
  explicit Argv(std::vector<std::string> words) : words_(std::move(words)) {
    for (std::string& word : words_) pointers_.push_back(&word[0]);
    pointers_.push_back(nullptr);
  }
  int argc() const { return static_cast<int>(words_.size()); }
  char** argv() { return pointers_.data(); }
  std::vector<std::string> Remaining(int count) const {
    return std::vector<std::string>(pointers_.begin(), pointers_.begin() + count);
  }

 private:
  std::vector<std::string> words_;
  std::vector<char*> pointers_;
};

// A sign or a point alone passes as a number, but an exponent needs digits: "1e5" is a float text,
// "1e" and "1e+" are not.
TEST(IsNumberTextTest, AcceptsTheDocumentedForms) {
  struct {
    const char* text;
    int isInteger;
    int isFloat;
  } cases[] = {
      {"", 1, 1},      {"+", 1, 1},   {"-12", 1, 1},    {"007", 1, 1}, {"1.5", 0, 1},  {".", 0, 1},
      {"-.5", 0, 1},   {"1e5", 0, 1}, {"1.5E-3", 0, 1}, {"1e", 0, 0},  {"1e+", 0, 0},  {"e5", 0, 0},
      {"1.2.3", 0, 0}, {"12a", 0, 0}, {"+-1", 0, 0},    {" 1", 0, 0},  {"1e5x", 0, 0}, {"5.", 0, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.isInteger, IsIntegerText(c.text)) << '"' << c.text << '"';
    EXPECT_EQ(c.isFloat, IsFloatText(c.text)) << '"' << c.text << '"';
  }
}

// A table with every kind, for the parser's own rules.
struct KindsTable {
  int flag = 0;
  int count = -1;
  double ratio = -1;
  char name[5] = "none";
  int hidden = 0;
  // The rows hold addresses of this object's own fields, so a copied table would store into the
  // original. The row with the null name ends the table, and a test below picks rows[5] by index,
  // so the order matters.
  ArgTableEntry rows[7] = {
      {"-f", ArgFlag, &flag, 0, "a flag"},
      {"-n", ArgInt, &count, 0, "a number"},
      {"-r", ArgFloat, &ratio, 0, nullptr},
      {"-s", ArgString, name, sizeof name, "a name"},
      {"-x", ArgFlag + 4, &hidden, 0, "listed, never parsed"},
      {"-bad", 9, nullptr, 0, nullptr},
      {nullptr, 0, nullptr, 0, nullptr},
  };
};

// A result of 0 still leaves a usable array: for "-n 4x" the option goes and "4x" stays, and when
// the value is missing only the option goes.
TEST(ParseArgTableTest, RemovesOptionsAndKeepsPositionalArguments) {
  struct {
    std::vector<std::string> args;
    std::vector<std::string> remaining;
    int result;
  } cases[] = {
      {{"prog", "in", "-f", "out"}, {"prog", "in", "out"}, 1},
      {{"prog", "-n", "42", "-r", "2.5", "in"}, {"prog", "in"}, 1},
      {{"prog", "-s", "abcdefgh", "in"}, {"prog", "in"}, 1},
      // A refused value stays and is then an ordinary argument.
      {{"prog", "-n", "4x", "in"}, {"prog", "4x", "in"}, 0},
      {{"prog", "in", "-n"}, {"prog", "in"}, 0},
      {{"prog", "in", "-s"}, {"prog", "in"}, 0},
      // "--" ends the options; what follows is positional even when it looks like one.
      {{"prog", "-f", "--", "-f", "-n"}, {"prog", "-f", "-n"}, 1},
      // Case, abbreviations and unknown words are positional arguments; hidden rows never match.
      {{"prog", "-F", "-fl", "-q", "-x"}, {"prog", "-F", "-fl", "-q", "-x"}, 1},
      {{"prog", "-f", "-f"}, {"prog"}, 1},
  };
  for (auto& c : cases) {
    KindsTable table;
    Argv argv(c.args);
    int argc = argv.argc();
    EXPECT_EQ(c.result, ParseArgTable(table.rows, &argc, argv.argv())) << c.args[1];
    EXPECT_EQ(c.remaining, argv.Remaining(argc)) << c.args[1];
    // The closing null must move down with the arguments, so that the array still ends where argc
    // says.
    EXPECT_EQ(nullptr, argv.argv()[argc]);
  }
}

TEST(ParseArgTableTest, StoresValuesOfEachKind) {
  KindsTable table;
  // "-7" is taken as the value of -n although it starts like an option. The hidden -x is left
  // over, which is why two arguments remain.
  Argv argv({"prog", "-f", "-n", "-7", "-r", "1.5e2", "-s", "abcdefgh", "-x"});
  int argc = argv.argc();
  ASSERT_EQ(1, ParseArgTable(table.rows, &argc, argv.argv()));
  EXPECT_EQ(1, table.flag);
  EXPECT_EQ(-7, table.count);
  EXPECT_DOUBLE_EQ(150.0, table.ratio);
  EXPECT_STREQ("abcd", table.name);  // cut to the target's capacity
  EXPECT_EQ(0, table.hidden);
  EXPECT_EQ(2, argc);
}

TEST(ParseArgTableTest, AnUnknownKindIsNeverMatchedAndReportedWhenConsumed) {
  KindsTable table;
  Argv argv({"prog", "-bad", "in"});
  int argc = argv.argc();
  EXPECT_EQ(nullptr, FindArgEntry(table.rows, "-bad"));
  testing::internal::CaptureStdout();
  // Called directly, because the lookup above never returns this row. The word at index 1 is
  // removed and the result is 1 despite the message.
  EXPECT_EQ(1, ConsumeArg(&table.rows[5], 1, &argc, argv.argv()));
  EXPECT_EQ("Internal error in arg table\n", testing::internal::GetCapturedStdout());
  EXPECT_EQ((std::vector<std::string>{"prog", "in"}), argv.Remaining(argc));
}

// A row without a description keeps its padding but gets no colon, and an unknown kind gets no
// value tag. Rows the parser never matches are listed all the same.
TEST(PrintUsageTest, AlignsDescriptionsAndShowsValueTags) {
  KindsTable table;
  testing::internal::CaptureStdout();
  PrintUsage("tool", "<in>", table.rows);
  EXPECT_EQ(
      "Usage: tool [options] <in>\n"
      "  -f           : a flag\n"
      "  -n <int>     : a number\n"
      "  -r <fp>      \n"
      "  -s <string>  : a name\n"
      "  -x           : listed, never parsed\n"
      "  -bad         \n",
      testing::internal::GetCapturedStdout());

  ArgTableEntry empty[] = {{nullptr, 0, nullptr, 0, nullptr}};
  testing::internal::CaptureStdout();
  PrintUsage("tool", nullptr, empty);
  EXPECT_EQ("Usage: tool [options]\n", testing::internal::GetCapturedStdout());
}

// The program's table binds to one ProgramOptions for the whole process, as in the program.
class StartupTest : public ::testing::Test {
 protected:
  // Tests also call this between runs, because gtest calls it only once per test and options set
  // by one run would otherwise carry over to the next.
  void SetUp() override {
    options = ProgramOptions();
    g_debug = 0;
  }
  // g_debug is global, so it is cleared again for tests outside this fixture.
  void TearDown() override { g_debug = 0; }

  // The argument texts are gone when this returns, so what the tests read afterwards must have
  // been stored in options.
  int Run(std::vector<std::string> args, std::string* printed = nullptr) {
    Argv argv(std::move(args));
    testing::internal::CaptureStdout();
    int result = StartupAndParseCommandLine(&options, argv.argc(), argv.argv());
    std::string text = testing::internal::GetCapturedStdout();
    if (printed) *printed = text;
    return result;
  }

  static ProgramOptions options;
  ScratchDir scratch;
};
ProgramOptions StartupTest::options;

TEST_F(StartupTest, PrintsTheBlockAndStopsForHelpOrAWrongArgumentCount) {
  const std::vector<std::vector<std::string>> cases = {
      {"slidarex"},
      {"slidarex", "-skip"},
      {"slidarex", "a", "b", "c"},
      {"slidarex", "-v", "a.ppt", "a.pdf"},
      {"slidarex", "a.ppt", "-?"},
      {"slidarex", "--help"},
  };
  for (const auto& args : cases) {
    std::string printed;
    SetUp();
    EXPECT_EQ(0, Run(args, &printed)) << args.size();
    // Position 0 means that the output starts with the block, with no message before it.
    EXPECT_EQ(0u, printed.find("Product Name: Slidarex\n")) << printed;
  }
}

TEST_F(StartupTest, AnEmptyInputEndsTheRunSilently) {
  std::string printed;
  EXPECT_EQ(0, Run({"slidarex", ""}, &printed));
  EXPECT_EQ("", printed);
}

TEST_F(StartupTest, DerivesTheDefaultOutputAndMakesPathsAbsolute) {
  ScopedCurrentDirectory cd(scratch.path());
  // Read back from the system instead of taken from scratch.path(), since the two can differ when
  // the path holds a symbolic link.
  std::string here = CurrentDirectory();
  std::string sep(1, kPathSeparator);
  WriteTextFile(scratch.Join("talk.pptx"), "deck");

  ASSERT_EQ(1, Run({"slidarex", "talk.pptx"}));
  EXPECT_EQ(here + sep + "talk.pptx", options.inputPath);
  EXPECT_EQ(here + sep + "talk.wmv", options.outputPath);

  // A pattern stays relative, its default output does not.
  SetUp();
  ASSERT_EQ(1, Run({"slidarex", "*.pptx", "-skip"}));
  EXPECT_STREQ("*.pptx", options.inputPath);
  EXPECT_EQ(here + sep + "*.wmv", options.outputPath);
  EXPECT_EQ(1, options.skipExisting);

  // A path with a colon stays exactly as typed.
  SetUp();
  ASSERT_EQ(1, Run({"slidarex", "X:\\decks\\a.ppt", "Y:out.mp4"}));
  EXPECT_STREQ("X:\\decks\\a.ppt", options.inputPath);
  EXPECT_STREQ("Y:out.mp4", options.outputPath);
  SetUp();
  ASSERT_EQ(1, Run({"slidarex", "X:\\decks\\a.ppt"}));
  EXPECT_STREQ("X:\\decks\\a.wmv", options.outputPath);
}

TEST_F(StartupTest, AFolderWithATrailingSeparatorGetsTheOutputBesideIt) {
  ScopedCurrentDirectory cd(scratch.path());
  std::string here = CurrentDirectory();
  std::string sep(1, kPathSeparator);
  MakeDirectory(scratch.Join("decks"));
  ASSERT_EQ(1, Run({"slidarex", "decks" + sep}));
  EXPECT_EQ(here + sep + "decks" + sep, options.inputPath);
  // The separator is dropped before the extension is added: "decks/" gives "decks.wmv", not a file
  // inside the folder.
  EXPECT_EQ(here + sep + "decks.wmv", options.outputPath);
#ifndef _WIN32
  // A relative pattern with a folder part is made absolute: only then does it split on '/'.
  SetUp();
  ASSERT_EQ(1, Run({"slidarex", "decks/*.pptx"}));
  EXPECT_EQ(here + "/decks/*.pptx", options.inputPath);
  EXPECT_EQ(here + "/decks/*.wmv", options.outputPath);
#endif
}

TEST_F(StartupTest, DebugEchoesTheCommandLineAsReceived) {
  std::string printed;
  ASSERT_EQ(1, Run({"/opt/slidarex", "-debug", "X:a b.ppt", "X:out.pdf"}, &printed));
  // The echo includes the program name and -debug itself, so it has to show the arguments as they
  // were before the parser took options out.
  EXPECT_EQ(
      "Reading Command Line options...\n"
      "\n\"/opt/slidarex\" \"-debug\" \"X:a b.ppt\" \"X:out.pdf\" \n",
      printed);
}

TEST_F(StartupTest, RefusesPathsLongerThanTheBuffers) {
  std::string longInput = "X:\\" + std::string(300, 'a') + ".ppt";
  std::string printed;
  EXPECT_EQ(0, Run({"slidarex", longInput, "X:\\out.pdf"}, &printed));
  EXPECT_EQ("[Error] The input path is longer than 259 characters.\n", printed);

  SetUp();
  EXPECT_EQ(0, Run({"slidarex", "X:\\in.ppt", "X:\\" + std::string(3000, 'b')}, &printed));
  EXPECT_EQ("[Error] The output path is longer than 259 characters.\n", printed);

  // Short as typed, too long once made absolute.
  ScopedCurrentDirectory cd(scratch.path());
  SetUp();
  // The name has 263 characters less the folder's length, so folder, separator and name always
  // come to 264. The folder must be shorter than 263 characters, or the unsigned subtraction wraps
  // to a huge size.
  std::string name(258 - CurrentDirectory().size() + 5, 'c');
  EXPECT_EQ(0, Run({"slidarex", "X:\\in.ppt", name}, &printed));
  EXPECT_EQ("[Error] The output path is longer than 259 characters.\n", printed);
}

}  // namespace
