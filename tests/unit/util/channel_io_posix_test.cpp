#include "util/channel_io_posix.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace {

TEST(ChannelIoTest, LinesComeWholeHoweverTheBytesArrive) {
  int ends[2];
  ASSERT_EQ(0, pipe(ends));
  const std::string sent = "first\tline\nsecond line\nthird";
  // Larger than a pipe takes at once, so that a write is short and a line spans reads.
  const std::string big(200000, 'x');
  const pid_t writer = fork();
  if (writer == 0) {
    close(ends[0]);
    const std::string all = sent + big + "\n";
    _exit(WriteWhole(ends[1], all.data(), all.size()) ? 0 : 1);
  }
  close(ends[1]);
  office::LineBuffer buffer;
  std::string line;
  ASSERT_TRUE(ReadLine(ends[0], &buffer, &line));
  EXPECT_EQ("first\tline", line);
  ASSERT_TRUE(ReadLine(ends[0], &buffer, &line));
  EXPECT_EQ("second line", line);
  ASSERT_TRUE(ReadLine(ends[0], &buffer, &line));
  EXPECT_EQ("third" + big, line);
  EXPECT_FALSE(ReadLine(ends[0], &buffer, &line));  // the end of the stream
  close(ends[0]);
  int status = 0;
  ASSERT_EQ(writer, waitpid(writer, &status, 0));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(ChannelIoTest, SendingToAPeerThatHasGoneFailsInsteadOfEndingTheProcess) {
  int ends[2];
  ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends));
  close(ends[1]);
  errno = 0;
  EXPECT_FALSE(SendWhole(ends[0], "hello\n"));
  EXPECT_EQ(EPIPE, errno);
  close(ends[0]);
}

TEST(ChannelIoTest, TheChannelLeavesStandardInputAndOptionallyOutput) {
  for (const bool alsoOutput : {false, true}) {
    SCOPED_TRACE(alsoOutput ? "with output" : "input only");
    int ends[2];
    ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends));
    const pid_t child = fork();
    if (child == 0) {
      // The socket as standard input and output, as a started helper or worker has it.
      dup2(ends[1], 0);
      dup2(ends[1], 1);
      close(ends[1]);
      const int quiet = open("/dev/null", O_WRONLY);  // standard error: the test's output stays clean
      dup2(quiet, 2);
      const int channel = TakeChannel(alsoOutput);
      const bool cloexec = channel > 2 && (fcntl(channel, F_GETFD) & FD_CLOEXEC) != 0;
      const ssize_t got = write(1, "out\n", 4);  // reaches the socket only where output was left alone
      (void)got;
      char byte = 0;
      const bool inputNull = read(0, &byte, 1) == 0;
      _exit(cloexec && inputNull && WriteWhole(channel, "via channel\n", 12) ? 0 : 1);
    }
    close(ends[1]);
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    office::LineBuffer buffer;
    std::string text, line;
    while (ReadLine(ends[0], &buffer, &line)) text += line + "\n";
    EXPECT_EQ(alsoOutput ? "via channel\n" : "out\nvia channel\n", text);
    close(ends[0]);
  }
}

}  // namespace
