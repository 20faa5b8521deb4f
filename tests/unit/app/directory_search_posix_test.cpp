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
  ASSERT_EQ(0, symlink(scratch.Join("folder.pptx").c_str(), scratch.Join("link.pptx").c_str()));

  std::vector<std::string> names = {"kept"};
  FindMatchingFiles(scratch.path() + "/", "*.pptx", names);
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

}  // namespace
