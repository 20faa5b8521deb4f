/*
 * Exercises the XML reader in its two forms: ReadXml, which takes a whole string, and
 * XmlStreamReader, which is fed pieces and then asked for its verdict by Finish. Both report
 * through the callbacks in XmlEvents. The ReadXml tests turn those callbacks into one line of text
 * and compare it, while the stream tests look at what Feed and Finish return and at how far the
 * callbacks got.
 */
#include <gtest/gtest.h>

#include <string>

#include "formats/xml_reader.h"
#include "unit/test_support.h"

namespace {

// A name without a namespace is written bare, so a prefix never appears in a transcript and two
// prefixes bound to one URI give the same text.
std::string NameText(const office::XmlName& name) {
  return name.uri.empty() ? name.local : "{" + name.uri + "}" + name.local;
}

// The events of a document as one line: "<{uri}name attribute=value> "text" </{uri}name>", with
// the pieces of one run of text joined.
std::string Transcript(const std::string& xml, bool* wellFormed) {
  std::string out, text;
  // Text can arrive in several callbacks, so it is gathered and written out just before the next
  // tag. Without this the transcript would depend on where the parser happened to cut a run.
  auto flush = [&out, &text] {
    if (!text.empty()) out += "\"" + text + "\" ";
    text.clear();
  };
  office::XmlEvents events;
  events.start = [&](const office::XmlElement& element) {
    flush();
    out += "<" + NameText(element.name);
    for (const auto& attribute : element.attributes)
      out += " " + NameText(attribute.first) + "=" + attribute.second;
    out += "> ";
  };
  events.end = [&](const office::XmlName& name) {
    flush();
    out += "</" + NameText(name) + "> ";
  };
  events.text = [&text](const std::string& piece) { text += piece; };
  *wellFormed = office::ReadXml(xml, events);
  // Text still waiting when the parser stops at a fault has no later tag to write it out:
  // "<r><e>x</r>" gets its "x" here.
  flush();
  return out;
}

TEST(XmlReader, TheParserResolvesWhatTheMarkupMeans) {
  struct Case {
    const char* name;
    std::string xml;
    bool wellFormed;
    std::string transcript;
  };
  const Case cases[] = {
      {"references in attributes and text", "<r a='x&amp;y&#x20AC;&lt;&quot;'>1 &gt; 0 &#65;&#x42;</r>", true,
       "<r a=x&y\xE2\x82\xAC<\"> \"1 > 0 AB\" </r> "},
      {"two prefixes for one namespace", "<a:r xmlns:a='urn:n' xmlns:b='urn:n'><b:e b:k='v' k='w'/></a:r>",
       true, "<{urn:n}r> <{urn:n}e {urn:n}k=v k=w> </{urn:n}e> </{urn:n}r> "},
      {"the default namespace is not the attributes'", "<r xmlns='urn:d' k='v'/>", true,
       "<{urn:d}r k=v> </{urn:d}r> "},
      {"a prefix bound again inside", "<p:r xmlns:p='urn:1'><p:e xmlns:p='urn:2'/><p:e/></p:r>", true,
       "<{urn:1}r> <{urn:2}e> </{urn:2}e> <{urn:1}e> </{urn:1}e> </{urn:1}r> "},
      {"a tag inside a comment", "<r><!-- <e/> --><?pi <f/>?></r>", true, "<r> </r> "},
      {"a tag inside CDATA", "<r>a<![CDATA[<e/> & ]]>b</r>", true, "<r> \"a<e/> & b\" </r> "},
      {"an entity of the document's own", "<!DOCTYPE r [<!ENTITY who 'world'>]><r w='&who;'>hi &who;</r>",
       true, "<r w=world> \"hi world\" </r> "},
      {"another encoding", "<?xml version='1.0' encoding='ISO-8859-1'?><r>\xE9</r>", true,
       "<r> \"\xC3\xA9\" </r> "},
      {"events up to the fault", "<r><e>x</r>", false, "<r> <e> \"x\" "},
      {"an unbound prefix", "<r><x:e/></r>", false, "<r> "},
      {"an unknown entity", "<r><e a='&bogus;'/></r>", false, "<r> "},
      {"not XML", "not xml at all", false, ""},
      {"nothing", "", false, ""},
  };
  for (const Case& c : cases) {
    // Starts as the opposite of the expected value, so the check below fails if the result is
    // never set.
    bool wellFormed = !c.wellFormed;
    EXPECT_EQ(c.transcript, Transcript(c.xml, &wellFormed)) << c.name;
    EXPECT_EQ(c.wellFormed, wellFormed) << c.name;
  }
}

TEST(XmlReader, ExternalEntitiesAreNeverLoaded) {
  ScratchDir scratch;
  const std::string secret = scratch.Join("secret.txt");
  WriteTextFile(secret, "the secret");
  bool wellFormed = false;
  const std::string transcript =
      Transcript("<!DOCTYPE r [<!ENTITY s SYSTEM 'file://" + secret + "'>]><r>[&s;]</r>", &wellFormed);
  // The reference to the external entity yields no text but is no error either: the brackets
  // around it meet and the document still counts as well-formed.
  EXPECT_EQ("<r> \"[]\" </r> ", transcript);
  EXPECT_TRUE(wellFormed);
}

TEST(XmlReader, ALongDocumentReadsWholeAcrossItsPieces) {
  // The odd 7 bytes past 3 MB keep the end of the text off any round block size, so the tag after
  // it has to be read across an uneven boundary.
  const std::string filler(3 * 1024 * 1024 + 7, 'x');
  bool wellFormed = false;
  const std::string transcript = Transcript("<r>" + filler + "<e a='&amp;'/></r>", &wellFormed);
  EXPECT_TRUE(wellFormed);
  EXPECT_EQ("<r> \"" + filler + "\" <e a=&> </e> </r> ", transcript);
}

TEST(XmlStreamReader, ReadsPieceByPieceAndStopsWithTheRootElement) {
  // A slide part that inflates to gigabytes of blanks after its root: the reading ends with the root,
  // and what follows is never asked for.
  const std::string document = "<p:sld xmlns:p='urn:p'><p:transition advTm='2250'/></p:sld>";
  std::string seen;
  office::XmlEvents events;
  events.start = [&seen](const office::XmlElement& element) { seen += element.name.local + " "; };
  office::XmlStreamReader reader(events);
  bool wanted = true;
  // Five bytes at a time cut through names and attributes, the first piece being "<p:sl", so the
  // reader has to carry unfinished markup over to the next Feed.
  for (std::size_t at = 0; at < document.size() && wanted; at += 5)
    wanted = reader.Feed(document.data() + at, 5);
  EXPECT_FALSE(wanted);  // the root ended: no more is wanted
  EXPECT_FALSE(reader.Feed("   ", 3));
  // False from Feed can mean "enough" as well as "broken"; Finish tells the two apart.
  EXPECT_TRUE(reader.Finish());
  EXPECT_EQ("sld transition ", seen);

  // Without the stop, trailing blanks are read and the document is still well-formed.
  office::XmlStreamReader whole(events, false);
  // This reader shares the callbacks and adds to "seen" again, which is why "seen" is compared
  // before this point.
  EXPECT_TRUE(whole.Feed(document.data(), document.size()));
  const std::string blanks(1 << 20, ' ');
  EXPECT_TRUE(whole.Feed(blanks.data(), blanks.size()));
  EXPECT_TRUE(whole.Finish());
}

TEST(XmlStreamReader, KeepsNoMoreThanItsMemoryLimit) {
  // One attribute of 8 MB: expat would hold all of it; over a 1 MB limit the document is refused,
  // within the default limit it reads.
  const std::string huge = "<r a='" + std::string(8 << 20, 'v') + "'/>";
  office::XmlEvents events;
  std::size_t length = 0;
  events.start = [&length](const office::XmlElement& element) {
    if (!element.attributes.empty()) length = element.attributes[0].second.size();
  };
  office::XmlStreamReader limited(events, true, 1 << 20);
  limited.Feed(huge.data(), huge.size());
  EXPECT_FALSE(limited.Finish());
  // The start callback never ran, because the tag was refused before it was complete. The limited
  // reader has to go first, as the roomy one sets the same variable.
  EXPECT_EQ(0u, length);
  office::XmlStreamReader roomy(events);
  roomy.Feed(huge.data(), huge.size());
  EXPECT_TRUE(roomy.Finish());
  EXPECT_EQ(std::size_t(8 << 20), length);
  // A broken document is no better for coming in pieces.
  office::XmlStreamReader broken(events);
  EXPECT_FALSE(broken.Feed("<r><x></r>", 10));
  EXPECT_FALSE(broken.Finish());
}

}  // namespace
