// Pieces that POSIX-only source files share. Include only from *_posix.cpp files.
#pragma once

#include <dirent.h>

#include <memory>

// An open directory stream, closed once.
struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;
