/*
 * Sorts characters into writing systems by looking each one up in a fixed table of Unicode ranges.
 * FontSlotOf answers for a single character and ScriptNames for a whole string; both go through
 * RangeOf, so a range added to the table changes the font slot and the name shown to a user
 * together. Nothing is kept between calls.
 */
#include "fonts/text_scripts.h"

#include <algorithm>
#include <cstdio>

namespace {

// Both ends belong to the range. Several ranges may carry the same name, and ScriptNames merges
// them by comparing that text, so the spelling must match exactly between rows.
struct ScriptRange {
  char32_t first, last;
  const char* name;
  FontSlot slot;
};

// Han characters are listed as "Chinese" and renamed by the text's kana or Hangul.
constexpr ScriptRange kScripts[] = {
    {0x0370, 0x03FF, "Greek", FontSlot::kWestern},
    {0x0400, 0x052F, "Cyrillic", FontSlot::kWestern},
    {0x0530, 0x058F, "Armenian", FontSlot::kWestern},
    {0x0590, 0x05FF, "Hebrew", FontSlot::kComplex},
    {0x0600, 0x06FF, "Arabic", FontSlot::kComplex},
    {0x0750, 0x077F, "Arabic", FontSlot::kComplex},
    {0x0900, 0x097F, "Devanagari", FontSlot::kComplex},
    {0x0980, 0x09FF, "Bengali", FontSlot::kComplex},
    {0x0A00, 0x0A7F, "Gurmukhi", FontSlot::kComplex},
    {0x0A80, 0x0AFF, "Gujarati", FontSlot::kComplex},
    {0x0B80, 0x0BFF, "Tamil", FontSlot::kComplex},
    {0x0C00, 0x0C7F, "Telugu", FontSlot::kComplex},
    {0x0C80, 0x0CFF, "Kannada", FontSlot::kComplex},
    {0x0D00, 0x0D7F, "Malayalam", FontSlot::kComplex},
    {0x0E00, 0x0E7F, "Thai", FontSlot::kComplex},
    {0x0E80, 0x0EFF, "Lao", FontSlot::kComplex},
    {0x1000, 0x109F, "Myanmar", FontSlot::kComplex},
    {0x10A0, 0x10FF, "Georgian", FontSlot::kWestern},
    {0x1100, 0x11FF, "Korean", FontSlot::kAsian},
    {0x1200, 0x139F, "Ethiopic", FontSlot::kWestern},
    {0x1780, 0x17FF, "Khmer", FontSlot::kComplex},
    {0x2600, 0x27BF, "emoji", FontSlot::kWestern},
    {0x2E80, 0x2FDF, "Chinese", FontSlot::kAsian},
    {0x3000, 0x303F, "Chinese", FontSlot::kAsian},  // CJK punctuation
    {0x3040, 0x30FF, "Japanese", FontSlot::kAsian},  // kana
    {0x3100, 0x312F, "Chinese", FontSlot::kAsian},   // bopomofo
    {0x3130, 0x318F, "Korean", FontSlot::kAsian},
    {0x31F0, 0x31FF, "Japanese", FontSlot::kAsian},
    {0x3400, 0x4DBF, "Chinese", FontSlot::kAsian},
    {0x4E00, 0x9FFF, "Chinese", FontSlot::kAsian},
    {0xAC00, 0xD7AF, "Korean", FontSlot::kAsian},
    {0xF900, 0xFAFF, "Chinese", FontSlot::kAsian},
    {0xFB1D, 0xFB4F, "Hebrew", FontSlot::kComplex},
    {0xFB50, 0xFDFF, "Arabic", FontSlot::kComplex},
    {0xFE70, 0xFEFF, "Arabic", FontSlot::kComplex},
    {0xFF00, 0xFFEF, "Chinese", FontSlot::kAsian},  // full-width forms
    {0x1F000, 0x1FAFF, "emoji", FontSlot::kWestern},
    {0x20000, 0x3FFFF, "Chinese", FontSlot::kAsian},
};

// Scans the table from the top and takes the first hit. The ranges do not overlap, so their order
// does not affect the result; an overlapping row would make it matter. The pointer leads into the
// constant table and stays valid. Null means that no range holds the character, as with Latin
// letters.
const ScriptRange* RangeOf(char32_t c) {
  for (const ScriptRange& range : kScripts)
    if (c >= range.first && c <= range.last) return &range;
  return nullptr;
}

}  // namespace

FontSlot FontSlotOf(char32_t c) {
  const ScriptRange* range = RangeOf(c);
  return range ? range->slot : FontSlot::kWestern;
}

std::vector<std::string> ScriptNames(const std::u32string& characters) {
  std::vector<std::string> names;
  for (char32_t c : characters) {
    if (c <= 0x20) continue;  // blanks and controls belong to no script
    const ScriptRange* range = RangeOf(c);
    std::string name;
    // A character outside the table is named by its code, so the letter A (0x41) becomes "U+0041".
    if (range) {
      name = range->name;
    } else {
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
      name = code;
    }
    // The linear search keeps one entry per name and leaves the names in order of first
    // appearance.
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  // Han characters beside kana are Japanese, beside Hangul Korean.
  auto chinese = std::find(names.begin(), names.end(), "Chinese");
  if (chinese != names.end()) {
    for (const char* other : {"Japanese", "Korean"}) {
      if (std::find(names.begin(), names.end(), other) != names.end()) {
        // Erasing invalidates `chinese`, so the loop has to end here. For U+6F22 followed by
        // U+304B the list is "Chinese", "Japanese" before this step and "Japanese" after it.
        names.erase(chinese);
        break;
      }
    }
  }
  return names;
}
