/*
 * Checks how a finished file is put in place of an existing output, both by rename and by a copy
 * across file systems. The fixture lays out an output folder holding the old video and a bystander
 * file, and most tests run once per kind of source, skipping the copied round where no second file
 * system exists. After each publish the tests look at the contents, at the full listing of the
 * output folder and at the source, so a leftover scratch file shows up as an extra name. Failures
 * are provoked with a file size limit and with a folder standing at the target name.
 */
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "unit/test_support.h"
#include "system/publish_file.h"
#include "util/path_text.h"

namespace {

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  // A folder that cannot be opened, an empty path included, gives an empty list.
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  // readdir promises no order; sorting lets the tests compare against a literal list.
  std::sort(names.begin(), names.end());
  return names;
}

bool IsLink(const std::string& path) {
  struct stat info;
  // lstat looks at the link itself; stat would follow it and report the target.
  return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// A scratch folder on another file system than the test's ScratchDir (tmpfs in /dev/shm), so that
// publishing has to copy; empty where the machine has none.
class OtherFileSystemDir {
 public:
  explicit OtherFileSystemDir(const std::string& beside) {
    char pattern[] = "/dev/shm/slidarex-publish-XXXXXX";
    // mkdtemp fills in the X characters of the pattern in place. If it fails, path_ stays empty,
    // which is how callers learn that there is no second file system.
    if (!mkdtemp(pattern)) return;
    path_ = pattern;
    struct stat here, there;
    // Equal st_dev means that both folders are on one file system, where a rename would do and
    // nothing would be copied, so the folder is given up.
    if (stat(beside.c_str(), &here) != 0 || stat(path_.c_str(), &there) != 0 || here.st_dev == there.st_dev) {
      Remove();
    }
  }
  ~OtherFileSystemDir() { Remove(); }
  const std::string& path() const { return path_; }

 private:
  void Remove() {
    // Running this a second time is harmless: path_ is empty by then, Names gives nothing and
    // rmdir is skipped. Only plain files are unlinked, so a subfolder would keep rmdir from
    // succeeding.
    for (const std::string& name : Names(path_)) unlink((path_ + "/" + name).c_str());
    if (!path_.empty()) rmdir(path_.c_str());
    path_.clear();
  }
  std::string path_;
};

class PublishFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteTextFile(out_.Join("talk.mp4"), "old video");
    WriteTextFile(out_.Join("victim.txt"), "not ours to write");
  }
  // The finished file: on the output's file system, or on another one where the test can have it.
  std::string Finished(bool otherFileSystem, const std::string& content) {
    const std::string folder = otherFileSystem ? other_.path() : made_.path();
    if (folder.empty()) return "";
    WriteTextFile(folder + "/made.mp4", content);
    return folder + "/made.mp4";
  }

  ScratchDir out_;
  ScratchDir made_;
  // Declared after out_ because its initializer reads out_.path(), and members are built in order
  // of declaration.
  OtherFileSystemDir other_{out_.path()};
};

TEST_F(PublishFileTest, ReplacesTheOutputAndTakesTheFinishedFileAway) {
  for (const bool otherFileSystem : {false, true}) {
    SCOPED_TRACE(otherFileSystem ? "copied" : "renamed");
    const std::string from = Finished(otherFileSystem, "new video");
    if (from.empty()) continue;
    std::string error;
    EXPECT_TRUE(PublishFile(from, out_.Join("talk.mp4"), &error)) << error;
    EXPECT_EQ("new video", ReadTextFile(out_.Join("talk.mp4")));
    EXPECT_FALSE(PathExists(from));
    // The exact listing proves two things: the bystander is still there and no scratch file was
    // left.
    EXPECT_EQ((std::vector<std::string>{"talk.mp4", "victim.txt"}), Names(out_.path()));
  }
}

TEST_F(PublishFileTest, ALinkAtTheNameOrAtTheScratchNameIsReplacedNotWrittenThrough) {
  const std::string to = out_.Join("talk.mp4");
  // Built from this process's own id, since PublishFile runs in this same process below.
  const std::string scratch = ScratchNameBeside(to, static_cast<unsigned long>(getpid()));
  for (const bool otherFileSystem : {false, true}) {
    SCOPED_TRACE(otherFileSystem ? "copied" : "renamed");
    const std::string from = Finished(otherFileSystem, "new video");
    if (from.empty()) continue;
    // symlink refuses a name that exists, so the old video, or the file published in the round
    // before, has to go first.
    unlink(to.c_str());
    ASSERT_EQ(0, symlink(out_.Join("victim.txt").c_str(), to.c_str()));
    ASSERT_EQ(0, symlink(out_.Join("victim.txt").c_str(), scratch.c_str()));
    std::string error;
    EXPECT_TRUE(PublishFile(from, to, &error)) << error;
    EXPECT_FALSE(IsLink(to));
    EXPECT_EQ("new video", ReadTextFile(to));
    EXPECT_EQ("not ours to write", ReadTextFile(out_.Join("victim.txt")));
    // The result is ignored because the link may be gone already. If it remained, the next round's
    // symlink would fail.
    unlink(scratch.c_str());
  }
}

TEST_F(PublishFileTest, AFailedCopyLeavesTheOldOutputWholeAndNoScratchBehind) {
  const std::string from = Finished(true, std::string(256 * 1024, 'v'));
  if (from.empty()) GTEST_SKIP() << "no second file system to copy across";
  const std::string to = out_.Join("talk.mp4");
  // In a child whose files may not grow past 4 KiB: the copy fails half way.
  const pid_t child = fork();
  if (child == 0) {
    // Going past the limit raises SIGXFSZ, which would kill the child; ignored, the write fails
    // with an error that PublishFile can report.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit = {4096, 4096};
    std::string error;
    // _exit ends the child without the exit handlers and buffered output it inherited from the
    // test process. Status 0 needs the limit to be set, the publish to fail and an error text to
    // be given.
    _exit(setrlimit(RLIMIT_FSIZE, &limit) == 0 && !PublishFile(from, to, &error) && !error.empty() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the publish did not fail";
  EXPECT_EQ("old video", ReadTextFile(to));
  EXPECT_EQ((std::vector<std::string>{"talk.mp4", "victim.txt"}), Names(out_.path()));
  // The source is taken away after a failure too.
  EXPECT_FALSE(PathExists(from));
}

TEST_F(PublishFileTest, AFailedRenameLeavesWhatLiesAtTheNameAndNoScratchBehind) {
  // A folder with something in it cannot be renamed over, neither from beside it nor across.
  const std::string to = out_.Join("talk.mp4");
  unlink(to.c_str());
  MakeDirectory(to);
  WriteTextFile(to + "/kept.txt", "kept");
  for (const bool otherFileSystem : {false, true}) {
    SCOPED_TRACE(otherFileSystem ? "copied" : "renamed");
    const std::string from = Finished(otherFileSystem, "new video");
    if (from.empty()) continue;
    std::string error;
    EXPECT_FALSE(PublishFile(from, to, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ("kept", ReadTextFile(to + "/kept.txt"));
    EXPECT_EQ((std::vector<std::string>{"talk.mp4", "victim.txt"}), Names(out_.path()));
    EXPECT_FALSE(PathExists(from));
  }
}

TEST_F(PublishFileTest, CopyToNewFileTakesTheNameAfreshInsteadOfWritingThroughALink) {
  const std::string to = out_.Join("copy.mp4");
  ASSERT_EQ(0, symlink(out_.Join("victim.txt").c_str(), to.c_str()));
  std::string error;
  EXPECT_TRUE(CopyToNewFile(out_.Join("talk.mp4"), to, &error)) << error;
  EXPECT_FALSE(IsLink(to));
  EXPECT_EQ("old video", ReadTextFile(to));
  EXPECT_EQ("not ours to write", ReadTextFile(out_.Join("victim.txt")));
  // Unlike PublishFile, a copy keeps its source.
  EXPECT_TRUE(PathExists(out_.Join("talk.mp4")));
}

}  // namespace
