// LibreOffice's error messages as a user should see them.
#pragma once

#include <string>

// `message` without what only LibreOffice's developers can read: its source file positions
// ("at /build/.../sfxbasemodel.cxx:3208") and error-code dumps ("0x4c0c(Error Area:Io Class:Write
// Code:12)"). What is left is trimmed; a message that held nothing else becomes "no reason given".
std::string OfficeMessageText(const std::string& message);

// A failure of a deck as the user reads it: "Cannot <action> \"<path>\": <reason>." (one period at
// the end, whether the reason has one or not).
std::string DeckFailureText(const std::string& action, const std::string& path, const std::string& reason);
