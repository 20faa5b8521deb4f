/*
 * Turns slide texts in UTF-8 into an RTF document. RtfOutline writes the header and the paragraph
 * formatting and passes each text through RtfEscape, which walks it code point by code point, so
 * that braces and backslashes in a slide cannot act as RTF markup.
 */
#include "formats/rtf_outline.h"

#include <cstdint>

namespace office {

namespace {

// Decodes one UTF-8 sequence at `i`; a malformed byte reads as U+FFFD.
std::uint32_t NextCodePoint(const std::string& text, std::size_t* i) {
  unsigned char lead = static_cast<unsigned char>(text[*i]);
  int extra = lead < 0x80           ? 0
              : (lead >> 5) == 0x6  ? 1
              : (lead >> 4) == 0xE  ? 2
              : (lead >> 3) == 0x1E ? 3
                                    : -1;
  if (extra < 0 || *i + std::size_t(extra) >= text.size() + (extra == 0 ? 1 : 0)) {
    ++*i;
    return extra == 0 ? lead : 0xFFFD;
  }
  // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for one, two or three continuation
  // bytes.
  std::uint32_t value = extra == 0 ? lead : lead & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    unsigned char next = static_cast<unsigned char>(text[*i + std::size_t(k)]);
    if ((next & 0xC0) != 0x80) {
      // Only the lead is skipped, so the byte that broke the sequence is read again as a start of
      // its own.
      ++*i;
      return 0xFFFD;
    }
    value = (value << 6) | (next & 0x3F);
  }
  *i += std::size_t(extra) + 1;
  return value;
}

void AppendUnicode(std::uint32_t unit, std::string* out) {
  // RTF takes a signed 16-bit number.
  *out += "\\u" + std::to_string(unit > 0x7FFF ? int(unit) - 0x10000 : int(unit)) + "?";
}

}  // namespace

std::string RtfEscape(const std::string& utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    std::uint32_t c = NextCodePoint(utf8, &i);
    if (c == '\\' || c == '{' || c == '}') {
      out += '\\';
      out += char(c);
    } else if (c == '\n' || c == '\r' || c == 0x2029) {
      out += "\\par ";
    } else if (c == '\t') {
      out += "\\tab ";
    } else if (c == 0x0B || c == 0x2028) {
      out += "\\line ";
    } else if (c < 0x20) {
      continue;
    } else if (c < 0x80) {
      out += char(c);
    } else if (c <= 0xFFFF) {
      AppendUnicode(c, &out);
    } else {
      // Beyond 16 bits a surrogate pair is needed: U+1F600 leaves 0xF600, which gives 0xD83D and
      // 0xDE00.
      c -= 0x10000;
      AppendUnicode(0xD800 + (c >> 10), &out);
      AppendUnicode(0xDC00 + (c & 0x3FF), &out);
    }
  }
  return out;
}

std::string RtfOutline(const std::vector<std::vector<std::string>>& slides) {
  std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fswiss Arial;}}\r\n";
  for (const std::vector<std::string>& texts : slides) {
    for (std::size_t i = 0; i < texts.size(); ++i) {
      // Formatting is reset for each text, so a heading's does not carry over.
      out += i == 0 ? "\\pard\\plain\\f0\\fs32\\b " : "\\pard\\plain\\f0\\fs24 ";
      out += RtfEscape(texts[i]);
      out += i == 0 ? "\\b0\\par\r\n" : "\\par\r\n";
    }
    out += "\\pard\\plain\\f0\\fs24\\par\r\n";
  }
  out += "}\r\n";
  return out;
}

}  // namespace office
