// The media links of an OpenDocument presentation's XML (content.xml, styles.xml, a flat .fodp), judged
// and emptied as the XML streams through, before LibreOffice sees the deck: LibreOffice hands a movie's
// link to GStreamer while it loads the deck (system/media_link_check.h), too early for any check on the
// loaded document.
//
// In an OpenDocument presentation a medium is a `plugin` element (draw:plugin) whose `href` attribute
// (xlink:href) names it; in an Office Open XML package (.pptx) a `Relationship` of a part's .rels whose
// TargetMode is External and whose Type is a video, an audio or a media relationship names it by its
// Target. Elements and attributes are known by their local names whatever their prefixes, so that a
// deck cannot slip a link past the filter by binding other prefixes; an element of another vocabulary
// with those names is judged too, which costs nothing. Everything else passes byte for byte: comments,
// CDATA sections, processing instructions, the document type declaration, text and every other tag.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace office {

// A link that was emptied: where it stood and why.
struct EmptiedLink {
  std::string page;    // "Slide 3", "Master page 1", or "" before any page
  std::string reason;  // the judge's answer
};

enum class LinkMarkup { kOpenDocument, kRelationships };

class MediaLinkFilter {
 public:
  // `judge` gets a link as the document means it (entities and character references replaced) and
  // answers why it is refused, "" where it is kept. A link with a reference that cannot be read (an
  // entity of the document's own) is refused without asking.
  explicit MediaLinkFilter(std::function<std::string(const std::string& link)> judge,
                           LinkMarkup markup = LinkMarkup::kOpenDocument);

  // Takes the next piece of the document and appends what may pass of it to `out` (a tag is held back
  // until it is complete). False where a single tag is larger than any real document's (the document
  // is then no presentation that can be filtered).
  bool Pass(const char* data, std::size_t size, std::string* out);
  // The end of the document: what is held back goes out as it is.
  void Finish(std::string* out);

  const std::vector<EmptiedLink>& emptied() const { return emptied_; }

 private:
  void PassTag(std::string* out);

  // Empties the value of `attribute` in `tag` where the judge refuses it.
  void Judge(std::string* tag, std::size_t valueStart, std::size_t valueEnd);

  std::function<std::string(const std::string&)> judge_;
  LinkMarkup markup_;
  std::string held_;        // the markup since its '<', while it is incomplete
  std::string terminator_;  // what ends the markup held ("-->", "]]>", "?>", ">")
  char quote_ = 0;          // the quote of an attribute value being read, in a tag
  int slides_ = 0, masters_ = 0;
  std::string page_;
  std::vector<EmptiedLink> emptied_;
};

// `text` with XML's references replaced; false where it holds one that XML does not define itself.
bool DecodeXmlReferences(const std::string& text, std::string* decoded);

}  // namespace office
