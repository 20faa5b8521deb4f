// Putting a finished file in place of an output without ever leaving a broken one there.
#pragma once

#include <string>

// Replaces `to` with the complete file `from`: renamed where both lie on one file system, else copied
// to a scratch name beside `to` (every write checked, then synced) and renamed over it. `to` stays as
// it was until the new file is complete, and `from` is gone afterwards in every case. False with
// `error` set to the reason ("no space left on the device").
bool PublishFile(const std::string& from, const std::string& to, std::string* error);

// Copies `from` to the new file `to` (created afresh, never through a link planted there), every
// write checked. False with `error` set to the reason.
bool CopyToNewFile(const std::string& from, const std::string& to, std::string* error);

// Removes the scratch copy that a PublishFile in progress is writing, if any: for a process that is
// told to end in the middle of one.
void RemovePublishInProgress();
