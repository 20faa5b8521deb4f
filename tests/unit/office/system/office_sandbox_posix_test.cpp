/*
 * Tests the sandbox that LibreOffice runs in, from three sides. The first test maps paths between
 * the user's files and their staged copies, the second inspects the order of the sandbox program's
 * arguments without running it, and the third starts a real shell inside and lets it report what
 * it can reach. The last one needs a working sandbox program and is skipped where there is none.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "process/child_process_posix.h"
#include "unit/test_support.h"
#include "system/office_sandbox.h"

namespace {

TEST(OfficeSandboxTest, LinksResolvedAgainstTheStagedDeckNameTheUsersFiles) {
  const std::string root = "/tmp/slidarex-office-7-ab/deck";
  // Staging puts the absolute path below the root unchanged, so relative links such as "../media"
  // still resolve inside it and UserPath only has to take the root off again.
  EXPECT_EQ(root + "/home/ann/talks/talk.pptx", StagedPath(root, "/home/ann/talks/talk.pptx"));
  struct Case {
    const char* resolved;
    const char* user;
  };
  const Case cases[] = {
      {"/tmp/slidarex-office-7-ab/deck/home/ann/talks/tone.wav", "/home/ann/talks/tone.wav"},
      {"/tmp/slidarex-office-7-ab/deck/home/ann/media/movie.mp4", "/home/ann/media/movie.mp4"},  // "../media"
      {"/srv/media/movie.mp4", "/srv/media/movie.mp4"},  // absolute link
      {"/tmp/slidarex-office-7-ab/deckx/movie.mp4", "/tmp/slidarex-office-7-ab/deckx/movie.mp4"},
      {"/tmp/slidarex-office-7-ab/deck", "/tmp/slidarex-office-7-ab/deck"},
      {"/tmp/slidarex-office-7-ab/tmp/lu1.tmp/movie.mp4", "/tmp/slidarex-office-7-ab/tmp/lu1.tmp/movie.mp4"},
  };
  // The root counts as a prefix only when a slash and more follow: "deckx" and the bare root come
  // back unchanged.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.resolved);
    EXPECT_EQ(c.user, UserPath(root, c.resolved));
  }
  // With an empty root there is nothing to take off, and the path stays as it is.
  EXPECT_EQ("/tmp/x/deck/a", UserPath("", "/tmp/x/deck/a"));
}

TEST(OfficeSandboxTest, TheSystemComesBeforeTmpAndTmpBeforeWhatLiesInIt) {
  const std::vector<std::string> args =
      SandboxArguments({"/tmp/s", "/tmp/s/pipe", {"/tmp/media/a.mp4"}}, {{"/usr", ""}, {"/bin", "usr/bin"}});
  // Gives the index where the arguments occur side by side, or args.size() when they do not. So
  // "less than end" means present and "equal to end" means absent.
  const auto at = [&args](const std::vector<std::string>& sequence) {
    return std::search(args.begin(), args.end(), sequence.begin(), sequence.end()) - args.begin();
  };
  const auto end = std::ptrdiff_t(args.size());
  for (const char* option : {"--unshare-all", "--die-with-parent", "--new-session"})
    EXPECT_LT(at({option}), end);
  EXPECT_LT(at({"--ro-bind", "/usr", "/usr"}), at({"--bind", "/tmp/s/pipe", "/tmp"}));
  EXPECT_LT(at({"--symlink", "usr/bin", "/bin"}), end);
  // Mounts are made in the order of the arguments, and a later one covers what lies beneath it.
  // Binding /tmp after a file or folder inside /tmp would hide that file or folder.
  EXPECT_LT(at({"--bind", "/tmp/s/pipe", "/tmp"}), at({"--ro-bind", "/tmp/media/a.mp4", "/tmp/media/a.mp4"}));
  EXPECT_LT(at({"--bind", "/tmp/s/pipe", "/tmp"}), at({"--bind", "/tmp/s", "/tmp/s"}));
  EXPECT_EQ("--", args.back());
  EXPECT_EQ(end, at({"/run"}));
  EXPECT_EQ(end, at({"--share-net"}));
}

// What a program in the sandbox sees, asked of a shell: each check prints its name when it fails.
// private.txt lies beside the file that the command names, but is not named itself.
TEST(OfficeSandboxTest, AProgramSeesTheSystemAndItsOwnFilesOnly) {
  std::string why;
  if (UsableSandboxProgram(&why).empty()) GTEST_SKIP() << why;
  ScratchDir scratch;
  MakeDirectory(scratch.Join("out"));
  WriteTextFile(scratch.Join("named.txt"), "named");
  WriteTextFile(scratch.Join("private.txt"), "private");
  // A check prints its name only on failure, so empty output means that all of them passed. The
  // exit status does not show this, since a failed check still returns 0.
  const std::string script =
      "named=$1 out=$2 port=$3 private=\"${1%/*}/private.txt\"\n"
      "check() { if ! eval \"$2\"; then echo \"$1\"; fi; }\n"
      "check named 'test \"$(cat \"$named\")\" = named'\n"
      "check writable 'echo x >\"$out/made\"'\n"
      "check private '! cat \"$private\" 2>/dev/null'\n"
      "check run '! test -e /run'\n"
      "check home '! test -e /root/.bashrc && ! test -e /home/*/.bashrc'\n"
      "check devices 'test -e /dev/null && ! ls /dev | grep -q -e sd -e video -e sr -e snd -e vd'\n"
      "check system 'test -r /usr/bin/sh && test -r /etc/passwd'\n"
      "check etc '! test -e /etc/shadow && ! test -e /etc/ssh'\n"
      "check network '! (exec 5<>/dev/tcp/127.0.0.1/$port) 2>/dev/null'\n";
  // A port that listens on the machine's loopback address: the sandbox has a network of its own.
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The port in the zeroed address is 0, which lets the kernel pick a free one; getsockname then
  // reads which it was.
  ASSERT_EQ(0, bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address));
  ASSERT_EQ(0, listen(listener, 4));
  ASSERT_EQ(0, getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length));
  ChildOptions options;
  // The "bash" after the script becomes $0, so the three values behind it arrive as $1 to $3. It
  // has to be bash because /dev/tcp is a feature of that shell.
  options.arguments = SandboxedCommand({"/bin/bash", "-c", script, "bash", scratch.Join("named.txt"),
                                        scratch.Join("out"), std::to_string(ntohs(address.sin_port))},
                                       scratch.Join("out"));
  std::string output, error;
  ChildProcess child;
  ASSERT_TRUE(RunWithOutputPipe(
      options, [&output](const char* chunk, std::size_t n) { output.append(chunk, n); }, child, &error))
      << error;
  EXPECT_EQ("", output);
  EXPECT_TRUE(child.ExitedWith(0));
  // Read from outside the sandbox: what the program writes to its output folder lands in the real
  // one.
  EXPECT_EQ("x\n", ReadTextFile(scratch.Join("out/made")));
  // The listener stays open until the child has ended. Closed earlier, the network check would
  // pass merely because nobody was listening.
  close(listener);
}

}  // namespace
