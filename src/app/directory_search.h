// Searching one folder for the files whose names match a pattern; one implementation per platform.
#pragma once

#include <string>
#include <vector>

// Appends to `names` the name of each entry of `folder` that matches `namePattern` ("*" and "?" as
// the Windows directory search reads them) and is not a folder, nor (on POSIX) a link to a file
// outside `folder` and its subfolders (skipped with a line under -debug). `folder` is the folder part of a
// search pattern as written, ending in its separator (or a drive such as "D:"), or empty for the
// current directory. On Windows the names come in the file system's order; elsewhere in byte order,
// so that a batch runs in a predictable order. A folder that cannot be read gives no names; the
// reason shows under -debug.
void FindMatchingFiles(const std::string& folder, const std::string& namePattern,
                       std::vector<std::string>& names);
