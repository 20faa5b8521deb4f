// Which writing system a character belongs to, for telling a user which text of a deck no font of
// this machine can draw, and which of a text's fonts (Western, Asian, complex) LibreOffice draws a
// character with.
#pragma once

#include <string>
#include <vector>

// The font slot of a text portion that a character is drawn with.
enum class FontSlot { kWestern, kAsian, kComplex };
FontSlot FontSlotOf(char32_t c);

// The writing systems of `characters` (blanks and controls aside) in the order they first appear, named for a user ("Japanese",
// "Arabic", "emoji", ...; "U+XXXX" for a character of none of the known ones). Chinese characters
// are named by the kana or Hangul beside them: "Japanese" or "Korean" where the text has those too,
// else "Chinese".
std::vector<std::string> ScriptNames(const std::u32string& characters);
