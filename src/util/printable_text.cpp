/*
 * Copies a text piece by piece into a new string and turns control characters into visible
 * escapes. EscapeControls takes C0 and DEL first, then copies ASCII or non-UTF-8 bytes as they
 * are, and measures the rest with Utf8SequenceLength so that a whole sequence is kept or escaped
 * together. The wrappers at the end pick the encoding for the platform at compile time.
 */
#include "util/printable_text.h"

#include <cstddef>

namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 sequence at `at` (1 to 4), or 0 where the bytes there are none.
std::size_t Utf8SequenceLength(const std::string& text, std::size_t at) {
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  // C0 and C1 could only start overlong forms of ASCII, and F5 upwards would pass U+10FFFF, so
  // these leads get 0.
  std::size_t length = lead < 0x80                    ? 1
                       : lead >= 0xC2 && lead <= 0xDF ? 2
                       : lead >= 0xE0 && lead <= 0xEF ? 3
                       : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                      : 0;
  // Keeps the loop below inside the text: one that ends in E2 82 gives 0, not 3.
  if (length == 0 || at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if (!IsContinuation(static_cast<unsigned char>(text[at + i]))) return 0;
  }
  return length;
}

void AppendEscaped(std::string* out, unsigned char byte) {
  static const char kDigits[] = "0123456789abcdef";
  *out += "\\x";
  *out += kDigits[byte >> 4];
  *out += kDigits[byte & 0x0F];
}

bool IsC0OrDel(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

}  // namespace

std::string EscapeControls(const std::string& text, bool utf8) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    if (IsC0OrDel(byte)) {
      AppendEscaped(&out, byte);
      ++i;
      continue;
    }
    if (!utf8 || byte < 0x80) {
      out += text[i++];
      continue;
    }
    const std::size_t length = Utf8SequenceLength(text, i);
    // U+0085 is C2 85 and comes out as \xc2\x85, while C2 A0 is copied. Testing the length first
    // ensures that the second byte exists.
    const bool c1 = length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F;
    if (c1) {
      AppendEscaped(&out, byte);
      AppendEscaped(&out, static_cast<unsigned char>(text[i + 1]));
    } else if (length == 0) {
      // A byte of no UTF-8 sequence: as 8-bit text it is a C1 control where it is 0x80-0x9F.
      if (byte <= 0x9F)
        AppendEscaped(&out, byte);
      else
        out += text[i];
    } else {
      out.append(text, i, length);
    }
    i += length == 0 ? 1 : length;
  }
  return out;
}

std::string PrintableText(const std::string& text) {
#if defined(_WIN32)
  return EscapeControls(text, false);
#else
  return EscapeControls(text, true);
#endif
}

std::string PrintableMessage(const std::string& text) {
#if defined(_WIN32)
  return text;
#else
  return PrintableText(text);
#endif
}
