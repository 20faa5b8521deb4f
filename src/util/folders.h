// Private scratch folders and what runs that are gone leave behind (POSIX).
#pragma once

#include <functional>
#include <string>

// A new folder named after `pattern` (its last six characters "XXXXXX" made unique), readable by us
// only; "" with errno set when it cannot be made.
std::string MakePrivateFolder(const std::string& pattern);

// Removes a folder with everything in it; symbolic links are removed, not followed.
void RemoveTree(const std::string& path);

// The file in a run's folder on which the run holds its lock (util/run_lock.h) for as long as it lives.
constexpr const char kRunLockName[] = ".run-lock";

// Removes from `folder` the folders named "<prefix><process id>-..." that are our own user's (never a
// link) and whose run provably ended: the lock on the kRunLockName file inside can be taken. What a
// run that was killed could not remove itself. A folder without that file is kept (a run is making it,
// or a run that held no lock: nothing proves it gone). `alsoRemove` (may be empty) hears each dead
// run's folder name first, while its lock is held, to remove what else that run left.
void RemoveDeadRunsLeftovers(const std::string& folder, const std::string& prefix,
                             const std::function<void(const std::string& name)>& alsoRemove = nullptr);

// Removes from `folder` the hidden scratch files beside outputs (ScratchNameBeside) that are our own
// user's and whose writer provably ended: each is its own lock, which its writer holds while it
// writes (util/run_lock.h). What a transcoder or helper killed outright left beside an output.
void RemoveDeadScratchFilesBeside(const std::string& folder);
