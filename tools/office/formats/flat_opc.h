// A package (.pptx) as one XML document, the flat form that Office reads as an "XML presentation":
// a pkg:package root holding every part with its name and content type, XML parts inline and
// binary parts in base64.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace office {

struct PackageEntry {
  std::string name;     // the zip entry's name ("ppt/slides/slide1.xml")
  std::string content;  // its bytes
};

// The content types of a package, from the Default and Override elements of its [Content_Types].xml:
// per part name, else per extension, both matched without regard to ASCII case.
class ContentTypes {
 public:
  // False when `xml` holds no content type at all.
  bool Parse(const std::string& xml);
  // The type of the part "/<entryName>"; empty when the package gives it none.
  std::string TypeOf(const std::string& entryName) const;

 private:
  std::map<std::string, std::string> byExtension_;
  std::map<std::string, std::string> byPartName_;
};

// Whether a content type names XML ("application/xml", "text/xml", "...+xml"), parameters ignored.
bool IsXmlContentType(const std::string& type);

// The part's XML as it can stand inside another document: the byte order mark and XML declaration
// removed. False for XML that cannot be inlined as it is (another encoding than UTF-8, a document
// type declaration, no root element); such a part is carried as binary data. Only what comes before
// the root element is read: the rest goes as it came.
bool InlineXml(const std::string& xml, std::string* body);

// The flat document for a package's entries: every entry but [Content_Types].xml and folders, in
// their order. False with `error` set when the package has no content types or a part has none.
bool FlatOpcDocument(const std::vector<PackageEntry>& entries, std::string* document, std::string* error);

}  // namespace office
