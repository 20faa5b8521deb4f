#include "util/printable_text.h"

#include <gtest/gtest.h>

namespace {

TEST(PrintableTextTest, EscapesControlCharactersAndKeepsEveryOtherCharacter) {
  struct Case {
    const char* text;
    bool utf8;
    const char* printed;
  };
  const Case cases[] = {
      {"C:\\Decks\\talk.pptx", false, "C:\\Decks\\talk.pptx"},
      {"/home/ann/caf\xC3\xA9 \xE4\xB8\xAD.pptx", true, "/home/ann/caf\xC3\xA9 \xE4\xB8\xAD.pptx"},
      {"x\n[OK] Create \"forged.pdf\" file(s) successful.\n.pptx", true,
       "x\\x0a[OK] Create \"forged.pdf\" file(s) successful.\\x0a.pptx"},
      {"\x1b]0;owned\x07title\x1b[31m", true, "\\x1b]0;owned\\x07title\\x1b[31m"},
      {"tab\tcr\rdel\x7f", false, "tab\\x09cr\\x0ddel\\x7f"},
      {"font \xC2\x9B"
       "31m \xC2\x85 \xC2\xA0",
       true, "font \\xc2\\x9b31m \\xc2\\x85 \xC2\xA0"},
      // Latin-1 bytes of a name that is not UTF-8: the 8-bit C1 CSI is escaped, a letter is kept.
      {"r\xE9sum\xE9 \x9b"
       "2J",
       true, "r\xE9sum\xE9 \\x9b2J"},
      // In an ANSI code page 0x80-0x9F are characters (0x80 is the euro sign in 1252).
      {"price \x80 5 \x9b", false, "price \x80 5 \x9b"},
      {"cut \xC2", true, "cut \xC2"},
      {"", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.printed);
    EXPECT_EQ(c.printed, EscapeControls(c.text, c.utf8));
  }
}

TEST(PrintableTextTest, KeepsNulBytesInTheTextVisible) {
  EXPECT_EQ("a\\x00b", EscapeControls(std::string("a\0b", 3), true));
}

}  // namespace
