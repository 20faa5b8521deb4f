/*
 * Reduces a LibreOffice message to readable text through successive regex passes, and separately
 * builds the failure sentence, which takes its reason as given, uncleaned.
 */
#include "service/office_message.h"

#include <regex>

std::string OfficeMessageText(const std::string& message) {
  static const std::regex kSourcePosition(R"((\s+at)?\s+\S+\.(cxx|hxx|cpp|h):\d+)");
  static const std::regex kErrorCode(R"(\s*(0x[0-9A-Fa-f]+)?\s*\(Error Area:[^)]*\))");
  static const std::regex kBlanks(R"(\s+)");
  std::string text = std::regex_replace(message, kSourcePosition, "");
  text = std::regex_replace(text, kErrorCode, "");
  // Blanks collapse last, since the removals can leave gaps: "Write failed: 0x4c0c(Error Area:Io)"
  // is "Write failed:" by now and loses its colon below.
  text = std::regex_replace(text, kBlanks, " ");
  while (!text.empty() && (text.back() == ' ' || text.back() == ':')) text.pop_back();
  while (!text.empty() && text.front() == ' ') text.erase(0, 1);
  return text.empty() ? "no reason given" : text;
}

std::string DeckFailureText(const std::string& action, const std::string& path, const std::string& reason) {
  std::string text = "Cannot " + action + " \"" + path + "\": " + reason;
  if (text.back() != '.') text += '.';
  return text;
}
