// The settings written into a fresh LibreOffice profile before its first start. A profile that does
// not name the installed version as the last one it ran makes LibreOffice run its graphics self-tests
// at every start (a headless instance never writes the setting itself), which costs seconds.
#pragma once

#include <string>

// The installed version ("7.4") from the text of LibreOffice's share/registry/main.xcd; "" when the
// text does not give it.
std::string SetupVersionFromRegistry(const std::string& mainXcd);

// The profile's user/registrymodifications.xcu naming `version` as the last version run.
std::string ProfileSettingsText(const std::string& version);
