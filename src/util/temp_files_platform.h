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
// when that process no longer exists and the file is ours. Nothing where processes cannot be checked.
void DeleteDeadRunsTempFiles(const std::string& directory, const std::string& prefix);
