// Base64 (the standard alphabet, with '=' padding), as data: URIs, MIME parts and XML packages carry
// binary content.
#pragma once

#include <string>

namespace office {

// One unbroken line.
std::string Base64(const std::string& bytes);
// Lines of 76 characters, each ended by CRLF.
std::string Base64Lines(const std::string& bytes);

}  // namespace office
