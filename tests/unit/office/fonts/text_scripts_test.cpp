/*
 * Checks how characters are sorted by writing system, once as names to show and once as the font
 * slot of a text portion that applies to them.
 */
#include "fonts/text_scripts.h"

#include <gtest/gtest.h>

TEST(TextScriptsTest, CharactersAreNamedByTheirWritingSystemInTheOrderTheyCome) {
  // A name appears once however many characters share it. Han characters take their name from
  // their company: Japanese beside kana, Korean beside Hangul, Chinese when alone. A script
  // without a name is given as its code point.
  struct Case {
    std::u32string text;
    std::vector<std::string> names;
  } cases[] = {
      {U"", {}},
      {U"\u65E5\u672C\u8A9E\u306E", {"Japanese"}},           // Han beside kana
      {U"\u4E2D\u6587", {"Chinese"}},                        // Han alone
      {U"\uD55C\uAD6D\uC5B4 \u97D3", {"Korean"}},            // Hangul and a Han character
      {U"\u0645\u0631\u062D\u0628\u0627 \u05E9\u05DC\u05D5\u05DD", {"Arabic", "Hebrew"}},
      {U"\u0928\u092E\u0938\u094D\u0924\u0947\u0E2A\u0E27", {"Devanagari", "Thai"}},
      {U"\U0001F600\u2764", {"emoji"}},
      {U"\u16A0", {"U+16A0"}},                                // runes: no name of ours
  };
  for (const Case& c : cases) EXPECT_EQ(c.names, ScriptNames(c.text));
}

TEST(TextScriptsTest, AsianAndComplexScriptsUseTheirOwnFontOfATextPortion) {
  EXPECT_EQ(FontSlot::kWestern, FontSlotOf(U'A'));
  EXPECT_EQ(FontSlot::kWestern, FontSlotOf(U'\u0416'));  // Cyrillic
  EXPECT_EQ(FontSlot::kAsian, FontSlotOf(U'\u3042'));    // hiragana
  EXPECT_EQ(FontSlot::kAsian, FontSlotOf(U'\uAC00'));    // Hangul
  EXPECT_EQ(FontSlot::kComplex, FontSlotOf(U'\u0627'));  // Arabic
  EXPECT_EQ(FontSlot::kComplex, FontSlotOf(U'\u0E01'));  // Thai
}
