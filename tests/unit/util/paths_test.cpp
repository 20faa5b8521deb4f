/*
 * Covers the path functions in two groups. Splitting, joining and comparing work on text alone and
 * are checked with tables, including what they leave in the output when a result does not fit. The
 * PathFilesTest fixture gives the others a scratch folder, where they resolve, classify, copy and
 * read real files. The program path is shared by the whole process, so the test that sets it to a
 * scratch name puts the test binary's path back at its end.
 */
#include "util/paths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "unit/test_support.h"

namespace {

// The four parts in order always add up to `path` again; no character is dropped or added.
struct SplitCase {
  const char* path;
  const char* drive;
  const char* dir;
  const char* fname;
  const char* ext;
};

TEST(SplitPathTest, SplitsLikeTheWindowsRuntime) {
  // The first part is not always a drive letter: "work\talk.pptx" gives "work" and "/a/b/c.txt"
  // gives "/a". When no second separator follows it, the folder is empty and the separator stays
  // with the name, so "D:\talk.pptx" has the name "\talk". Code that uses the name alone has to
  // expect this.
  const SplitCase cases[] = {
      {"D:\\work\\deck\\talk.pptx", "D:", "\\work\\deck\\", "talk", ".pptx"},
      {"D:\\talk.pptx", "D:", "", "\\talk", ".pptx"},
      {"talk.pptx", "", "", "talk", ".pptx"},
      {"work\\talk.pptx", "work", "", "\\talk", ".pptx"},
      {"D:talk.pptx", "", "", "D:talk", ".pptx"},
      {"\\\\srv\\share\\talk.ppt", "", "\\\\srv\\share\\", "talk", ".ppt"},
      {"/a/b/c.txt", "/a", "/b/", "c", ".txt"},
      {"/tmp", "/tmp", "", "", ""},
      {"D:\\work\\.profile", "D:", "\\work\\", ".profile", ""},
      {"D:\\work\\a.b.c", "D:", "\\work\\", "a.b", ".c"},
      {"D:\\work\\deck\\", "D:", "\\work\\deck\\", "", ""},
      {"D:\\", "D:", "", "\\", ""},
      {"D:\\a.b\\file", "D:", "\\a.b\\", "file", ""},
      {"", "", "", "", ""},
  };
  for (const SplitCase& c : cases) {
    // One size is passed for all four outputs, so they must be equally large.
    char drive[kMaxPathChars], dir[kMaxPathChars], fname[kMaxPathChars], ext[kMaxPathChars];
    ASSERT_TRUE(SplitPath(c.path, drive, dir, fname, ext, kMaxPathChars)) << c.path;
    EXPECT_STREQ(c.drive, drive) << c.path;
    EXPECT_STREQ(c.dir, dir) << c.path;
    EXPECT_STREQ(c.fname, fname) << c.path;
    EXPECT_STREQ(c.ext, ext) << c.path;
  }
}

TEST(SplitPathTest, NullOutputsAreSkippedAndOversizedPartsRefused) {
  char ext[8];
  EXPECT_TRUE(SplitPath("D:\\x\\talk.pptx", nullptr, nullptr, nullptr, ext, sizeof ext));
  EXPECT_STREQ(".pptx", ext);

  // A part longer than the buffers empties every output instead of writing past one.
  char fname[8] = "junk", dir[8] = "junk";
  // "averylongname" has 13 characters and the buffer takes 7 plus the NUL. The extension would
  // have fitted, yet it is emptied too, so a caller never sees a partial split.
  EXPECT_FALSE(SplitPath("D:\\x\\averylongname.pptx", nullptr, dir, fname, ext, sizeof fname));
  EXPECT_STREQ("", fname);
  EXPECT_STREQ("", dir);
  EXPECT_STREQ("", ext);
}

// A null part and an empty one differ: "name." loses its dot with a null extension but keeps it
// with an empty one.
struct MakeCase {
  const char* drive;
  const char* dir;
  const char* fname;
  const char* ext;
  const char* result;
};

TEST(MakePathTest, JoinsPartsCollapsingSeparatorsAndDots) {
  // Missing separators and the dot before the extension are added, and runs of either collapse to
  // one: "a..b" with "pdf" gives "a.b.pdf". A separator at the start of the name is kept after the
  // added one, hence "D:\\talk.pptx" with two. Paths with forward slashes keep them.
  const MakeCase cases[] = {
      {"D:", "\\work\\deck\\", "talk", ".pptx", "D:\\work\\deck\\talk.pptx"},
      {"D:", "", "\\talk", ".pptx", "D:\\\\talk.pptx"},
      // A network folder keeps its double separator.
      {"", "\\\\srv\\share\\", "talk", ".ppt", "\\\\srv\\share\\talk.ppt"},
      {nullptr, "dir", "f", ".x", "\\dir\\f.x"},
      {"D:", "out", "a..b", "pdf", "D:\\out\\a.b.pdf"},
      {"D:", "\\a\\\\b\\", "x", "..y", "D:\\a\\b\\x.y"},
      {"D:", "\\out\\", "name.", nullptr, "D:\\out\\name"},
      {"D:", "\\out\\", "name.", "", "D:\\out\\name."},
      {"D:", "\\out", nullptr, nullptr, "D:\\out\\"},
      {"", "", "x...", nullptr, "x"},
      {"", "", ".", nullptr, "."},
      {"/a", "/b/", "c", ".txt", "/a/b/c.txt"},
      {"", "", "", ".x", ".x"},
      {"", "\\single\\", "f", "", "\\single\\f"},
  };
  for (const MakeCase& c : cases) {
    // Filled beforehand, so that a call that writes nothing cannot pass.
    char dest[kMaxPathChars] = "junk";
    ASSERT_TRUE(MakePath(dest, c.drive, c.dir, c.fname, c.ext, sizeof dest)) << c.result;
    EXPECT_STREQ(c.result, dest);
  }
  MakePath(nullptr, "D:", "x", "y", ".z");  // a null destination is no error
}

TEST(MakePathTest, RefusesAResultThatDoesNotFit) {
  char dest[10] = "junk";
  // The result would be 17 characters long; a refusal leaves an empty string, not a cut path.
  EXPECT_FALSE(MakePath(dest, "D:", "\\work\\", "talk", ".pptx", sizeof dest));
  EXPECT_STREQ("", dest);
  EXPECT_TRUE(MakePath(dest, "D:", "", "abc", ".pp", sizeof dest));  // nine characters and the NUL
  EXPECT_STREQ("D:\\abc.pp", dest);
}

// SplitPath leaves the drive empty and puts the double separator into the folder part, so the path
// survives only because MakePath does not collapse a separator pair at the start.
TEST(SplitAndMakeTest, RoundTripKeepsAUncPath) {
  const char* path = "\\\\srv\\share\\decks\\talk.ppt";
  char drive[kMaxPathChars], dir[kMaxPathChars], fname[kMaxPathChars], ext[kMaxPathChars];
  SplitPath(path, drive, dir, fname, ext, kMaxPathChars);
  char joined[kMaxPathChars];
  MakePath(joined, drive, dir, fname, ext, sizeof joined);
  EXPECT_STREQ(path, joined);
}

TEST(ComparePathsNoCaseTest, FoldsOnlyAsciiLetters) {
  EXPECT_EQ(0, ComparePathsNoCase("D:\\Work\\TALK.pptx", "d:\\work\\talk.PPTX"));
  EXPECT_NE(0, ComparePathsNoCase("\xC4", "\xE4"));  // Ä and ä in the ANSI code page
  EXPECT_LT(ComparePathsNoCase("abc", "abcd"), 0);
  EXPECT_GT(ComparePathsNoCase("abcd", "ABC"), 0);
  // The result is the difference of the first unequal characters after folding, here 1, and not
  // just a sign.
  EXPECT_EQ('b' - 'a', ComparePathsNoCase("B", "a"));
  EXPECT_EQ(0, ComparePathsNoCase("", ""));
}

class PathFilesTest : public ::testing::Test {
 protected:
  ScratchDir scratch;
};

TEST_F(PathFilesTest, GetFullPathJoinsRelativePathsToTheCurrentDirectory) {
  ScopedCurrentDirectory cd(scratch.path());
  // Asked of the system instead of taken from `scratch`, because it may report the folder under
  // another name, for example when the temporary folder is reached through a link.
  std::string here = CurrentDirectory();
  std::string sep(1, kPathSeparator);
  // Only "./" is dropped from the front; ".\" stays in the result. A leading backslash does not
  // make a path absolute, while a leading slash or a drive letter with its colon does, even in
  // "E:x.ppt".
  struct {
    const char* path;
    std::string expected;
  } cases[] = {
      {"talk.pptx", here + sep + "talk.pptx"},
      {"./talk.pptx", here + sep + "talk.pptx"},
      {".\\talk.pptx", here + sep + ".\\talk.pptx"},
      {"\\talk.pptx", here + sep + "\\talk.pptx"},
      {"E:x.ppt", "E:x.ppt"},
      {"/x.ppt", "/x.ppt"},
  };
  for (const auto& c : cases) {
    char dest[kMaxPathChars] = "";
    ASSERT_NE(nullptr, GetFullPath(dest, c.path, sizeof dest)) << c.path;
    EXPECT_EQ(c.expected, dest) << c.path;
  }
  char dest[kMaxPathChars];
  EXPECT_EQ(nullptr, GetFullPath(nullptr, "x", 10));
  EXPECT_EQ(nullptr, GetFullPath(dest, nullptr, sizeof dest));
}

TEST_F(PathFilesTest, GetFullPathRefusesAResultThatDoesNotFit) {
  ScopedCurrentDirectory cd(scratch.path());
  char dest[kMaxPathChars] = "unchanged";
  // Too long by itself, before the current folder is put in front.
  std::string longName(kMaxPathChars, 'x');
  EXPECT_EQ(nullptr, GetFullPath(dest, longName.c_str(), sizeof dest));
  EXPECT_STREQ("unchanged", dest);
  char small[8] = "same";
  // An absolute path needs no joining but must fit all the same. Unlike MakePath, a refusal here
  // leaves the destination as it was.
  EXPECT_EQ(nullptr, GetFullPath(small, "E:\\a\\long\\path", sizeof small));
  EXPECT_STREQ("same", small);
}

TEST_F(PathFilesTest, GetPathKindTellsFilesFoldersAndMissingPaths) {
  std::string file = scratch.Join("talk.pptx");
  WriteTextFile(file, "deck");
  std::string folder = scratch.Join("decks");
  MakeDirectory(folder);
  std::string sep(1, kPathSeparator);

  // An existing path that is not a folder, such as a plain file, counts as kPathOther.
  EXPECT_EQ(kPathOther, GetPathKind(file.c_str()));
  EXPECT_EQ(kPathDirectory, GetPathKind(folder.c_str()));
  // A folder typed with its trailing separator is still a folder; a file with one is nothing.
  EXPECT_EQ(kPathDirectory, GetPathKind((folder + sep).c_str()));
  EXPECT_EQ(kPathMissing, GetPathKind((file + sep).c_str()));
  EXPECT_EQ(kPathMissing, GetPathKind(scratch.Join("missing.pptx").c_str()));
  // Both wildcard patterns would match talk.pptx, but they are taken as names and not expanded.
  EXPECT_EQ(kPathMissing, GetPathKind(scratch.Join("*.pptx").c_str()));
  EXPECT_EQ(kPathMissing, GetPathKind(scratch.Join("talk.ppt?").c_str()));
  EXPECT_EQ(kPathMissing, GetPathKind("D:"));
  EXPECT_EQ(kPathMissing, GetPathKind(""));
#ifdef _WIN32
  EXPECT_EQ(kPathDirectory, GetPathKind("C:\\"));
#else
  EXPECT_EQ(kPathDirectory, GetPathKind("/"));
#endif
}

TEST_F(PathFilesTest, CopyFileBytesCopiesEveryByte) {
  std::string source = scratch.Join("source.bin");
  std::string content;
  for (int i = 0; i < 5000; ++i) content.push_back(static_cast<char>(i % 256));  // CR, LF and ^Z too
  WriteTextFile(source, content);
  std::string target = scratch.Join("target.bin");
  EXPECT_EQ(1, CopyFileBytes(source.c_str(), target.c_str()));
  EXPECT_EQ(content, ReadTextFile(target));

  std::string empty = scratch.Join("empty.bin");
  WriteTextFile(empty, "");
  // The old content is longer than the new, so a copy that did not shorten the target would leave
  // some behind.
  WriteTextFile(target, "old content");
  EXPECT_EQ(1, CopyFileBytes(empty.c_str(), target.c_str()));
  EXPECT_EQ("", ReadTextFile(target));

  WriteTextFile(target, "kept");
  // A source that cannot be opened must be noticed before the target is emptied.
  EXPECT_EQ(0, CopyFileBytes(scratch.Join("missing").c_str(), target.c_str()));
  EXPECT_EQ("kept", ReadTextFile(target));
  // A missing target folder is an error; it is not created.
  EXPECT_EQ(0, CopyFileBytes(source.c_str(), scratch.Join("no-such-dir/target.bin").c_str()));
}

TEST_F(PathFilesTest, ReadWholeFileGivesEveryByteOrNothing) {
  std::string big;
  // 251 shares no factor with a power of two, so blocks of such a size differ from their
  // neighbours and a repeated or swapped one would show.
  for (int i = 0; i < 200000; ++i) big.push_back(static_cast<char>(i % 251));  // more than one read
  WriteTextFile(scratch.Join("big.bin"), big);
  EXPECT_EQ(big, ReadWholeFile(scratch.Join("big.bin")));
  WriteTextFile(scratch.Join("empty.bin"), "");
  EXPECT_EQ("", ReadWholeFile(scratch.Join("empty.bin")));
  // A missing file and an empty one give the same answer, so a caller who must tell them apart has
  // to check separately.
  EXPECT_EQ("", ReadWholeFile(scratch.Join("missing")));
  // A read that fails (a folder opens, then cannot be read; so can a file of /proc whose process ends)
  // gives nothing rather than ending the program.
  EXPECT_EQ("", ReadWholeFile(scratch.path()));
}

TEST_F(PathFilesTest, ProgramPathIsTheRunningExecutableWhateverArgv0Says) {
  // The executable's folder is where its companions lie, so argv[0] must not move it: not a bare
  // name (started through PATH), not another existing file, not a link to the executable from
  // another folder (an installed program is started through <prefix>/bin/slidarex).
  std::string other = scratch.Join("tool.exe");
  WriteTextFile(other, "");
  std::vector<std::string> argv0s = {"slidarex_tests_not_here", other};
#ifndef _WIN32
  std::string link = scratch.Join("slidarex");
  ASSERT_EQ(0, symlink(TestBinaryPath().c_str(), link.c_str()));
  argv0s.push_back(link);
#endif
  for (const std::string& argv0 : argv0s) {
    SCOPED_TRACE(argv0);
    InitProgramPath(argv0.c_str());
    char path[kLongPathChars];
    std::size_t length = GetProgramPath(path, sizeof path);
    ASSERT_GT(length, 0u);
    // The returned length leaves out the closing NUL.
    EXPECT_EQ(length, std::strlen(path));
    EXPECT_EQ(kPathOther, GetPathKind(path));
    EXPECT_NE(nullptr, std::strstr(path, "slidarex_tests"));
    // Both the other file and the link lie in the scratch folder, so its name in the path would
    // mean that argv[0] had been followed.
    EXPECT_EQ(nullptr, std::strstr(path, scratch.path().c_str()));
  }
}

TEST_F(PathFilesTest, SetProgramPathTakesThePathGivenMadeAbsolute) {
  ScopedCurrentDirectory cd(scratch.path());
  char path[kLongPathChars];
  SetProgramPath("tool.exe");
  GetProgramPath(path, sizeof path);
  EXPECT_EQ(scratch.Join("tool.exe"), path);
  char tiny[4];
  // A buffer that is too small gives a length of 0, not a shortened path.
  EXPECT_EQ(0u, GetProgramPath(tiny, sizeof tiny));
  // Later tests start child processes and look for files by the program path, which must not stay
  // in a folder that is about to be removed.
  SetProgramPath(TestBinaryPath().c_str());
}

}  // namespace
