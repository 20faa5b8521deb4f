/*
 * Runs FindMatchingFiles on real files, folders and symbolic links in a scratch folder and
 * compares the names it adds to the caller's list. The folder part and the pattern go in
 * separately, and the names come back without the folder. Together the tests fix the order of the
 * names, the treatment of folders, and which links count.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/directory_search.h"
#include "unit/test_support.h"

namespace {

TEST(FindMatchingFilesTest, ListsFilesInByteOrderWithoutFolders) {
  ScratchDir scratch;
  for (const char* name : {"b.pptx", "B.pptx", "a.PPTX", "_x.pptx", "\xE4.pptx", "other.txt"})
    WriteTextFile(scratch.Join(name), "x");
  MakeDirectory(scratch.Join("folder.pptx"));
  // The link's own name matches the pattern, so its absence from the result shows that a link to a
  // folder is treated as a folder.
  ASSERT_EQ(0, symlink(scratch.Join("folder.pptx").c_str(), scratch.Join("link.pptx").c_str()));

  // An entry already in the list stays in front; sorting the whole list would move "kept" behind
  // "b.pptx".
  std::vector<std::string> names = {"kept"};
  FindMatchingFiles(scratch.path() + "/", "*.pptx", names);
  // Bytes compare as unsigned values: B is 0x42, _ is 0x5F, a is 0x61, b is 0x62, and 0xE4 comes
  // last, where a signed comparison would put it first.
  EXPECT_EQ((std::vector<std::string>{"kept", "B.pptx", "_x.pptx", "a.PPTX", "b.pptx", "\xE4.pptx"}), names);
}

TEST(FindMatchingFilesTest, AnEmptyFolderPartMeansTheCurrentDirectory) {
  ScratchDir scratch;
  WriteTextFile(scratch.Join("deck.pptx"), "x");
  ScopedCurrentDirectory here(scratch.path());
  std::vector<std::string> names;
  FindMatchingFiles("", "*.*", names);
  EXPECT_EQ(std::vector<std::string>{"deck.pptx"}, names);
  names.clear();
  FindMatchingFiles("missing/", "*.*", names);
  EXPECT_TRUE(names.empty());
}

TEST(FindMatchingFilesTest, FollowsLinksWithinTheFolderAndSkipsLinksOutOfIt) {
  ScratchDir scratch;
  MakeDirectory(scratch.Join("private"));
  MakeDirectory(scratch.Join("shared"));
  MakeDirectory(scratch.Join("shared/sub"));
  WriteTextFile(scratch.Join("private/minutes.pptx"), "x");
  WriteTextFile(scratch.Join("shared/talk.pptx"), "x");
  WriteTextFile(scratch.Join("shared/sub/deep.pptx"), "x");
  struct Link {
    const char* name;
    const char* target;
  };
  const Link links[] = {
      {"appendix.pptx", "../private/minutes.pptx"},          // out, relative
      {"absolute.pptx", nullptr},                            // out, absolute (below)
      {"sideways.pptx", "../shared-not/talk.pptx"},          // dangling
      {"prefix.pptx", "../shared/../private/minutes.pptx"},  // out through the folder's name
      {"same.pptx", "talk.pptx"},                            // in
      {"down.pptx", "sub/deep.pptx"},                        // in a subfolder
      {"round.pptx", "../shared/talk.pptx"},                 // in, by way of the parent
  };
  for (const Link& link : links) {
    // The absolute target depends on the scratch path, so the table holds nullptr and the string
    // is built here.
    const std::string target = link.target ? link.target : scratch.Join("private/minutes.pptx");
    ASSERT_EQ(0, symlink(target.c_str(), scratch.Join(std::string("shared/") + link.name).c_str()));
  }
  std::vector<std::string> names;
  FindMatchingFiles(scratch.Join("shared") + "/", "*.pptx", names);
  // What counts is where a link ends, not a ".." in its text: round.pptx climbs out and comes
  // back, so it stays.
  EXPECT_EQ((std::vector<std::string>{"down.pptx", "round.pptx", "same.pptx", "talk.pptx"}), names);
}

}  // namespace
