// Unique names for scratch files, recorded for deletion at the end of the run.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Writes a unique path that ends in `suffix` (null for none) into `buffer` and records it for
// RemoveTempFiles. The file itself is not created. Returns the path's length; when no name can be
// produced, `buffer` holds the empty string and the result is 0.
std::size_t ZentGetTempFileName(std::size_t bufferSize, char* buffer, const char* suffix);

// The folder where the run's temporary files go, chosen from the environment as for every name;
// other scratch space of the run (the presentation application's) goes there too.
std::string TempDirectory();

// Deletes every file named by ZentGetTempFileName during the run; failures are ignored.
void RemoveTempFiles();

// Deletes the files named since the list held `first` names (the temporary files of one job); they
// stay on the list.
void RemoveTempFilesFrom(std::size_t first);

// Deletes the temporary files that runs which no longer exist left in the temporary folder (a run
// killed outright cannot delete its own). Only on systems where a name's process can be checked.
void RemoveDeadRunsTempFiles();

// Marks this process's temporary files as a live run's until ReleaseTempFilesLock or the process's
// end (a lock on a file beside them), so that no other run's sweep takes them for a dead run's: not
// even one in another PID namespace or on another machine that shares the folder. Call it before the
// first name is made.
void HoldTempFilesLock();
void ReleaseTempFilesLock();

// The names handed out so far, in order.
const std::vector<std::string>& TempFileList();

// What a name is made of and how a candidate is checked. Tests replace them to get fixed names; a
// null member keeps the system's own.
struct TempNameSources {
  long long (*currentTime)() = nullptr;           // seconds since 1970-01-01 UTC
  int (*processId)() = nullptr;                   // the running process
  bool (*nameTaken)(const char* path) = nullptr;  // the path is in use or cannot be checked
};

// Starts the process-wide state afresh (an empty list, the random generator at its first number,
// the sequence counter and the remembered prefix length at their initial values) and uses `sources`
// from now on (null: the system's own).
void ResetTempFilesForTesting(const TempNameSources* sources);
