/*
 * Moves bytes over descriptors, repeating calls that a signal cut short. Both writers share one
 * loop and differ only in the system call, while ReadLine calls ReadInto until the buffer yields a
 * line, so a descriptor must keep its buffer between calls.
 */
#include "util/channel_io_posix.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace {

template <typename Put>
bool PutWhole(const char* data, std::size_t size, Put put) {
  while (size > 0) {
    const ssize_t done = put(data, size);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      // A call that takes 0 bytes sets no errno, so one is supplied here; retrying could loop
      // forever.
      if (done == 0) errno = ENOSPC;
      return false;
    }
    data += done;
    size -= static_cast<std::size_t>(done);
  }
  return true;
}

}  // namespace

bool WriteWhole(int fd, const char* data, std::size_t size) {
  return PutWhole(data, size, [fd](const char* at, std::size_t left) { return write(fd, at, left); });
}

bool SendWhole(int socket, const std::string& text) {
  return PutWhole(text.data(), text.size(), [socket](const char* at, std::size_t left) {
    return send(socket, at, left, MSG_NOSIGNAL);
  });
}

long ReadInto(int fd, office::LineBuffer* buffer) {
  char chunk[4096];
  ssize_t got;
  do {
    got = read(fd, chunk, sizeof chunk);
  } while (got < 0 && errno == EINTR);
  if (got > 0) buffer->Append(chunk, std::size_t(got));
  return long(got);
}

bool ReadLine(int fd, office::LineBuffer* buffer, std::string* line) {
  while (!buffer->NextLine(line)) {
    if (ReadInto(fd, buffer) <= 0) return false;
  }
  return true;
}

int TakeChannel(bool alsoOutput) {
  // The copy must be made before descriptor 0 is replaced below.
  const int channel = fcntl(0, F_DUPFD_CLOEXEC, 3);
  if (channel < 0) return -1;
  const int devNull = open("/dev/null", O_RDWR);
  if (devNull >= 0) {
    dup2(devNull, 0);
    // If 1 or 2 was closed on entry, open can land there, and closing it would free that number
    // again.
    if (devNull > 2) close(devNull);
  }
  if (alsoOutput) dup2(2, 1);
  return channel;
}
