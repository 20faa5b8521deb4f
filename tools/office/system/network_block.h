// Closing the network to this process and everything it starts (LibreOffice, ffmpeg, Ghostscript):
// a deck may come from a stranger, and nothing it links (a picture, a movie, a template on a web or
// file server) may make the conversion reach out. The helper speaks to slidarex and to LibreOffice
// over local sockets only, so it loses nothing by it.
#pragma once

#include <string>

// From now on this thread, and every thread and process started from it, can create local (Unix and
// netlink) sockets only, and no io_uring (whose operations bypass the rule). Call it before any other
// thread starts. False with `why` set where the system cannot hold to it (a kernel without seccomp
// filters, a processor that the rule does not know); the process is then unchanged.
bool BlockNetwork(std::string* why);
