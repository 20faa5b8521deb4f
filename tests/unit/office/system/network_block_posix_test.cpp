#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "system/network_block.h"

namespace {

struct SocketCase {
  const char* name;
  int family;
  int type;
  int errorExpected;  // 0: the socket is made
};

// AF_NETLINK stays open on purpose: the C library asks the kernel over it which addresses the machine
// has, and it reaches no other machine.
const SocketCase kSockets[] = {
    {"AF_INET stream", AF_INET, SOCK_STREAM, EACCES},   {"AF_INET datagram", AF_INET, SOCK_DGRAM, EACCES},
    {"AF_INET6 stream", AF_INET6, SOCK_STREAM, EACCES}, {"AF_INET6 datagram", AF_INET6, SOCK_DGRAM, EACCES},
    {"AF_PACKET raw", AF_PACKET, SOCK_RAW, EACCES},     {"AF_BLUETOOTH", AF_BLUETOOTH, SOCK_STREAM, EACCES},
    {"AF_VSOCK", AF_VSOCK, SOCK_STREAM, EACCES},        {"AF_UNIX stream", AF_UNIX, SOCK_STREAM, 0},
    {"AF_UNIX datagram", AF_UNIX, SOCK_DGRAM, 0},       {"AF_NETLINK", AF_NETLINK, SOCK_RAW, 0},
};

// 0 where the call made a descriptor, else its errno.
int SocketError(const SocketCase& c) {
  const int fd = socket(c.family, c.type | SOCK_CLOEXEC, 0);
  if (fd < 0) return errno;
  close(fd);
  return 0;
}

int IoUringSetupError() {
#ifdef __NR_io_uring_setup
  unsigned char params[120] = {};  // struct io_uring_params, zeroed
  const long fd = syscall(__NR_io_uring_setup, 1, params);
  if (fd < 0) return errno;
  close(static_cast<int>(fd));
  return 0;
#else
  return ENOSYS;
#endif
}

// Runs `body` in a forked child after BlockNetwork (the filter cannot be lifted again) and gives what it
// wrote, one line per check; "blocked: <why>" when the filter could not be set.
template <typename Body>
std::string InBlockedChild(Body body) {
  int channel[2];
  if (pipe(channel) != 0) return "pipe failed";
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    std::string why;
    std::string report = BlockNetwork(&why) ? body() : "blocked: " + why + "\n";
    const ssize_t written = write(channel[1], report.data(), report.size());
    _exit(written == ssize_t(report.size()) ? 0 : 1);
  }
  close(channel[1]);
  std::string report;
  char buffer[4096];
  for (ssize_t got; (got = read(channel[0], buffer, sizeof buffer)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    report.append(buffer, std::size_t(got));
  }
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) report += "child did not end normally\n";
  return report;
}

std::string Line(const std::string& name, int error) { return name + ": " + std::to_string(error) + "\n"; }

TEST(NetworkBlockTest, OnlyLocalSocketsAreMadeAfterTheBlock) {
  std::string expected;
  for (const SocketCase& c : kSockets) expected += Line(c.name, c.errorExpected);
  EXPECT_EQ(expected, InBlockedChild([] {
              std::string report;
              for (const SocketCase& c : kSockets) report += Line(c.name, SocketError(c));
              return report;
            }));
}

TEST(NetworkBlockTest, IoUringIsRefused) {
  // A kernel without io_uring (or with it switched off) refuses it anyway: then there is nothing to see.
  if (IoUringSetupError() != 0) GTEST_SKIP() << "io_uring is not available here";
  EXPECT_EQ(Line("io_uring_setup", ENOSYS),
            InBlockedChild([] { return Line("io_uring_setup", IoUringSetupError()); }));
}

#if defined(__x86_64__)
TEST(NetworkBlockTest, TheX32CallingConventionIsRefused) {
  // socket() under the x32 numbering: without the rule it would bypass the family check.
  EXPECT_EQ(Line("x32 socket", EACCES), InBlockedChild([] {
              const long fd = syscall(__NR_socket | 0x40000000L, AF_INET, SOCK_STREAM, 0);
              if (fd >= 0) close(static_cast<int>(fd));
              return Line("x32 socket", fd < 0 ? errno : 0);
            }));
}
#endif

}  // namespace
