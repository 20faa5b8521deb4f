// A deck's outline as RTF: each slide's texts in order, its first text as the slide's heading.
#pragma once

#include <string>
#include <vector>

namespace office {

// Text (UTF-8) as RTF body text: control characters escaped, line breaks as paragraphs, every
// character beyond ASCII as \uN with "?" for readers without Unicode.
std::string RtfEscape(const std::string& utf8);
// The whole document; `slides` holds each slide's texts, in UTF-8.
std::string RtfOutline(const std::vector<std::vector<std::string>>& slides);

}  // namespace office
