// The settings written into a fresh LibreOffice profile before its first start. A profile that does
// not name the installed version as the last one it ran makes LibreOffice run its graphics self-tests
// at every start (a headless instance never writes the setting itself), which costs seconds.
#pragma once

#include <string>
#include <vector>

// The installed version ("7.4") from the text of LibreOffice's share/registry/main.xcd; "" when the
// text does not give it.
std::string SetupVersionFromRegistry(const std::string& mainXcd);

// Fonts that decks ask for and Debian has no metric-compatible clone of (Calibri, Cambria, Arial, Times
// New Roman and Courier New have one, which fontconfig already puts in their place), each with the
// nearest family that Slidarex's package brings or recommends. LibreOffice uses a pair only where
// the font itself is not installed.
struct FontReplacement {
  const char* font;
  const char* replacement;
};
const std::vector<FontReplacement>& FontReplacements();

// The profile's user/registrymodifications.xcu naming `version` as the last version run, with
// LibreOffice's font replacement table set to FontReplacements().
std::string ProfileSettingsText(const std::string& version);
