/*
 * Checks the wording of failures shown to the user. One function strips a LibreOffice message down
 * to its readable part, the other builds the full sentence from an action, a path and a reason.
 */
#include "service/office_message.h"

#include <gtest/gtest.h>

namespace {

TEST(OfficeMessageTextTest, DropsSourcePositionsAndErrorCodeDumps) {
  struct Case {
    const char* message;
    const char* shown;
  };
  const Case cases[] = {
      {"SfxBaseModel::impl_store <file:///tmp/x.pdf> failed: 0xc10(Error Area:Io Class:Write Code:16) at "
       "/build/libreoffice-7.4/sfx2/source/doc/sfxbasemodel.cxx:3208 at "
       "/build/libreoffice-7.4/sfx2/source/doc/sfxbasemodel.cxx:1783",
       "SfxBaseModel::impl_store <file:///tmp/x.pdf> failed"},
      {"Unsupported URL <file:///a b.pptx>: type detection failed",
       "Unsupported URL <file:///a b.pptx>: type detection failed"},
      {" /build/x/y.hxx:12 ", "no reason given"},
      {"", "no reason given"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.shown, OfficeMessageText(c.message)) << c.message;
}

}  // namespace

TEST(DeckFailureTextTest, NamesTheActionAndThePathAndEndsWithOnePeriod) {
  struct Case {
    const char* action;
    const char* reason;
    const char* text;
  } cases[] = {
      {"save", "LibreOffice could not render slide 3 as a picture",
       "Cannot save \"/out/talk.wmv\": LibreOffice could not render slide 3 as a picture."},
      {"save", "LibreOffice ended unexpectedly.", "Cannot save \"/out/talk.wmv\": LibreOffice ended unexpectedly."},
      {"open", "the file is empty.", "Cannot open \"/out/talk.wmv\": the file is empty."},
  };
  // A period is added just where the reason does not already end in one.
  for (const Case& c : cases) EXPECT_EQ(c.text, DeckFailureText(c.action, "/out/talk.wmv", c.reason));
}
