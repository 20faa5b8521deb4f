#include "formats/flat_opc.h"

#include <cstdlib>

#include "formats/base64.h"
#include "formats/markup_text.h"

namespace office {

namespace {

const char kContentTypesEntry[] = "[Content_Types].xml";

std::string LowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return text;
}

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

void AppendUtf8(unsigned long code, std::string* out) {
  if (code < 0x80) {
    *out += char(code);
  } else if (code < 0x800) {
    *out += char(0xC0 | (code >> 6));
    *out += char(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    *out += char(0xE0 | (code >> 12));
    *out += char(0x80 | ((code >> 6) & 0x3F));
    *out += char(0x80 | (code & 0x3F));
  } else {
    *out += char(0xF0 | (code >> 18));
    *out += char(0x80 | ((code >> 12) & 0x3F));
    *out += char(0x80 | ((code >> 6) & 0x3F));
    *out += char(0x80 | (code & 0x3F));
  }
}

// Attribute text with the predefined and numeric character references replaced.
std::string DecodeEntities(const std::string& text) {
  static const std::pair<const char*, char> kNamed[] = {
      {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::size_t end = text[i] == '&' ? text.find(';', i) : std::string::npos;
    if (end == std::string::npos) {
      out += text[i];
      continue;
    }
    const std::string name = text.substr(i + 1, end - i - 1);
    bool known = false;
    if (name.size() > 1 && name[0] == '#') {
      const bool hex = name[1] == 'x';
      char* stop = nullptr;
      const unsigned long code = std::strtoul(name.c_str() + (hex ? 2 : 1), &stop, hex ? 16 : 10);
      known = *stop == '\0' && code > 0 && code <= 0x10FFFF;
      if (known) AppendUtf8(code, &out);
    }
    for (const auto& entity : kNamed) {
      if (!known && name == entity.first) {
        out += entity.second;
        known = true;
      }
    }
    if (!known) {
      out += text[i];
      continue;
    }
    i = end;
  }
  return out;
}

// The local name of the element whose start tag begins at `tag` ("<pkg:Default" gives "Default").
std::string ElementName(const std::string& tag) {
  std::size_t end = 1;
  while (end < tag.size() && !IsXmlSpace(tag[end]) && tag[end] != '/' && tag[end] != '>') ++end;
  const std::string name = tag.substr(1, end - 1);
  const std::size_t colon = name.rfind(':');
  return colon == std::string::npos ? name : name.substr(colon + 1);
}

std::string ExtensionOf(const std::string& entryName) {
  const std::size_t slash = entryName.rfind('/');
  const std::size_t dot = entryName.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
  return entryName.substr(dot + 1);
}

}  // namespace

bool XmlAttribute(const std::string& tag, const std::string& name, std::string* value) {
  for (std::size_t at = tag.find(name); at != std::string::npos; at = tag.find(name, at + 1)) {
    if (at == 0 || !IsXmlSpace(tag[at - 1])) continue;
    std::size_t i = at + name.size();
    while (i < tag.size() && IsXmlSpace(tag[i])) ++i;
    if (i >= tag.size() || tag[i] != '=') continue;
    ++i;
    while (i < tag.size() && IsXmlSpace(tag[i])) ++i;
    if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) continue;
    const std::size_t close = tag.find(tag[i], i + 1);
    if (close == std::string::npos) return false;
    *value = DecodeEntities(tag.substr(i + 1, close - i - 1));
    return true;
  }
  return false;
}

bool ContentTypes::Parse(const std::string& xml) {
  for (std::size_t open = xml.find('<'); open != std::string::npos; open = xml.find('<', open + 1)) {
    const std::size_t close = xml.find('>', open);
    if (close == std::string::npos) break;
    const std::string tag = xml.substr(open, close - open + 1);
    const std::string element = ElementName(tag);
    std::string key, type;
    if (!XmlAttribute(tag, "ContentType", &type)) continue;
    if (element == "Default" && XmlAttribute(tag, "Extension", &key)) {
      byExtension_[LowerAscii(key)] = type;
    } else if (element == "Override" && XmlAttribute(tag, "PartName", &key)) {
      byPartName_[LowerAscii(key)] = type;
    }
  }
  return !byExtension_.empty() || !byPartName_.empty();
}

std::string ContentTypes::TypeOf(const std::string& entryName) const {
  auto part = byPartName_.find(LowerAscii("/" + entryName));
  if (part != byPartName_.end()) return part->second;
  auto extension = byExtension_.find(LowerAscii(ExtensionOf(entryName)));
  return extension == byExtension_.end() ? std::string() : extension->second;
}

bool IsXmlContentType(const std::string& type) {
  std::string bare = LowerAscii(type.substr(0, type.find(';')));
  while (!bare.empty() && IsXmlSpace(bare.back())) bare.pop_back();
  return bare == "application/xml" || bare == "text/xml" ||
         (bare.size() > 4 && bare.compare(bare.size() - 4, 4, "+xml") == 0);
}

bool InlineXml(const std::string& xml, std::string* body) {
  std::size_t start = xml.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  if (xml.compare(start, 5, "<?xml") == 0 && start + 5 < xml.size() && IsXmlSpace(xml[start + 5])) {
    const std::size_t end = xml.find("?>", start);
    if (end == std::string::npos) return false;
    std::string encoding;
    if (XmlAttribute(xml.substr(start, end - start), "encoding", &encoding) &&
        LowerAscii(encoding) != "utf-8") {
      return false;
    }
    start = end + 2;
  }
  while (start < xml.size() && IsXmlSpace(xml[start])) ++start;
  // A UTF-16 document has NUL bytes; a document type declaration cannot stand inside an element.
  if (start >= xml.size() || xml[start] != '<' || xml.find('\0') != std::string::npos ||
      xml.find("<!DOCTYPE", start) != std::string::npos) {
    return false;
  }
  *body = xml.substr(start);
  return true;
}

bool FlatOpcDocument(const std::vector<PackageEntry>& entries, std::string* document, std::string* error) {
  ContentTypes types;
  bool typed = false;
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
    if (entry.name == kContentTypesEntry || entry.name.empty() || entry.name.back() == '/') continue;
    const std::string type = types.TypeOf(entry.name);
    if (type.empty()) {
      *error = "the package gives the part \"/" + entry.name + "\" no content type";
      return false;
    }
    out += "<pkg:part pkg:name=\"" + EscapeMarkup("/" + entry.name) + "\" pkg:contentType=\"" +
           EscapeMarkup(type) + "\">";
    std::string body;
    if (IsXmlContentType(type) && InlineXml(entry.content, &body)) {
      out += "<pkg:xmlData>" + body + "</pkg:xmlData>";
    } else {
      out += "<pkg:binaryData>" + Base64Lines(entry.content) + "</pkg:binaryData>";
    }
    out += "</pkg:part>";
  }
  out += "</pkg:package>";
  *document = std::move(out);
  return true;
}

}  // namespace office
