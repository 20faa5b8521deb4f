// Private scratch folders and what runs that are gone leave behind (POSIX).
#pragma once

#include <string>

// A new folder named after `pattern` (its last six characters "XXXXXX" made unique), readable by us
// only; "" with errno set when it cannot be made.
std::string MakePrivateFolder(const std::string& pattern);

// Removes a folder with everything in it; symbolic links are removed, not followed.
void RemoveTree(const std::string& path);

// Removes from `folder` the files and folders named "<prefix><process id>-..." that are our own user's
// (never a link) and whose process is gone: what a run that was killed could not remove itself.
void RemoveDeadRunsLeftovers(const std::string& folder, const std::string& prefix);
