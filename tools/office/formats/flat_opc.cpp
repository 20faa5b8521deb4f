/*
 * Turns the entries of a package into one XML document. FlatOpcDocument first has ContentTypes
 * read the content types entry, then goes through the entries again and looks up the type of each
 * part. That type and InlineXml together decide whether a part is written as XML or as base64.
 */
#include "formats/flat_opc.h"

#include "formats/base64.h"
#include "formats/markup_text.h"
#include "formats/xml_reader.h"

namespace office {

namespace {

const char kContentTypesEntry[] = "[Content_Types].xml";
const char kContentTypesNamespace[] = "http://schemas.openxmlformats.org/package/2006/content-types";

// Changes only A to Z, whatever the locale; bytes of UTF-8 sequences pass through unchanged.
std::string LowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return text;
}

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Only a dot after the last slash counts: "_rels/.rels" gives "rels", while "a.b/c" gives an empty
// string.
std::string ExtensionOf(const std::string& entryName) {
  const std::size_t slash = entryName.rfind('/');
  const std::size_t dot = entryName.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
  return entryName.substr(dot + 1);
}

}  // namespace

// Keys are stored in lower case, so lookups must lower theirs too. Where an extension or part name
// is repeated, the later element wins.
bool ContentTypes::Parse(const std::string& xml) {
  XmlEvents events;
  events.start = [this](const XmlElement& element) {
    const std::string* type = element.Attribute("", "ContentType");
    const std::string* extension = element.Attribute("", "Extension");
    const std::string* partName = element.Attribute("", "PartName");
    if (type && extension && element.name.Is(kContentTypesNamespace, "Default")) {
      byExtension_[LowerAscii(*extension)] = *type;
    } else if (type && partName && element.name.Is(kContentTypesNamespace, "Override")) {
      byPartName_[LowerAscii(*partName)] = *type;
    }
  };
  ReadXml(xml, events);
  return !byExtension_.empty() || !byPartName_.empty();
}

// Part names are stored with their leading slash, which entry names lack, so it is added here.
// "ppt/slides/slide1.xml" is looked up as "/ppt/slides/slide1.xml" first, then by "xml".
std::string ContentTypes::TypeOf(const std::string& entryName) const {
  auto part = byPartName_.find(LowerAscii("/" + entryName));
  if (part != byPartName_.end()) return part->second;
  auto extension = byExtension_.find(LowerAscii(ExtensionOf(entryName)));
  return extension == byExtension_.end() ? std::string() : extension->second;
}

bool IsXmlContentType(const std::string& type) {
  // Without a semicolon, find returns npos and substr keeps the whole type. For "text/xml ;
  // charset=utf-8" the cut leaves a trailing space, which the next line drops.
  std::string bare = LowerAscii(type.substr(0, type.find(';')));
  while (!bare.empty() && IsXmlSpace(bare.back())) bare.pop_back();
  return bare == "application/xml" || bare == "text/xml" ||
         (bare.size() > 4 && bare.compare(bare.size() - 4, 4, "+xml") == 0);
}

bool InlineXml(const std::string& xml, std::string* body) {
  // A UTF-16 document has NUL bytes; a document type declaration cannot stand inside an element.
  XmlProlog prolog;
  // An absent encoding counts as UTF-8, the default in XML. `body` is left untouched on failure.
  if (xml.find('\0') != std::string::npos || !ReadXmlProlog(xml, &prolog) || prolog.documentType ||
      (!prolog.encoding.empty() && LowerAscii(prolog.encoding) != "utf-8")) {
    return false;
  }
  *body = xml.substr(prolog.bodyStart);
  return true;
}

bool FlatOpcDocument(const std::vector<PackageEntry>& entries, std::string* document, std::string* error) {
  ContentTypes types;
  bool typed = false;
  // A pass of its own, because the content types entry may stand anywhere among the entries and
  // its types are needed before the first part is written.
  for (const PackageEntry& entry : entries) {
    if (entry.name == kContentTypesEntry) typed = types.Parse(entry.content);
  }
  if (!typed) {
    *error = "the package has no content types";
    return false;
  }
  std::string out =
      "<?xml version=\"1.0\" standalone=\"yes\"?>\r\n"
      "<?mso-application progid=\"PowerPoint.Show\"?>\r\n"
      "<pkg:package xmlns:pkg=\"http://schemas.microsoft.com/office/2006/xmlPackage\">";
  for (const PackageEntry& entry : entries) {
    // A name ending in a slash is a folder, which has no content type and would otherwise fail the
    // lookup below.
    if (entry.name == kContentTypesEntry || entry.name.empty() || entry.name.back() == '/') continue;
    const std::string type = types.TypeOf(entry.name);
    if (type.empty()) {
      *error = "the package gives the part \"/" + entry.name + "\" no content type";
      return false;
    }
    out += "<pkg:part pkg:name=\"" + EscapeMarkup("/" + entry.name) + "\" pkg:contentType=\"" +
           EscapeMarkup(type) + "\">";
    std::string body;
    // A part with an XML type that InlineXml refuses falls through to base64, so its bytes are
    // still carried whole.
    if (IsXmlContentType(type) && InlineXml(entry.content, &body)) {
      out += "<pkg:xmlData>" + body + "</pkg:xmlData>";
    } else {
      out += "<pkg:binaryData>" + Base64Lines(entry.content) + "</pkg:binaryData>";
    }
    out += "</pkg:part>";
  }
  // The text is built in `out` and handed over only here, so a failure leaves `document` as it
  // was.
  out += "</pkg:package>";
  *document = std::move(out);
  return true;
}

}  // namespace office
