/*
 * Builds the text of a fresh profile's settings file and reads the version that goes into it out
 * of LibreOffice's registry text. The data takes one path: the version found by
 * SetupVersionFromRegistry is meant to be handed to ProfileSettingsText, which sets it in a fixed
 * XML frame and appends one item for each pair in the font table. All of this is plain string
 * searching and joining with no XML parser or escaping, so whatever goes in must already be valid
 * as XML text.
 */
#include "convert/libreoffice/helper/core/office_profile.h"

// Walks through the places where the key occurs until one carries a value. For example, <prop
// oor:name="ooSetupVersion"><value>7.4</value></prop> gives "7.4".
std::string SetupVersionFromRegistry(const std::string& mainXcd) {
  const std::string key = "oor:name=\"ooSetupVersion\"";
  for (std::size_t at = mainXcd.find(key); at != std::string::npos; at = mainXcd.find(key, at + 1)) {
    const std::size_t tagEnd = mainXcd.find('>', at);
    if (tagEnd == std::string::npos) return "";
    if (mainXcd[tagEnd - 1] == '/') continue;  // the schema's declaration: no value
    const std::size_t end = mainXcd.find("</prop>", tagEnd);
    const std::size_t value = mainXcd.find("<value>", tagEnd);
    // A <value> that starts after this property's </prop> belongs to a later property and must not
    // be taken for the version.
    if (value == std::string::npos || value > end) continue;
    // 7 is the length of "<value>", so the text starts right behind the tag.
    const std::size_t start = value + 7;
    const std::size_t stop = mainXcd.find('<', start);
    const std::string version = mainXcd.substr(start, stop - start);
    if (version.empty()) return "";
    // Only digits and dots pass, which also means that a version returned here can go into the
    // settings XML unescaped.
    for (char c : version)
      if (!((c >= '0' && c <= '9') || c == '.')) return "";
    return version;
  }
  return "";
}

namespace {

// The value goes in as it stands, so a caller must not pass text with '&' or '<'.
std::string Property(const char* name, const std::string& value) {
  return std::string("<prop oor:name=\"") + name + "\" oor:op=\"fuse\"><value>" + value + "</value></prop>";
}

// LibreOffice's replacement table (Tools > Options > Fonts), as LibreOffice itself stores it.
std::string FontReplacementSettings() {
  std::string text =
      "<item oor:path=\"/org.openoffice.Office.Common/Font/Substitution\">" + Property("Replacement", "true") +
      "</item>\n";
  // Numbers the nodes _0, _1, _2 and so on in table order: each pair needs a node name of its own,
  // or a later one would replace an earlier one.
  int n = 0;
  for (const FontReplacement& pair : FontReplacements()) {
    text += "<item oor:path=\"/org.openoffice.Office.Common/Font/Substitution/FontPairs\"><node oor:name=\"_" +
            std::to_string(n++) + "\" oor:op=\"replace\">" + Property("Always", "false") +
            Property("OnScreenOnly", "false") + Property("ReplaceFont", pair.font) +
            Property("SubstituteFont", pair.replacement) + "</node></item>\n";
  }
  return text;
}

}  // namespace

const std::vector<FontReplacement>& FontReplacements() {
  // Built once at the first call; the reference handed out stays valid until the program ends.
  static const std::vector<FontReplacement> pairs = {
      {"Calibri Light", "Carlito"},  // Carlito has no light weight: the same widths, a heavier stroke
      {"Aptos", "Carlito"},
      {"Segoe UI", "Liberation Sans"},
      {"Segoe UI Light", "Liberation Sans"},
      {"Segoe UI Semibold", "Liberation Sans"},
      {"Arial Narrow", "Nimbus Sans Narrow"},
      {"Helvetica", "Liberation Sans"},
      {"Verdana", "DejaVu Sans"},  // DejaVu Sans was drawn to Verdana's widths
      {"Tahoma", "DejaVu Sans Condensed"},
      {"Lucida Sans Unicode", "DejaVu Sans"},
      {"Lucida Grande", "DejaVu Sans"},
      {"Trebuchet MS", "DejaVu Sans Condensed"},
      {"Century Gothic", "URW Gothic"},  // Ghostscript's fonts, which the package brings
      {"Book Antiqua", "P052"},
      {"Palatino Linotype", "P052"},
      {"Bookman Old Style", "URW Bookman"},
      {"Century Schoolbook", "C059"},
      {"Georgia", "DejaVu Serif"},
      {"Garamond", "Caladea"},
      {"Consolas", "Liberation Mono"},
      {"Lucida Console", "Liberation Mono"},
      {"Cambria Math", "Caladea"},
      {"MS Gothic", "Noto Sans CJK JP"},
      {"MS PGothic", "Noto Sans CJK JP"},
      {"Meiryo", "Noto Sans CJK JP"},
      {"Meiryo UI", "Noto Sans CJK JP"},
      {"Yu Gothic", "Noto Sans CJK JP"},
      {"MS Mincho", "Noto Serif CJK JP"},
      {"MS PMincho", "Noto Serif CJK JP"},
      {"Yu Mincho", "Noto Serif CJK JP"},
      {"Microsoft YaHei", "Noto Sans CJK SC"},
      {"SimHei", "Noto Sans CJK SC"},
      {"DengXian", "Noto Sans CJK SC"},
      {"SimSun", "Noto Serif CJK SC"},
      {"NSimSun", "Noto Serif CJK SC"},
      {"Microsoft JhengHei", "Noto Sans CJK TC"},
      {"PMingLiU", "Noto Serif CJK TC"},
      {"MingLiU", "Noto Serif CJK TC"},
      {"Malgun Gothic", "Noto Sans CJK KR"},
      {"Gulim", "Noto Sans CJK KR"},
      {"Batang", "Noto Serif CJK KR"},
  };
  return pairs;
}

// An empty version still gives a well-formed file, but one that names no last version.
std::string ProfileSettingsText(const std::string& version) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
         "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
         "<item oor:path=\"/org.openoffice.Setup/Product\"><prop oor:name=\"ooSetupLastVersion\" "
         "oor:op=\"fuse\">"
         "<value>" +
         version +
         "</value></prop></item>\n"
         "<item oor:path=\"/org.openoffice.Setup/Office\"><prop oor:name=\"FirstStartWizardCompleted\" "
         "oor:op=\"fuse\"><value>true</value></prop></item>\n" +
         FontReplacementSettings() + "</oor:items>\n";
}
