// The questions the temporary-name service asks the operating system; one implementation per
// platform.
#pragma once

#include <string>

// Reads an environment variable into `value`; false when it is not set. A variable that is set
// but empty gives true and an empty value.
bool ReadEnvironmentVariable(const char* name, std::string* value);

long long CurrentTimeSeconds();
int CurrentProcessId();

// The root of the current drive: the last directory tried before the current one.
const char* CurrentDriveRoot();

// Whether the name is in use: something exists there, or the system refused to look for lack of
// access.
bool TempNameTaken(const char* path);

// Whether the directory already ends in a separator, so that none is inserted before the name.
bool EndsWithDirectorySeparator(const std::string& directory);

// Deletes the file; false when it could not be deleted.
bool DeleteTempFile(const char* path);

// Windows rule, portable so that it is tested everywhere: whether `text` ends in '\' or '/', where
// a '\' that is the second byte of a double-byte character does not count. `isLeadByte` tells the
// first bytes of double-byte characters in the ANSI code page (null: none).
bool EndsWithSeparatorByte(const std::string& text, bool (*isLeadByte)(unsigned char));

// Deletes the files of `directory` whose names begin with `prefix` and a process number ("zntv-123-")
// when the run of that number provably ended and the file is ours: no live run holds the lock file
// "<prefix><number>.lock" beside them (HoldRunTempNamesLock). Files that no lock file speaks for (a run
// that held none) go when no process of that number exists here. Nothing where processes cannot be
// checked.
void DeleteDeadRunsTempFiles(const std::string& directory, const std::string& prefix);

// Holds the lock file "<prefix><processId>.lock" in `directory` (shared: a run of the same number in
// another PID namespace may hold it too) until ReleaseRunTempNamesLock or the process's end; then the
// file goes, unless another run still holds it. No-ops where nothing is swept.
void HoldRunTempNamesLock(const std::string& directory, const std::string& prefix, int processId);
void ReleaseRunTempNamesLock();
