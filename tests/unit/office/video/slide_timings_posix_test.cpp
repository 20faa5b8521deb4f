/*
 * Checks how slide times and hidden flags are read from presentation files, both PPTX and ODP. For
 * PPTX the tests go from one slide's XML, over the order of slides found through relationships, to
 * a whole package served from a map by a reader callback. For ODP each page is matched to its
 * style within one document. An advance time of -1 means that the slide does not move on by
 * itself, and an empty list means that the timings could not be determined. Elements are
 * recognised by namespace, not by prefix.
 */
#include "video/slide_timings.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <string>

namespace {

const char kPptxNamespaces[] =
    "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
    "xmlns:p14=\"http://schemas.microsoft.com/office/powerpoint/2010/main\"";

// The attributes go straight into the root tag, so a caller that passes any must begin with a
// space.
std::string Slide(const std::string& attributes, const std::string& body) {
  return std::string("<?xml version=\"1.0\"?><p:sld ") + kPptxNamespaces + attributes + "><p:cSld/>" + body +
         "</p:sld>";
}

struct SlideCase {
  const char* name;
  std::string xml;
  bool hidden;
  // -1 where the slide has no usable automatic time.
  double seconds;
};

TEST(PptxSlideTimingTest, ReadsTheAdvanceTimeOfTheTransition) {
  // advTm counts whole milliseconds, so 10250 is 10.25 s, while "1.5" and negative numbers are no
  // times at all. Of two alternatives the Choice wins if it has a time, 2750 over 9000; otherwise
  // the Fallback supplies it. Character references are resolved first: &#48; is 0, which hides the
  // slide, and &#49;500 is 1500. Text in comments or CDATA is not an element, and a prefix bound
  // again counts only inside the element that binds it.
  const SlideCase cases[] = {
      {"no transition", Slide("", ""), false, -1},
      {"click only", Slide("", "<p:transition spd=\"slow\"/>"), false, -1},
      {"fractional automatic", Slide("", "<p:transition advClick=\"0\" advTm=\"10250\"/>"), false, 10.25},
      {"on click or after", Slide("", "<p:transition advTm=\"1500\"></p:transition>"), false, 1.5},
      {"zero", Slide("", "<p:transition advTm=\"0\"/>"), false, 0},
      {"hidden", Slide(" show=\"0\"", "<p:transition advTm=\"3000\"/>"), true, 3},
      {"shown explicitly", Slide(" show=\"1\"", ""), false, -1},
      {"newer form and fallback",
       Slide(
           "",
           "<mc:AlternateContent><mc:Choice Requires=\"p14\"><p:transition p14:dur=\"2000\" advTm=\"2750\"/>"
           "</mc:Choice><mc:Fallback><p:transition advTm=\"9000\"/></mc:Fallback></mc:AlternateContent>"),
       false, 2.75},
      {"time only in the fallback",
       Slide("",
             "<mc:AlternateContent><mc:Choice><p:transition/></mc:Choice>"
             "<mc:Fallback><p:transition advTm=\"4000\"/></mc:Fallback></mc:AlternateContent>"),
       false, 4},
      {"not a number", Slide("", "<p:transition advTm=\"1.5\"/>"), false, -1},
      {"negative", Slide("", "<p:transition advTm=\"-100\"/>"), false, -1},
      {"other prefix",
       "<x:sld xmlns:x=\"http://schemas.openxmlformats.org/presentationml/2006/main\" show='0'>"
       "<x:transition advTm='1200'/></x:sld>",
       true, 1.2},
      {"same local name in another namespace",
       "<q:sld xmlns:q=\"urn:other\"><q:transition advTm=\"1200\"/></q:sld>", false, -1},
      {"inside a comment", Slide("", "<!-- <p:transition advTm=\"1200\"/> -->"), false, -1},
      {"single quotes and spaces", Slide("", "<p:transition  advTm = '700' />"), false, 0.7},
      {"cut short", Slide("", "<p:transition advTm=\"7000"), false, -1},
      {"inside CDATA", Slide("", "<p:txBody><![CDATA[<p:transition advTm=\"1200\"/>]]></p:txBody>"), false,
       -1},
      {"a reference in the value", Slide(" show=\"&#48;\"", "<p:transition advTm=\"&#49;500\"/>"), true, 1.5},
      {"a prefix bound again inside",
       Slide("", "<p:timing xmlns:p=\"urn:other\"><p:transition advTm=\"1200\"/></p:timing>"), false, -1},
      {"a prefix bound again only on a sibling before",
       Slide("", "<p:extLst xmlns:p=\"urn:other\"/><p:transition advTm=\"1200\"/>"), false, 1.2},
      {"strict namespace",
       "<s:sld xmlns:s=\"http://purl.oclc.org/ooxml/presentationml/main\">"
       "<s:transition advTm=\"800\"/></s:sld>",
       false, 0.8},
  };
  for (const SlideCase& c : cases) {
    const SlideTiming timing = PptxSlideTiming(c.xml);
    EXPECT_EQ(c.hidden, timing.hidden) << c.name;
    EXPECT_DOUBLE_EQ(c.seconds, timing.advanceSeconds) << c.name;
  }
}

// The three slide targets are written in different ways. A plain one is relative to the folder of
// the presentation part, giving ppt/slides/slide2.xml. One with a leading slash starts at the root
// of the package, and its ".." is folded away to give ppt/slides/slide1.xml. "../other/slide3.xml"
// leaves ppt and becomes other/slide3.xml. rId1 is a master, there to be told apart from slides by
// its type.
const char kRels[] =
    "<?xml version=\"1.0\"?><Relationships "
    "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
    "slideMaster\" Target=\"slideMasters/slideMaster1.xml\"/>"
    "<Relationship Id=\"rId7\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
    "slide\" Target=\"slides/slide2.xml\"/>"
    "<Relationship Id=\"rId8\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
    "slide\" Target=\"/ppt/slides/../slides/slide1.xml\"/>"
    "<Relationship Id=\"rId9\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
    "slide\" Target=\"../other/slide3.xml\"/>"
    "</Relationships>";

// The list of masters comes first and uses r:id as well, so reading every r:id in the document
// would bring in a part that is no slide.
std::string Presentation(const std::string& ids) {
  return std::string("<p:presentation ") + kPptxNamespaces +
         "><p:sldMasterIdLst><p:sldMasterId r:id=\"rId1\"/>" + "</p:sldMasterIdLst><p:sldIdLst>" + ids +
         "</p:sldIdLst></p:presentation>";
}

TEST(PptxSlidePartNamesTest, FollowsTheShowOrderThroughTheRelationships) {
  // The list of slides names rId8, rId7 and rId9 in that order, so neither the order of the
  // relationships nor that of their ids decides.
  const std::vector<std::string> expected = {"ppt/slides/slide1.xml", "ppt/slides/slide2.xml",
                                             "other/slide3.xml"};
  EXPECT_EQ(expected,
            PptxSlidePartNames("ppt/presentation.xml",
                               Presentation("<p:sldId id=\"256\" r:id=\"rId8\"/><p:sldId id=\"257\" "
                                            "r:id=\"rId7\"/><p:sldId id=\"258\" r:id=\"rId9\"/>"),
                               kRels));
  // A slide whose relationship is missing, or that points at a master, leaves the order unknown.
  EXPECT_TRUE(
      PptxSlidePartNames("ppt/presentation.xml", Presentation("<p:sldId id=\"256\" r:id=\"rId5\"/>"), kRels)
          .empty());
  EXPECT_TRUE(
      PptxSlidePartNames("ppt/presentation.xml", Presentation("<p:sldId id=\"256\" r:id=\"rId1\"/>"), kRels)
          .empty());
  // A presentation without slides gives an empty list as well.
  EXPECT_TRUE(PptxSlidePartNames("ppt/presentation.xml", Presentation(""), kRels).empty());
  // A relationship that is only a comment's text is none.
  std::string commented = kRels;
  // The ghost entry would supply just the rId5 that the presentation asks for, so a plain text
  // search would find a slide here.
  commented.insert(
      commented.find("</Relationships>"),
      "<!-- <Relationship Id=\"rId5\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
      "relationships/slide\" Target=\"slides/ghost.xml\"/> -->");
  EXPECT_TRUE(PptxSlidePartNames("ppt/presentation.xml", Presentation("<p:sldId id=\"256\" r:id=\"rId5\"/>"),
                                 commented)
                  .empty());
}

// The entry point of the package: it leads to the main document, from which the slides are then
// found.
const char kRootRels[] =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
    "officeDocument\" Target=\"ppt/presentation.xml\"/></Relationships>";

// Reading goes from the root relationships to the presentation, from there to its own
// relationships and then to each slide listed. kRels also names slide3.xml, which is not in the
// map; that does no harm, as the presentation does not list it.
TEST(ReadPptxSlideTimingsTest, ReadsEverySlideOfThePackage) {
  std::map<std::string, std::string> parts = {
      {"_rels/.rels", kRootRels},
      {"ppt/presentation.xml",
       Presentation("<p:sldId id=\"256\" r:id=\"rId7\"/><p:sldId id=\"257\" r:id=\"rId8\"/>")},
      {"ppt/_rels/presentation.xml.rels", kRels},
      {"ppt/slides/slide1.xml", Slide("", "<p:transition advTm=\"2250\"/>")},
      {"ppt/slides/slide2.xml", Slide(" show=\"0\"", "")},
  };
  // Holds the map by reference, so parts erased further down are missing for the reader too. It
  // answers false for a part that is not there.
  auto reader = [&parts](const std::string& name, std::string* content) {
    auto found = parts.find(name);
    if (found == parts.end()) return false;
    *content = found->second;
    return true;
  };
  std::vector<SlideTiming> timings = ReadPptxSlideTimings(reader);
  // Stops the test here if the count is wrong, since the lines below index both entries.
  ASSERT_EQ(2u, timings.size());
  EXPECT_TRUE(timings[0].hidden);  // slide2.xml is shown first
  EXPECT_DOUBLE_EQ(-1, timings[0].advanceSeconds);
  EXPECT_FALSE(timings[1].hidden);
  EXPECT_DOUBLE_EQ(2.25, timings[1].advanceSeconds);

  // Any part that the order or a slide depends on missing: nothing is known.
  for (const char* missing :
       {"_rels/.rels", "ppt/presentation.xml", "ppt/_rels/presentation.xml.rels", "ppt/slides/slide1.xml"}) {
    // Restored at the end of each round, so that exactly one part is missing at a time.
    auto saved = parts;
    parts.erase(missing);
    // One unreadable slide empties the whole list; a shorter list would match times to the wrong
    // slides.
    EXPECT_TRUE(ReadPptxSlideTimings(reader).empty()) << missing;
    parts = saved;
  }
}

// Builds a whole document with styles and pages in their usual places, since a page refers to its
// style by name only.
std::string OdpContent(const std::string& styles, const std::string& pages) {
  return "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
         "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
         "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
         "xmlns:presentation=\"urn:oasis:names:tc:opendocument:xmlns:presentation:1.0\">"
         "<office:automatic-styles>" +
         styles + "</office:automatic-styles><office:body><office:presentation>" + pages +
         "</office:presentation></office:body></office:document-content>";
}

// The drawing-page family is what makes a style apply to pages; the test below adds one of another
// family by hand.
std::string PageStyle(const char* name, const std::string& properties) {
  return std::string("<style:style style:name=\"") + name +
         "\" style:family=\"drawing-page\"><style:drawing-page-properties " + properties + "/></style:style>";
}

TEST(OdpSlideTimingsTest, ReadsEachPagesStyle) {
  // dp3 lasts 1 minute 5 seconds, so 65 s. dp5 is hidden and still keeps its 3 s. gr1 has an
  // automatic time too, but belongs to the graphic family and so must not count for a page.
  const std::string styles =
      PageStyle("dp1", "presentation:background-visible=\"true\"") +
      PageStyle("dp2",
                "presentation:transition-type=\"automatic\" presentation:duration=\"PT2.250000000S\"") +
      PageStyle("dp3", "presentation:transition-type=\"automatic\" presentation:duration=\"PT00H01M05S\"") +
      // only the effects run on their own; the page waits for a click
      PageStyle("dp4", "presentation:transition-type=\"semi-automatic\" presentation:duration=\"PT7S\"") +
      PageStyle("dp5",
                "presentation:visibility=\"hidden\" presentation:transition-type=\"automatic\" "
                "presentation:duration=\"PT3S\"") +
      "<style:style style:name=\"gr1\" style:family=\"graphic\"><style:drawing-page-properties "
      "presentation:transition-type=\"automatic\" presentation:duration=\"PT9S\"/></style:style>";
  // The second page contains a frame with style dp3; the page must keep the 2.25 s of its own dp2
  // and not take the frame's 65 s. The last three pages have a style of the wrong family, a style
  // that does not exist and no style at all, and each is still listed, without a time.
  const std::string pages =
      "<draw:page draw:name=\"a\" draw:style-name=\"dp1\"/><draw:page draw:name=\"b\" "
      "draw:style-name=\"dp2\">"
      "<draw:frame draw:style-name=\"dp3\"/></draw:page><draw:page draw:style-name=\"dp3\"/>"
      "<draw:page draw:style-name=\"dp4\"/><draw:page draw:style-name=\"dp5\"/>"
      "<draw:page draw:style-name=\"gr1\"/><draw:page draw:style-name=\"nosuch\"/><draw:page/>";
  // One entry per page in document order, so pages without a time hold their place.
  const struct {
    bool hidden;
    double seconds;
  } expected[] = {{false, -1}, {false, 2.25}, {false, 65}, {false, -1},
                  {true, 3},   {false, -1},   {false, -1}, {false, -1}};
  const std::vector<SlideTiming> timings = OdpSlideTimings(OdpContent(styles, pages));
  // The loop indexes expected by the size of timings, so both must agree before it runs.
  ASSERT_EQ(std::size(expected), timings.size());
  for (std::size_t i = 0; i < timings.size(); ++i) {
    EXPECT_EQ(expected[i].hidden, timings[i].hidden) << "page " << i;
    EXPECT_DOUBLE_EQ(expected[i].seconds, timings[i].advanceSeconds) << "page " << i;
  }
  EXPECT_TRUE(OdpSlideTimings("not xml at all").empty());
}

TEST(OdpSlideTimingsTest, PagesAndStylesAreKnownByNamespace) {
  // The prefixes differ from the customary ones, and d is bound to something else on one element
  // only, which must not affect the page that follows later. The page in the comment does not
  // count, so a single page of 4 s remains.
  const std::string content =
      "<o:document xmlns:o=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
      "xmlns:s=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
      "xmlns:d=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
      "xmlns:pr=\"urn:oasis:names:tc:opendocument:xmlns:presentation:1.0\">"
      "<o:font-face-decls xmlns:d=\"urn:other\"/>"
      "<o:automatic-styles><s:style s:name=\"a&amp;b\" s:family=\"drawing-page\">"
      "<s:drawing-page-properties pr:transition-type=\"automatic\" pr:duration=\"PT4S\"/></s:style>"
      "</o:automatic-styles><o:body><o:presentation><!-- <d:page d:style-name=\"x\"/> -->"
      "<d:page d:style-name=\"a&amp;b\"/></o:presentation></o:body></o:document>";
  const std::vector<SlideTiming> timings = OdpSlideTimings(content);
  ASSERT_EQ(1u, timings.size());
  EXPECT_DOUBLE_EQ(4, timings[0].advanceSeconds);
}

TEST(ParseXmlDurationTest, AcceptsDurationsAndRefusesTheRest) {
  // Units add up: PT1H2M3.5S is 3600 + 120 + 3.5 = 3723.5 s, and P1DT1S is 86400 + 1. Units must
  // come in falling order and once each, hours need the T before them, a T needs something after
  // it, and only seconds may have a fraction. Signs, missing numbers, missing units and trailing
  // text are refused.
  const struct {
    const char* text;
    bool ok;
    double seconds;
  } cases[] = {
      {"PT5S", true, 5},        {"PT2.25S", true, 2.25},
      {"PT00H00M05S", true, 5}, {"PT1H2M3.5S", true, 3723.5},
      {"P1DT1S", true, 86401},  {"PT.5S", true, 0.5},
      {"P2D", true, 172800},    {"PT0S", true, 0},
      {"PT1S2H", false, 0},     {"P1H", false, 0},
      {"PTT1S", false, 0},      {"PT", false, 0},
      {"P", false, 0},          {"P1DT", false, 0},
      {"5S", false, 0},         {"-PT5S", false, 0},
      {"PT5", false, 0},        {"PT1.5M", false, 0},
      {"PTS", false, 0},        {"PT1.2.3S", false, 0},
      {"PT5X", false, 0},       {"PT1H1H", false, 0},
      {"PT5ST", false, 0},      {"", false, 0},
  };
  for (const auto& c : cases) {
    // A start value that no case yields: on refusal it must still be there, so a caller's variable
    // stays as it was.
    double seconds = -7;
    EXPECT_EQ(c.ok, ParseXmlDuration(c.text, &seconds)) << c.text;
    EXPECT_DOUBLE_EQ(c.ok ? c.seconds : -7, seconds) << c.text;
  }
}

}  // namespace
