/*
 * Splits text at each CR or LF and drops blank pieces, including the empty one inside "\r\n".
 */
#include "util/text_lines.h"

std::vector<std::string> NonBlankLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    // In a blank last line the search yields npos, which is never below `end`.
    if (text.find_first_not_of(" \t", start) < end) lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::string LastNonBlankLine(const std::string& text) {
  std::vector<std::string> lines = NonBlankLines(text);
  return lines.empty() ? std::string() : lines.back();
}
