/*
 * Checks path helpers that judge the text of a path alone, so the Windows and POSIX forms in the
 * tables give the same answers on both platforms. They cover splitting off folder and extension,
 * comparing without case, naming scratch files and building file URLs. Bytes above ASCII are
 * neither folded nor interpreted, whatever encoding a name is in.
 */
#include "util/path_text.h"

#include <gtest/gtest.h>

namespace {

TEST(PathTextTest, FolderNameAndExtensionOfWindowsAndPosixPaths) {
  struct Case {
    const char* path;
    const char* folder;
    const char* extension;
  };
  // A root keeps its separator, since "C:" alone would mean the drive's current folder. Only the
  // last dot of the name starts an extension, and neither a leading dot nor a dot in a folder
  // does.
  const Case cases[] = {
      {"/home/ann/talk.PPTX", "/home/ann", ".pptx"},
      {"C:\\Decks\\talk.Mp4", "C:\\Decks", ".mp4"},
      {"C:\\talk.pdf", "C:\\", ".pdf"},
      {"/talk.pdf", "/", ".pdf"},
      {"D:talk.ppt", "D:", ".ppt"},
      {"talk", "", ""},
      {"/home/ann/.profile", "/home/ann", ""},
      {"/home/a.b/talk", "/home/a.b", ""},
      {"C:\\a.d\\talk.tar.gz", "C:\\a.d", ".gz"},
      {"\\\\server\\share\\x.PPS", "\\\\server\\share", ".pps"},
      {"mixed/dir\\x.Wmv", "mixed/dir", ".wmv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.folder, FolderPart(c.path));
    EXPECT_EQ(c.extension, LowerExtension(c.path));
  }
}

TEST(PathTextTest, CaseFoldsAsciiLettersOnly) {
  EXPECT_TRUE(StartsWithNoCase("powerpnt.exe", "POWERPNT"));
  EXPECT_TRUE(StartsWithNoCase("POWERPNT", "POWERPNT"));
  // The second argument is the prefix, so a text shorter than it cannot match.
  EXPECT_FALSE(StartsWithNoCase("POWER", "POWERPNT"));
  EXPECT_FALSE(StartsWithNoCase("\xC4rger", "\xE4rger"));  // Latin-1 letters are not folded
  EXPECT_TRUE(EqualsNoCase("Talk.PDF", "talk.pdf"));
  EXPECT_FALSE(EqualsNoCase("talk.pdf", "talk.pdfx"));
  EXPECT_FALSE(EqualsNoCase("a[", "A{"));  // '[' and '{' differ by the case bit but are no letters
}

TEST(PathTextTest, ScratchNamesLieBesideTheOutputAndAreRecognised) {
  // The name is a dot, the whole output name, the marker with the number, and the extension again
  // in lower case; without an extension it ends at the number.
  EXPECT_EQ("/o/.talk.MP4.slidarex-part-42.mp4", ScratchNameBeside("/o/talk.MP4", 42));
  EXPECT_EQ("C:\\o.d\\.talk.slidarex-part-7", ScratchNameBeside("C:\\o.d\\talk", 7));
  EXPECT_EQ(".x.slidarex-part-1", ScratchNameBeside("x", 1));
  unsigned long pid = 0;
  EXPECT_TRUE(IsScratchName(".talk.MP4.slidarex-part-42.mp4", &pid));
  EXPECT_EQ(42u, pid);
  EXPECT_TRUE(IsScratchName(".x.slidarex-part-1", &pid));
  EXPECT_EQ(1u, pid);
  // Refused for a missing number, letters straight after the number, and a missing leading dot.
  for (const char* other :
       {"talk.mp4", ".talk.slidarex-part-.mp4", ".talk.slidarex-part-12x", "talk.slidarex-part-3"}) {
    EXPECT_FALSE(IsScratchName(other, &pid)) << other;
  }
}

TEST(PathTextTest, FileUrlsKeepTheBytesOfTheName) {
  struct Case {
    const char* path;
    const char* url;
  };
  // Each byte outside the plain set is escaped by itself: é is the single byte E9 in Latin-1 and
  // gives %E9, but two bytes in UTF-8 and gives %C3%A9. Slashes stay.
  const Case cases[] = {
      {"/home/ann/talk.pptx", "file:///home/ann/talk.pptx"},
      {"/d/My Talk #2 (50%).pptx", "file:///d/My%20Talk%20%232%20%2850%25%29.pptx"},
      {"/d/r\xE9sum\xE9.pptx", "file:///d/r%E9sum%E9.pptx"},  // Latin-1, not UTF-8
      {"/d/caf\xC3\xA9?.odp", "file:///d/caf%C3%A9%3F.odp"},  // UTF-8
      {"/d/x\n[OK].pptx", "file:///d/x%0A%5BOK%5D.pptx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.url, FileUrlOfPath(c.path));
  }
}

}  // namespace
