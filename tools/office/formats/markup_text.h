// Text placed into HTML or XML.
#pragma once

#include <string>

namespace office {

// Text as element content or an attribute value: & < > " ' escaped, a line break as "&#10;" (so that
// an attribute keeps it), a carriage return dropped.
std::string EscapeMarkup(const std::string& utf8);

}  // namespace office
