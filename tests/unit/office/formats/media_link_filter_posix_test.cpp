/*
 * Checks the filter that empties links to media in a document's XML while passing on all other
 * bytes unchanged. Text goes in through Pass in pieces of any size, and Finish ends the run. For
 * each link of a medium the filter asks a function, here Judge, whose empty answer keeps the link
 * and whose other answers are the reason for emptying it. The emptied links are then listed with
 * the page they stood on. The same filter handles presentation markup and, in another mode,
 * package relationships.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/media_link_filter.h"

namespace {

// Refuses the links that begin with "fd:" or "bad", as "refused <link>".
std::string Judge(const std::string& link) {
  return link.compare(0, 3, "fd:") == 0 || link.compare(0, 3, "bad") == 0 ? "refused " + link : "";
}

// The filter's output for `xml` fed in pieces of `piece` bytes, and where and why it emptied links.
std::string Filtered(const std::string& xml, std::size_t piece, std::string* emptied) {
  office::MediaLinkFilter filter(Judge);
  std::string out;
  for (std::size_t at = 0; at < xml.size(); at += piece) {
    // Output is appended to `out` piece by piece. A tag may be split between two calls, so the
    // filter has to carry its state from one to the next.
    EXPECT_TRUE(filter.Pass(xml.data() + at, std::min(piece, xml.size() - at), &out));
  }
  // Must come after the last piece: a tag still open at the end of the input has to come out too,
  // unchanged.
  filter.Finish(&out);
  emptied->clear();
  // One line for each link, "page: reason". Outside any page the name is empty, which gives ":
  // refused bad".
  for (const office::EmptiedLink& link : filter.emptied()) *emptied += link.page + ": " + link.reason + "\n";
  return out;
}

TEST(MediaLinkFilterTest, EmptiesTheRefusedLinksOfMediaAndPassesEverythingElseAsItIs) {
  struct Case {
    const char* what;
    std::string xml, filtered, emptied;
  };
  const Case cases[] = {
      {"a refused movie", "<draw:page><draw:plugin xlink:href=\"fd://0\" xlink:type=\"simple\"/></draw:page>",
       "<draw:page><draw:plugin xlink:href=\"\" xlink:type=\"simple\"/></draw:page>",
       "Slide 1: refused fd://0\n"},
      {"a kept movie", "<draw:page><draw:plugin xlink:href=\"Media/movie.mp4\"/></draw:page>",
       "<draw:page><draw:plugin xlink:href=\"Media/movie.mp4\"/></draw:page>", ""},
      {"other prefixes", "<p:page xmlns:p=\"d\"><d:plugin\n q:href='bad.mp4'></d:plugin></p:page>",
       "<p:page xmlns:p=\"d\"><d:plugin\n q:href=''></d:plugin></p:page>", "Slide 1: refused bad.mp4\n"},
      {"a picture is no medium", "<draw:image xlink:href=\"bad.png\"/>",
       "<draw:image xlink:href=\"bad.png\"/>", ""},
      {"references in the link",
       "<draw:plugin a=\"x>y\" xlink:href=\"fd&#58;//0\"/><draw:plugin xlink:href=\"b&#x61;d\"/>",
       "<draw:plugin a=\"x>y\" xlink:href=\"\"/><draw:plugin xlink:href=\"\"/>",
       ": refused fd://0\n: refused bad\n"},
      {"an entity of the document's own",
       "<!DOCTYPE x [<!ENTITY e \"fd://0\">]><x><draw:plugin xlink:href=\"&e;\"/></x>",
       "<!DOCTYPE x [<!ENTITY e \"fd://0\">]><x><draw:plugin xlink:href=\"\"/></x>",
       ": \"&e;\" holds a reference that cannot be read\n"},
      {"comments, CDATA and instructions",
       "<?pi <draw:plugin xlink:href=\"bad\"/>?><!-- <draw:plugin xlink:href=\"bad\"/> -->"
       "<x><![CDATA[<draw:plugin xlink:href=\"bad\"/>]]></x>",
       "<?pi <draw:plugin xlink:href=\"bad\"/>?><!-- <draw:plugin xlink:href=\"bad\"/> -->"
       "<x><![CDATA[<draw:plugin xlink:href=\"bad\"/>]]></x>",
       ""},
      {"masters and slides",
       "<style:master-page><draw:plugin xlink:href=\"bad1\"/></style:master-page><draw:page/>"
       "<draw:page><draw:plugin xlink:href=\"bad2\"/></draw:page>",
       "<style:master-page><draw:plugin xlink:href=\"\"/></style:master-page><draw:page/>"
       "<draw:page><draw:plugin xlink:href=\"\"/></draw:page>",
       "Master page 1: refused bad1\nSlide 2: refused bad2\n"},
      {"an unfinished tag at the end", "<x>text<draw:plugin xlink:href=\"bad",
       "<x>text<draw:plugin xlink:href=\"bad", ""},
  };
  for (const Case& c : cases) {
    // Single bytes split every tag, name and reference at each possible place; the result must
    // equal that of the whole text in one piece.
    for (std::size_t piece : {std::size_t(1), std::size_t(7), c.xml.size()}) {
      SCOPED_TRACE(std::string(c.what) + ", pieces of " + std::to_string(piece));
      std::string emptied;
      EXPECT_EQ(c.filtered, Filtered(c.xml, piece, &emptied));
      EXPECT_EQ(c.emptied, emptied);
    }
  }
}

// A target is judged only if the relationship is external and its type is video, audio or media.
// The order of the attributes does not matter, so the target cannot be judged until the whole tag
// is known.
TEST(MediaLinkFilterTest, EmptiesTheRefusedTargetsOfExternalMediaRelationships) {
  const std::string kind = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  struct Case {
    // `filtered` is left empty where nothing changes; the check then expects the relationship
    // itself.
    std::string relationship, filtered;
    bool emptied;
  };
  const Case cases[] = {
      {"<Relationship Id=\"rId1\" Type=\"" + kind + "video\" Target=\"fd://0\" TargetMode=\"External\"/>",
       "<Relationship Id=\"rId1\" Type=\"" + kind + "video\" Target=\"\" TargetMode=\"External\"/>", true},
      {"<Relationship TargetMode=\"External\" Target=\"bad.wav\" Type=\"" + kind + "audio\"/>",
       "<Relationship TargetMode=\"External\" Target=\"\" Type=\"" + kind + "audio\"/>", true},
      {"<r:Relationship Type=\"http://schemas.microsoft.com/office/2007/relationships/media\" "
       "Target=\"fd://0\" "
       "TargetMode=\"External\"/>",
       "<r:Relationship Type=\"http://schemas.microsoft.com/office/2007/relationships/media\" Target=\"\" "
       "TargetMode=\"External\"/>",
       true},
      // Kept: a medium the package holds, a link to a kept file, a picture, a plugin element.
      {"<Relationship Type=\"" + kind + "video\" Target=\"fd://0\"/>", "", false},
      {"<Relationship Type=\"" + kind + "video\" Target=\"movie.mp4\" TargetMode=\"External\"/>", "", false},
      {"<Relationship Type=\"" + kind + "image\" Target=\"bad.png\" TargetMode=\"External\"/>", "", false},
      {"<draw:plugin xlink:href=\"fd://0\"/>", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.relationship);
    // In this mode a draw:plugin is ordinary text and passes, although the other mode would empty
    // its link.
    office::MediaLinkFilter filter(Judge, office::LinkMarkup::kRelationships);
    const std::string xml = "<Relationships>" + c.relationship + "</Relationships>";
    std::string out;
    EXPECT_TRUE(filter.Pass(xml.data(), xml.size(), &out));
    filter.Finish(&out);
    EXPECT_EQ("<Relationships>" + (c.emptied ? c.filtered : c.relationship) + "</Relationships>", out);
    EXPECT_EQ(c.emptied ? 1u : 0u, filter.emptied().size());
  }
}

// Besides the five named references, numbers in decimal and hexadecimal are decoded to UTF-8:
// &#102; is "f" and &#xE9; becomes the two bytes C3 A9. An unknown name, a missing semicolon, the
// character 0 and numbers past 0x10FFFF make the whole text unreadable.
TEST(MediaLinkFilterTest, DecodesOnlyTheReferencesThatXmlDefines) {
  struct Case {
    const char* text;
    bool readable;
    const char* decoded;
  };
  const Case cases[] = {
      {"a&amp;b&lt;&gt;&quot;&apos;", true, "a&b<>\"'"},
      {"&#102;d&#x3A;//0", true, "fd://0"},
      {"&#xE9;", true, "\xC3\xA9"},
      {"&e;", false, ""},
      {"a&amp", false, ""},
      {"&#0;", false, ""},
      {"&#x110000;", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string decoded;
    EXPECT_EQ(c.readable, office::DecodeXmlReferences(c.text, &decoded));
    if (c.readable) {
      EXPECT_EQ(c.decoded, decoded);
    }
  }
}

}  // namespace
