// Bytes to and from a descriptor, the one way our programs move them: whole writes, lines read into a
// LineBuffer, and the channel that a process is given as its standard input. Include only from
// *_posix.cpp files.
#pragma once

#include <cstddef>
#include <string>

#include "util/office_protocol.h"

// Writes all `size` bytes, again after a signal or a short write. False with errno set on the first
// failure (ENOSPC where the system took nothing without saying why).
bool WriteWhole(int fd, const char* data, std::size_t size);
// The same over a socket; a peer that has gone gives EPIPE instead of SIGPIPE.
bool SendWhole(int socket, const std::string& text);

// One read of what `fd` has into `buffer`, again after a signal: the bytes read, 0 at the end of the
// stream, -1 with errno set on a failure.
long ReadInto(int fd, office::LineBuffer* buffer);
// The next complete line from `buffer`, reading from `fd` as long as it needs; false at the end of
// the stream or on a failure.
bool ReadLine(int fd, office::LineBuffer* buffer, std::string* line);

// Takes the channel that came in as standard input to a descriptor above 2 that no started program
// inherits, and gives standard input /dev/null instead; with `alsoOutput`, standard output (the same
// channel) then goes to standard error, so that nothing a library prints can reach the channel. The
// channel, or -1.
int TakeChannel(bool alsoOutput);
