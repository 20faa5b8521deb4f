/*
 * Checks how the entries of an Office package become one flat XML document. ContentTypes reads the
 * package's type list, IsXmlContentType and InlineXml settle whether a part can stand as XML, and
 * FlatOpcDocument writes the parts. ReadBack takes such a document apart again, so that the names,
 * types and contents can be compared with the entries that went in. The type list has to be among
 * the entries, as a part without a type makes the whole conversion fail.
 */
#include "formats/flat_opc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/base64.h"
#include "formats/xml_reader.h"

namespace {

// The spelling varies on purpose: single and double quotes, an extension in capitals, a part name
// with a capital P, and a line break and spaces around an equals sign. The lookups below must not
// depend on any of these.
const char kTypes[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Default Extension='PNG' ContentType='image/png'/>"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Override PartName=\"/ppt/Presentation.xml\"\n"
    "   ContentType = \"application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml\"/>"
    "</Types>";

// An Override for the exact part wins over the Default for its extension, so presentation.xml gets
// its own type while slide1.xml falls back to application/xml. Names and extensions match in any
// case. The dot in "ppt.xml/noextension" belongs to the folder, so that entry has no extension and
// no type.
TEST(FlatOpc, ContentTypesComeFromThePartNameElseTheExtension) {
  office::ContentTypes types;
  ASSERT_TRUE(types.Parse(kTypes));
  const std::pair<const char*, const char*> cases[] = {
      {"ppt/presentation.xml", "application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml"},
      {"ppt/slides/slide1.xml", "application/xml"},
      {"ppt/media/image1.png", "image/png"},
      {"ppt/media/IMAGE2.Png", "image/png"},
      {"_rels/.rels", "application/vnd.openxmlformats-package.relationships+xml"},
      {"ppt/media/clip.wav", ""},
      {"ppt.xml/noextension", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.second, types.TypeOf(c.first)) << c.first;
  // The element has the right name but another namespace, so no type is found and Parse returns
  // false.
  EXPECT_FALSE(office::ContentTypes().Parse("<Types xmlns=\"x\"/>"));
}

TEST(FlatOpc, ContentTypesAreReadAsXml) {
  const std::string types = "<Types xmlns='http://schemas.openxmlformats.org/package/2006/content-types'>";
  const std::string png = "<Default Extension='png' ContentType='image/png'/>";
  struct Case {
    const char* name;
    std::string xml;
    const char* entry;
    const char* type;  // empty: the entry has none
    // What Parse is to return: whether it found any type at all, even if `entry` itself has none.
    bool anyType = true;
  };
  // Each case is one that a plain text search would get wrong. Elements inside comments or CDATA
  // do not count, an attribute such as xExtension is not taken for Extension, and the namespace
  // decides rather than the prefix. Types read before a fault in the XML stay usable, and Parse
  // still returns true for them.
  const Case cases[] = {
      {"references in values", types + "<Default Extension='a&amp;b' ContentType='x/&#x20AC;'/></Types>",
       "f.a&b", "x/\xE2\x82\xAC"},
      {"attributes by their whole name",
       types + "<Default xExtension='png' Extension='PNG' ContentType='image/png'/></Types>", "f.png",
       "image/png"},
      {"another prefix",
       "<t:Types xmlns:t='http://schemas.openxmlformats.org/package/2006/content-types'>"
       "<t:Override PartName='/A.xml' ContentType='a/b'/></t:Types>",
       "a.xml", "a/b"},
      {"another namespace", "<Types xmlns='urn:other'>" + png + "</Types>", "f.png", "", false},
      {"a comment", types + "<!-- <Default Extension='wav' ContentType='audio/wav'/> -->" + png + "</Types>",
       "f.wav", ""},
      {"CDATA", types + "<![CDATA[<Default Extension='wav' ContentType='audio/wav'/>]]>" + png + "</Types>",
       "f.wav", ""},
      {"read up to a fault", types + png + "<Default Extension='wav' ContentType='audio/&bogus;'/></Types>",
       "f.png", "image/png"},
  };
  for (const Case& c : cases) {
    office::ContentTypes parsed;
    const bool any = parsed.Parse(c.xml);
    EXPECT_EQ(c.type, parsed.TypeOf(c.entry)) << c.name;
    EXPECT_EQ(c.anyType, any) << c.name;
  }
}

// Parameters after the semicolon and the case of the letters do not matter. The type must be xml
// itself or end in "+xml", so "application/xml-dtd" is not XML although it begins like it.
TEST(FlatOpc, XmlContentTypesAreRecognised) {
  const std::pair<const char*, bool> cases[] = {
      {"application/xml", true},
      {"text/xml; charset=utf-8", true},
      {"application/vnd.openxmlformats-package.relationships+xml", true},
      {"Application/XML", true},
      {"image/png", false},
      {"application/vnd.ms-office.vbaProject", false},
      {"application/xml-dtd", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.second, office::IsXmlContentType(c.first)) << c.first;
}

// A part becomes the content of an element, where neither an XML declaration nor a DOCTYPE may
// stand. The declaration is dropped, with a byte order mark before it and the line break after it.
// A part with a DOCTYPE, another encoding or no element is turned down. Processing instructions
// stay, and the word DOCTYPE inside a comment or CDATA is only text.
TEST(FlatOpc, InlineXmlLosesOnlyTheDeclaration) {
  struct Case {
    std::string xml;
    bool inlined;
    std::string body;
  };
  const Case cases[] = {
      {"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<a:b x=\"1\">t</a:b>", true,
       "<a:b x=\"1\">t</a:b>"},
      {"\xEF\xBB\xBF<?xml version='1.0' encoding='utf-8'?><r/>", true, "<r/>"},
      {"<r><?pi keep?></r>", true, "<r><?pi keep?></r>"},
      {"<?xml-stylesheet href=\"s\"?><r/>", true, "<?xml-stylesheet href=\"s\"?><r/>"},
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>\xE9</r>", false, ""},
      {std::string("<\0r\0/\0>\0", 8), false, ""},
      {"<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY e \"x\">]><r>&e;</r>", false, ""},
      {"<?xml version=\"1.0\"?>", false, ""},
      {"", false, ""},
      {"<?xml version=\"1.0\"?>\n<!-- <!DOCTYPE r> --><r/>", true, "<!-- <!DOCTYPE r> --><r/>"},
      {"<r><![CDATA[<!DOCTYPE r>]]></r>", true, "<r><![CDATA[<!DOCTYPE r>]]></r>"},
  };
  for (const Case& c : cases) {
    std::string body;
    EXPECT_EQ(c.inlined, office::InlineXml(c.xml, &body)) << c.xml;
    // The body is compared only on success; after a refusal nothing is asked of it.
    if (c.inlined) {
      EXPECT_EQ(c.body, body) << c.xml;
    }
  }
}

// The parts of a flat document as they were: each part's name, type, and either its XML or its
// decoded bytes. Reads only what FlatOpcDocument writes.
struct ReadPart {
  // Either `xml` or `bytes` is filled, as `binary` tells; the other stays empty.
  std::string name, type, xml, bytes;
  bool binary = false;
};

// Collects six bits for each digit and takes out a byte whenever eight are there. "YQ==" gives 24
// and 16, so the value is 24 * 64 + 16 = 1552 with 12 bits, and 1552 >> 4 = 97 is 'a'. The 4 bits
// left over are dropped.
std::string DecodeBase64(const std::string& text) {
  const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned value = 0;
  int bits = 0;
  for (char c : text) {
    const std::size_t d = digits.find(c);
    // Line breaks are no digits and are skipped here along with the padding.
    if (c == '=' || d == std::string::npos) continue;
    // Old bits run off the top of the unsigned value, which does no harm as only the lowest ones
    // are still needed.
    value = (value << 6) | unsigned(d);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += char((value >> bits) & 0xFF);
    }
  }
  return out;
}

// Returns the text between the next `open` and the `close` after it, and moves *at past that
// `close`, so that repeated calls walk through the document. If `open` is not found, the result is
// empty and *at stays. An empty `open` matches right at *at.
std::string Between(const std::string& text, const std::string& open, const std::string& close, std::size_t* at) {
  const std::size_t start = text.find(open, *at);
  if (start == std::string::npos) return std::string();
  const std::size_t end = text.find(close, start + open.size());
  *at = end + close.size();
  return text.substr(start + open.size(), end - start - open.size());
}

// Each part's name and type as an XML reader sees them; its content as the bytes between its tags.
std::vector<ReadPart> ReadBack(const std::string& document) {
  // Goes over the document twice. The XML reader yields the names and types with their references
  // decoded, then a text search yields the contents byte for byte. The two are matched by order
  // alone, so both must meet the parts in the same sequence.
  const char kPackage[] = "http://schemas.microsoft.com/office/2006/xmlPackage";
  std::vector<ReadPart> parts;
  office::XmlEvents events;
  events.start = [&parts, &kPackage](const office::XmlElement& element) {
    if (!element.name.Is(kPackage, "part")) return;
    parts.emplace_back();
    const std::string* name = element.Attribute(kPackage, "name");
    const std::string* type = element.Attribute(kPackage, "contentType");
    parts.back().name = name ? *name : "";
    parts.back().type = type ? *type : "";
  };
  // EXPECT rather than ASSERT, because ASSERT can only be used in a function that returns void.
  EXPECT_TRUE(office::ReadXml(document, events));
  std::size_t at = 0;
  for (ReadPart& part : parts) {
    // Only steps over the start tag, so that the next call begins at the content. This relies on
    // there being no ">" in the attributes.
    Between(document, "<pkg:part ", ">", &at);
    const std::string content = Between(document, "", "</pkg:part>", &at);
    // The numbers are tag lengths: 16 and 17 for the opening and closing binaryData tags, 13 and
    // 14 for those of xmlData.
    part.binary = content.compare(0, 16, "<pkg:binaryData>") == 0;
    if (part.binary) {
      part.bytes = DecodeBase64(content.substr(16, content.size() - 16 - 17));
    } else {
      EXPECT_EQ(0u, content.find("<pkg:xmlData>"));
      part.xml = content.substr(13, content.size() - 13 - 14);
    }
  }
  return parts;
}

TEST(FlatOpc, EveryPartReadsBackAsItWas) {
  // The length is given because the bytes contain a NUL. They also hold CR, LF and 0xFF, which
  // would not survive as text.
  const std::string png("\x89PNG\r\n\x1a\n\0\x01\xff", 11);
  const std::vector<office::PackageEntry> entries = {
      {"_rels/.rels", "<?xml version=\"1.0\"?>\n<Relationships xmlns=\"r\"><Relationship Id=\"a\"/></Relationships>"},
      {"[Content_Types].xml", kTypes},
      {"ppt/", ""},
      {"ppt/presentation.xml", "<p:presentation xmlns:p=\"p\">A &amp; B</p:presentation>"},
      {"ppt/media/image1.png", png},
      {"ppt/odd&name.xml", "<?xml version=\"1.0\" encoding=\"windows-1252\"?><r>\xE9</r>"},
  };
  std::string document, error;
  ASSERT_TRUE(office::FlatOpcDocument(entries, &document, &error)) << error;
  EXPECT_EQ(0u, document.find("<?xml version=\"1.0\" standalone=\"yes\"?>\r\n"
                              "<?mso-application progid=\"PowerPoint.Show\"?>\r\n"
                              "<pkg:package xmlns:pkg=\"http://schemas.microsoft.com/office/2006/xmlPackage\">"));
  // 14 is the length of the closing tag, so nothing follows it.
  EXPECT_EQ(document.size() - 14, document.rfind("</pkg:package>"));
  EXPECT_NE(std::string::npos, document.find("pkg:name=\"/ppt/odd&amp;name.xml\""));

  const std::vector<ReadPart> parts = ReadBack(document);
  // Six entries give four parts: the list of content types and the folder entry "ppt/" are left
  // out.
  ASSERT_EQ(4u, parts.size());
  EXPECT_EQ("/_rels/.rels", parts[0].name);
  EXPECT_EQ("application/vnd.openxmlformats-package.relationships+xml", parts[0].type);
  EXPECT_EQ("<Relationships xmlns=\"r\"><Relationship Id=\"a\"/></Relationships>", parts[0].xml);
  EXPECT_EQ("/ppt/presentation.xml", parts[1].name);
  EXPECT_EQ("<p:presentation xmlns:p=\"p\">A &amp; B</p:presentation>", parts[1].xml);
  EXPECT_EQ("/ppt/media/image1.png", parts[2].name);
  EXPECT_EQ("image/png", parts[2].type);
  ASSERT_TRUE(parts[2].binary);
  EXPECT_EQ(png, parts[2].bytes);
  // XML in another encoding cannot stand inside a UTF-8 document: it goes as its own bytes.
  EXPECT_EQ("/ppt/odd&name.xml", parts[3].name);
  ASSERT_TRUE(parts[3].binary);
  EXPECT_EQ(entries[5].content, parts[3].bytes);
}

TEST(FlatOpc, APackageWithoutTypesIsRefused) {
  struct Case {
    std::vector<office::PackageEntry> entries;
    const char* error;
  };
  // The first package lacks the type list. The second has one, but no Default for wav and no
  // Override for the clip.
  const Case cases[] = {
      {{{"ppt/presentation.xml", "<p/>"}}, "the package has no content types"},
      {{{"[Content_Types].xml", kTypes}, {"ppt/media/clip.wav", "RIFF"}},
       "the package gives the part \"/ppt/media/clip.wav\" no content type"},
  };
  for (const Case& c : cases) {
    std::string document = "untouched", error;
    EXPECT_FALSE(office::FlatOpcDocument(c.entries, &document, &error));
    EXPECT_EQ(c.error, error);
    // On failure the caller's string keeps what it held, not half a document.
    EXPECT_EQ("untouched", document);
  }
}

}  // namespace
