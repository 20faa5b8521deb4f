// Look-alike fonts for the fonts that decks ask for and Debian has no metric-compatible clone of
// (Calibri, Cambria, Arial, Times New Roman and Courier New have one, and fontconfig already puts it
// in their place). LibreOffice's own replacement table is not applied by a headless instance, so
// the pairs reach it as fontconfig aliases: a configuration file of ours that includes the machine's
// own and adds them, given to LibreOffice as FONTCONFIG_FILE.
#pragma once

#include <string>
#include <vector>

struct FontReplacement {
  const char* font;
  const char* replacement;
};

// Each pair: a font that decks ask for, and the nearest family that the package brings or
// recommends.
const std::vector<FontReplacement>& FontReplacements();

// The fontconfig file: `machineConfig` (the configuration fontconfig would read, an absolute path)
// included, then each of FontReplacements() as a family accepted in place of the font, used only
// where the font itself is not installed.
std::string FontconfigAliasesText(const std::string& machineConfig);
