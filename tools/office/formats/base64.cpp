/*
 * Encodes bytes as Base64 text, either unbroken or cut into lines by a second pass over the
 * unbroken form.
 */
#include "formats/base64.h"

namespace office {

std::string Base64(const std::string& bytes) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // The cast through unsigned char keeps a byte of 0x80 or more from being sign-extended over
    // the other bits. A lone "M" (0x4D) gives 0x4D0000, hence digits 19 and 16 and two pads:
    // "TQ==".
    unsigned value = unsigned(static_cast<unsigned char>(bytes[i])) << 16;
    if (i + 1 < bytes.size()) value |= unsigned(static_cast<unsigned char>(bytes[i + 1])) << 8;
    if (i + 2 < bytes.size()) value |= unsigned(static_cast<unsigned char>(bytes[i + 2]));
    out += kDigits[(value >> 18) & 63];
    out += kDigits[(value >> 12) & 63];
    out += i + 1 < bytes.size() ? kDigits[(value >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kDigits[value & 63] : '=';
  }
  return out;
}

std::string Base64Lines(const std::string& bytes) {
  const std::string text = Base64(bytes);
  constexpr std::size_t kLine = 76;
  std::string out;
  out.reserve(text.size() + text.size() / kLine * 2 + 2);
  for (std::size_t at = 0; at < text.size(); at += kLine) {
    // append stops at the end of the text, so the last line may be shorter.
    out.append(text, at, kLine);
    out += "\r\n";
  }
  return out;
}

}  // namespace office
