/*
 * Pulls a version number out of registry XML with plain string searches, and builds the XML of a
 * profile's settings around such a number. Both functions work on text in memory and keep no
 * state.
 */
#include "uno/office_profile.h"

std::string SetupVersionFromRegistry(const std::string& mainXcd) {
  const std::string key = "oor:name=\"ooSetupVersion\"";
  // The name may also stand in a declaration without a value, so the search resumes one character
  // further on until an occurrence carries one.
  for (std::size_t at = mainXcd.find(key); at != std::string::npos; at = mainXcd.find(key, at + 1)) {
    const std::size_t tagEnd = mainXcd.find('>', at);
    if (tagEnd == std::string::npos) return "";
    if (mainXcd[tagEnd - 1] == '/') continue;  // the schema's declaration: no value
    const std::size_t end = mainXcd.find("</prop>", tagEnd);
    const std::size_t value = mainXcd.find("<value>", tagEnd);
    // A value that starts after this property's closing tag belongs to a later property.
    if (value == std::string::npos || value > end) continue;
    const std::size_t start = value + 7;
    const std::size_t stop = mainXcd.find('<', start);
    const std::string version = mainXcd.substr(start, stop - start);
    if (version.empty()) return "";
    // Digits and dots need no XML escaping: "24.2" passes, "24.2b" gives "".
    for (char c : version)
      if (!((c >= '0' && c <= '9') || c == '.')) return "";
    return version;
  }
  return "";
}

// The version goes in unescaped, so it must hold no markup characters.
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
         "oor:op=\"fuse\"><value>true</value></prop></item>\n"
         "</oor:items>\n";
}
