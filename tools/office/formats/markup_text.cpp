/*
 * Escapes text byte by byte, which suits UTF-8: the bytes of its multi-byte characters are all
 * 0x80 or above and match no case here.
 */
#include "formats/markup_text.h"

namespace office {

std::string EscapeMarkup(const std::string& utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (char c : utf8) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      case '\n': out += "&#10;"; break;
      case '\r': break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace office
