// The one way this project words a failed system call: "<call> failed: <the system's text>", with a
// full disk in this program's words.
#pragma once

#include <cerrno>
#include <string>

// The system's text for an errno value; "no space left on the device" for a full disk or quota.
std::string ErrnoText(int error);

// "<call> failed: <ErrnoText(error)>", the call written with its argument ("open(\"/tmp/x\")").
std::string CallFailed(const std::string& call, int error = errno);
