/*
 * Checks how an input argument becomes a list of files and how an output argument becomes an
 * output path for each job. MatchesWildcard judges a single name, while ExpandInputPattern and
 * ListDirectoryFiles search real folders and fill the caller's list. AssignOutputNames then joins
 * the folder and extension of the output argument to the base name of the input. Most tests are
 * tables whose rows are named in the failure text by the values streamed after the expectation.
 */
#include "app/input_expansion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/wildcard_match.h"
#include "unit/test_support.h"
#include "util/paths.h"

namespace {

const std::string kSep(1, kPathSeparator);

// A star must be able to take more characters after a first fit: for "*a*b" and "xaybzb", the b
// after y fits but leaves "zb" over, so the match has to go on to the final b. A question mark
// takes exactly one character, which is why "d?ck.pptx" accepts neither "dck.pptx" nor
// "deeck.pptx".
TEST(MatchesWildcardTest, FollowsTheWindowsSearchRules) {
  struct {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.pptx", "deck.pptx", true},
      {"*.pptx", "DECK.PPTX", true},
      {"*.PPTX", "deck.pptx", true},
      {"*.pptx", "deck.ppt", false},
      {"*.ppt", "deck.pptx", false},
      {"*.pptx", "deck.pptx.bak", false},
      {"d?ck.pptx", "deck.pptx", true},
      {"d?ck.pptx", "dck.pptx", false},
      {"d?ck.pptx", "deeck.pptx", false},
      {"?", "a", true},
      {"*.*", "notes", true},  // a name without a dot
      {"*.*", "deck.pptx", true},
      {"*.*", ".profile", true},
      {"deck.*", "deck", true},
      {"deck.*", "deck.pptx", true},
      {"deck.*", "decks", false},
      {"deck.?", "deck", false},  // only ".*" may stand for nothing
      {"*", "anything at all", true},
      {"slide*.png", "slide.png", true},
      {"slide*.png", "slide001.png", true},
      {"slide*.png", "myslide1.png", false},
      {"*a*b", "xaybzb", true},  // the first "b" is not the last one
      {"*a*b", "xaybzc", false},
      {"a*b*c", "abxbxcx", false},
      {"[ab].txt", "a.txt", false},  // brackets are ordinary characters
      {"[ab].txt", "[AB].TXT", true},
      {"\xC4*", "\xE4x", false},  // only ASCII letters fold
      {"", "x", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.matches, MatchesWildcard(c.pattern, c.name)) << c.pattern << " vs " << c.name;
}

TEST(FileExistsTest, OnlyReadableFilesExist) {
  ScratchDir scratch;
  WriteTextFile(scratch.Join("deck.pptx"), "x");
  MakeDirectory(scratch.Join("folder"));
  struct {
    std::string path;
    int exists;
  } cases[] = {
      {scratch.Join("deck.pptx"), 1}, {scratch.Join("folder"), 0}, {scratch.Join("nope.pptx"), 0}, {"", 0}};
  for (const auto& c : cases) EXPECT_EQ(c.exists, FileExists(c.path.c_str())) << c.path;
  // A null path is valid input and counts as a file that does not exist.
  EXPECT_EQ(0, FileExists(nullptr));
}

// A folder of decks, other files and subfolders whose names match the same patterns.
class ExpansionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"deck.pptx", "Deck2.PPTX", "deck.ppt", "a..b.pptx", "notes", "slide001.png",
                             "slide002.png", "100%.pptx", "1000.pptx", "talk-old.pdf"})
      WriteTextFile(scratch_.Join(name), "x");
    for (const char* name : {"folder.pptx", "slide003.png", "only", "only/a.pptx", "only/b"})
      MakeDirectory(scratch_.Join(name));
  }

  // The scratch folder's path of each name, in byte order.
  std::vector<std::string> In(std::vector<std::string> names) const {
    for (std::string& name : names) name = scratch_.path() + kSep + name;
    std::sort(names.begin(), names.end());
    return names;
  }

  // Expected and found lists are both sorted before they are compared, so these tests do not
  // depend on the order in which a search returns its files.
  static std::vector<std::string> Sorted(std::vector<std::string> files) {
    std::sort(files.begin(), files.end());
    return files;
  }

  ScratchDir scratch_;
};

// The pair "100%.pptx" and "1000.pptx" guards the order of the checks: cutting the first name at
// "%" before looking for the file itself would search for "100*.pptx" and return both.
TEST_F(ExpansionTest, ExpandsPatternsAndTemplatesToFilesOnly) {
  struct {
    const char* path;  // below the scratch folder
    std::vector<std::string> files;
  } cases[] = {
      {"*.pptx", {"deck.pptx", "Deck2.PPTX", "a..b.pptx", "100%.pptx", "1000.pptx"}},
      {"*.PPTX", {"deck.pptx", "Deck2.PPTX", "a..b.pptx", "100%.pptx", "1000.pptx"}},
      {"*.*",
       {"deck.pptx", "Deck2.PPTX", "deck.ppt", "a..b.pptx", "notes", "slide001.png", "slide002.png",
        "100%.pptx", "1000.pptx", "talk-old.pdf"}},
      // A numbered-name template: the name is cut at "%" and searched with "*"; folders stay out.
      {"slide%03d.png", {"slide001.png", "slide002.png"}},
      // A missing file stands for the files that begin with its name and carry its extension.
      {"talk.pdf", {"talk-old.pdf"}},
      {"d?ck.ppt", {"deck.ppt"}},
      {"*.ppt", {"deck.ppt"}},  // never a ".pptx" through its 8.3 alias
      {"deck.pptx", {"deck.pptx"}},
      // An existing name with "%" is that file alone, not a "100*.pptx" search.
      {"100%.pptx", {"100%.pptx"}},
      {"only/*", {}},
      {"only/*.*", {}},
      {"folder*", {}},
      {"missing/*.pptx", {}},
      {"*.xyz", {}},
  };
  for (const auto& c : cases) {
    std::string path = scratch_.path() + kSep + c.path;
    std::vector<std::string> files;
    int count = ExpandInputPattern(path.c_str(), files);
    EXPECT_EQ(In(c.files), Sorted(files)) << c.path;
    // The list starts empty here, so its size is also the number of files found for the row.
    EXPECT_EQ(static_cast<int>(files.size()), count) << c.path;
  }
}

TEST_F(ExpansionTest, RelativePatternsGiveRelativePaths) {
  MakeDirectory(scratch_.Join("decks"));
  WriteTextFile(scratch_.Join("decks") + kSep + "x.pptx", "x");
  ScopedCurrentDirectory here(scratch_.path());
  struct {
    const char* pattern;
    std::vector<std::string> files;
  } cases[] = {
      {"slide*.png", {"slide001.png", "slide002.png"}},
      {"decks/*.pptx", {"decks/x.pptx"}},
      {"decks/*", {"decks/x.pptx"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> files;
    ExpandInputPattern(c.pattern, files);
    EXPECT_EQ(c.files, Sorted(files)) << c.pattern;
  }
}

TEST_F(ExpansionTest, ListingReplacesTheListAndIgnoresAnEmptyPattern) {
  // The old entry tells two outcomes apart: an empty or null pattern returns 0 and leaves the list
  // alone, while a real search clears it first.
  std::vector<std::string> files = {"stale entry"};
  EXPECT_EQ(0, ListDirectoryFiles("", files));
  EXPECT_EQ(0, ListDirectoryFiles(nullptr, files));
  EXPECT_EQ(std::vector<std::string>{"stale entry"}, files);

  std::string pattern = scratch_.path() + kSep + "slide*.png";
  EXPECT_EQ(2, ListDirectoryFiles(pattern.c_str(), files));
  EXPECT_EQ(In({"slide001.png", "slide002.png"}), Sorted(files));

  // Expanding an existing file appends to what the caller had.
  std::vector<std::string> appended = {"first"};
  std::string deck = scratch_.Join("deck.pptx");
  // The result is the size of the whole list, not the number of files added: one entry was there,
  // one is appended, and 2 comes back.
  EXPECT_EQ(2, ExpandInputPattern(deck.c_str(), appended));
  EXPECT_EQ(deck, appended.back());
}

// Runs a single job through AssignOutputNames. The empty output path is what marks the job as
// still needing a name.
std::string AssignOne(const std::string& outputArgument, const std::string& input) {
  std::vector<ConversionJob> jobs = {{input, ""}};
  AssignOutputNames(outputArgument.c_str(), jobs);
  return jobs[0].outputPath;
}

// An argument that is an existing folder is used whole, and otherwise its last part is dropped and
// the rest is the folder. So "out" gives "out/deck.pdf", while "plain", which does not exist,
// gives "deck.pdf" beside it. The extension comes from the argument if it has one, even from a
// folder such as "out.x", and is ".pdf" if not.
TEST(AssignOutputNamesTest, TakesFolderAndExtensionFromTheOutputArgument) {
  ScratchDir scratch;
  const std::string p = scratch.path() + kSep;
  MakeDirectory(p + "out");
  MakeDirectory(p + "out.x");
  WriteTextFile(p + "old.avi", "x");
  struct {
    std::string outputArgument;
    std::string input;
    std::string output;
  } cases[] = {
      {p + "out", "D:\\in\\deck.pptx", p + "out" + kSep + "deck.pdf"},
      {p + "out" + kSep, "D:\\in\\deck.pptx", p + "out" + kSep + "deck.pdf"},
      {p + "out.x", "D:\\in\\deck.pptx", p + "out.x" + kSep + "deck.x"},
      {p + "new.mp4", "D:\\in\\deck.pptx", p + "deck.mp4"},
      {p + "*.wmv", "D:\\in\\deck.ppt", p + "deck.wmv"},
      {p + "old.avi", "D:\\in\\deck.odp", p + "deck.avi"},
      {p + "plain", "D:\\in\\deck.pptx", p + "deck.pdf"},
      // Windows-style arguments, whatever the platform.
      {"D:\\out\\x.mp4", "D:\\in\\deck.pptx", "D:\\out\\deck.mp4"},
      {"D:\\out\\x.mp4", "D:\\deck.pptx", "D:\\out\\deck.mp4"},  // an input at the drive root
      {"D:\\out\\\\*.wmv", "D:\\in\\deck.pptx", "D:\\out\\deck.wmv"},
      {"D:\\a\\..\\out\\x.mp4", "D:\\in\\deck.pptx", "D:\\a\\..\\out\\deck.mp4"},
      {"\\\\srv\\share\\x.mp4", "D:\\in\\deck.pptx", "\\\\srv\\share\\deck.mp4"},
      {"D:x.mp4", "D:\\in\\deck.pptx", "D:deck.mp4"},
      // The input's own name: a relative folder, dots inside, none, or only a leading one.
      {"/o/x.mp4", "decks/deck.pptx", "/o/deck.mp4"},
      {"/o/x.mp4", "my.talk.v2.pptx", "/o/my.talk.v2.mp4"},
      {"/o/x.mp4", "notes", "/o/notes.mp4"},
      {"/o/x.mp4", "/in/.profile", "/o/.profile.mp4"},
      {"/o/x", "/in/deck.pptx", "/o/deck.pdf"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.output, AssignOne(c.outputArgument, c.input)) << c.outputArgument;
}

TEST(AssignOutputNamesTest, AnEmptyArgumentMeansTheCurrentDirectory) {
  ScratchDir scratch;
  ScopedCurrentDirectory here(scratch.path());
  // The expected folder is asked from CurrentDirectory instead of the scratch path, because the
  // system may report the same folder under another spelling, for example when a parent is a
  // symbolic link.
  EXPECT_EQ(CurrentDirectory() + kSep + "deck.pdf", AssignOne("", "D:\\in\\deck.pptx"));
}

// A job that arrives with an output path keeps it. The names are not made unique: deck.ppt and
// deck.pptx share a base name, so both get "/out/deck.mp4". An empty job list is accepted.
TEST(AssignOutputNamesTest, KeepsGivenOutputsAndNamesTwinsAlike) {
  ScratchDir scratch;
  std::vector<ConversionJob> jobs = {
      {"/in/deck.ppt", ""}, {"/in/deck.pptx", ""}, {"/in/a.pptx", scratch.path()}};
  AssignOutputNames("/out/x.mp4", jobs);
  EXPECT_EQ("/out/deck.mp4", jobs[0].outputPath);
  EXPECT_EQ("/out/deck.mp4", jobs[1].outputPath);
  EXPECT_EQ(scratch.path(), jobs[2].outputPath);

  std::vector<ConversionJob> none;
  AssignOutputNames("/out/x.mp4", none);
  EXPECT_TRUE(none.empty());
}

TEST(AssignOutputNamesTest, RefusesNamesBeyondThePathLimit) {
  const std::string folder = "D:\\" + std::string(240, 'f') + "\\";  // 244 characters
  // The folder takes 3 + 240 + 1 = 244 characters and ".mp4" takes 4, so 259 - 244 - 4 leaves 11
  // for the name. One more "n" makes 260 and must be refused.
  const std::string fits(259 - folder.size() - 4, 'n');              // with ".mp4": 259 in all
  struct {
    std::string outputArgument;
    std::string inputName;
    std::string output;  // empty: refused
    std::string line;
  } cases[] = {
      {folder + "x.mp4", fits, folder + fits + ".mp4", ""},
      {folder + "x.mp4", fits + "n", "",
       "[Error] The output path for \"D:\\in\\" + fits + "n.pptx\" would be longer than 259 characters.\n"},
      {"D:\\" + std::string(256, 'f') + "\\x.mp4", "deck", "",
       "[Error] The output folder path is longer than 259 characters.\n"},
  };
  // In the last row the folder is 3 + 256 + 1 = 260 characters with its closing backslash, so it
  // is refused by itself, whatever the input name. A refused job keeps an empty output path and
  // the reason goes to standard output.
  for (const auto& c : cases) {
    std::vector<ConversionJob> jobs = {{"D:\\in\\" + c.inputName + ".pptx", ""}};
    testing::internal::CaptureStdout();
    AssignOutputNames(c.outputArgument.c_str(), jobs);
    EXPECT_EQ(c.line, testing::internal::GetCapturedStdout()) << c.inputName.size();
    EXPECT_EQ(c.output, jobs[0].outputPath) << c.inputName.size();
  }
}

}  // namespace
