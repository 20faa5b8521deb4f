// Ending the running processes of an executable by name, before and after each conversion.
#pragma once

// Terminates every process whose executable's base name begins with `imageName`, ignoring ASCII
// letter case. `imageName` must not be empty. Reports nothing to the caller.
void KillProcessesByName(const char* imageName);
