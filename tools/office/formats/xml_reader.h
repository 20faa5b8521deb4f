// The helper's one way to read XML: a deck's parts, its content types, LibreOffice's registry. Expat
// does the reading, so entities and character references, namespaces, comments, CDATA sections and
// processing instructions are taken as XML defines them. Elements and attributes are known by their
// namespace URI and local name, never by prefix: a document may bind any prefix to a namespace.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace office {

struct XmlName {
  std::string uri;    // empty for a name in no namespace, such as an attribute without a prefix
  std::string local;  // the name without its prefix

  bool Is(std::string_view namespaceUri, std::string_view localName) const {
    return local == localName && uri == namespaceUri;
  }
};

struct XmlElement {
  XmlName name;
  std::vector<std::pair<XmlName, std::string>> attributes;  // values with references replaced

  // The value of the attribute with this namespace ("" for none) and local name; null when absent.
  const std::string* Attribute(std::string_view namespaceUri, std::string_view localName) const;
};

// What a reader wants to hear of a document, in document order; a callback left empty costs nothing.
// Names, values and text arrive in UTF-8 whatever the document's own encoding.
struct XmlEvents {
  std::function<void(const XmlElement&)> start;
  std::function<void(const XmlName&)> end;  // also after an empty-element tag
  // Character data, CDATA sections included; one run of text may come in several pieces.
  std::function<void(const std::string&)> text;
};

// The most memory that the reading of one document may take (expat's buffers, names, attributes): far
// more than any markup of a real document needs, whatever the document's size; a document that needs
// more (an attribute of a gigabyte) is taken as not well-formed.
constexpr std::size_t kXmlMemoryLimit = std::size_t(64) << 20;

// Reads a document piece by piece as it comes (from a zip entry, a file), keeping no more of it than
// the markup at hand needs, and never more than `memoryLimit` bytes. With `stopAtRootEnd`, the reading
// ends where the root element ends: what follows it (blanks, a gigabyte of them) is never read.
class XmlStreamReader {
 public:
  explicit XmlStreamReader(const XmlEvents& events, bool stopAtRootEnd = true,
                           std::size_t memoryLimit = kXmlMemoryLimit);
  ~XmlStreamReader();
  XmlStreamReader(const XmlStreamReader&) = delete;
  XmlStreamReader& operator=(const XmlStreamReader&) = delete;

  // Takes the next piece; false once no more is wanted (the root element ended, or the document is not
  // well-formed or too large).
  bool Feed(const char* data, std::size_t size);
  // After the last piece: whether the document was well-formed (up to the end of its root element
  // with `stopAtRootEnd`) within the memory limit.
  bool Finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Reads a whole document. False when it is not well-formed (namespaces included); the events before
// the fault have been delivered, so a reader that wants all or nothing must look at the result.
// External entities and external document type definitions are never loaded.
bool ReadXml(const std::string& xml, const XmlEvents& events);

// What comes before a document's root element.
struct XmlProlog {
  std::string encoding;       // as the XML declaration names it; empty without one
  bool documentType = false;  // a document type declaration is present
  std::size_t bodyStart = 0;  // the first markup after the byte order mark and the XML declaration
};

// Reads a document up to the start tag of its root element, prefixes left unresolved; false when no
// root element starts (an empty text, a declaration alone, something that is not XML).
bool ReadXmlProlog(const std::string& xml, XmlProlog* prolog);

}  // namespace office
