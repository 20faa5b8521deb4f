// The memory and processor time of a process and everything it started, read from /proc (Linux).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

// The resident memory of `root` and of all its descendants, in bytes; 0 when `root` is gone.
std::int64_t ResidentBytesOfTree(pid_t root);

// The processor time that `root` and all its descendants used (with their waited-for children's), in
// clock ticks; 0 when `root` is gone.
std::int64_t CpuTicksOfTree(pid_t root);

// The parent's process ID from the text of /proc/<pid>/stat; -1 when the text is no such line. (The
// command name in parentheses may itself hold spaces and parentheses.)
pid_t ParentFromStat(const std::string& stat);
// utime + stime + cutime + cstime from the text of /proc/<pid>/stat; -1 when the text is no such line.
std::int64_t CpuTicksFromStat(const std::string& stat);
// The resident pages from the text of /proc/<pid>/statm (its second number); -1 when there is none.
std::int64_t ResidentPagesFromStatm(const std::string& statm);
