#include "video/slide_timings.h"

#include <map>

#include "formats/xml_reader.h"
#include "util/path_text.h"
#include "util/whole_number.h"

namespace {

// More slides than any deck has: what a reading keeps stops there.
constexpr std::size_t kMostSlides = 100000;

// Namespaces by their URIs, so that a document that picks other prefixes still reads right.
const char* const kPresentationMl[] = {"http://schemas.openxmlformats.org/presentationml/2006/main",
                                       "http://purl.oclc.org/ooxml/presentationml/main"};
const char* const kRelationships[] = {"http://schemas.openxmlformats.org/officeDocument/2006/relationships",
                                      "http://purl.oclc.org/ooxml/officeDocument/relationships"};
const char* const kPackageRelationships[] = {"http://schemas.openxmlformats.org/package/2006/relationships"};
const char* const kOdfDraw[] = {"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"};
const char* const kOdfStyle[] = {"urn:oasis:names:tc:opendocument:xmlns:style:1.0"};
const char* const kOdfPresentation[] = {"urn:oasis:names:tc:opendocument:xmlns:presentation:1.0"};
const char* const kOfficeDocumentType = "/relationships/officeDocument";
const char* const kSlideType = "/relationships/slide";

template <std::size_t N>
bool IsInNamespace(const std::string& uri, const char* const (&uris)[N]) {
  for (const char* u : uris) {
    if (uri == u) return true;
  }
  return false;
}

template <std::size_t N>
bool Is(const office::XmlName& name, const char* const (&uris)[N], const char* local) {
  return name.local == local && IsInNamespace(name.uri, uris);
}

// The value of the attribute with one of these namespaces and this local name; null when absent.
template <std::size_t N>
const std::string* Attribute(const office::XmlElement& element, const char* const (&uris)[N],
                             const char* local) {
  for (const char* uri : uris) {
    if (const std::string* value = element.Attribute(uri, local)) return value;
  }
  return nullptr;
}

// Digits only, at most twelve.
bool ParseUnsigned(const std::string& text, double* value) {
  std::uint64_t number = 0;
  if (!ParseDigitsOnly(text, 12, kNoDigitBound, &number)) return false;
  *value = double(number);
  return true;
}

// "12", "2.25", ".5": a non-negative decimal number.
bool ParseDecimal(const std::string& text, double* value) {
  double result = 0, scale = 0;  // scale stays 0 before the dot
  bool digits = false;
  for (char c : text) {
    if (c == '.') {
      if (scale != 0) return false;
      scale = 1;
      continue;
    }
    if (c < '0' || c > '9') return false;
    digits = true;
    if (scale == 0) {
      result = result * 10 + (c - '0');
    } else {
      scale /= 10;
      result += (c - '0') * scale;
    }
  }
  if (!digits) return false;
  *value = result;
  return true;
}

// Resolves a relationship target against the part that holds the relationship.
std::string ResolvePartName(const std::string& sourcePart, const std::string& target) {
  std::string path = target;
  if (!target.empty() && target[0] == '/') {
    path = target.substr(1);
  } else {
    const std::size_t slash = sourcePart.rfind('/');
    if (slash != std::string::npos) path = sourcePart.substr(0, slash + 1) + target;
  }
  return WithoutDotSegments(path);
}

// The relationships part of a part: "ppt/presentation.xml" -> "ppt/_rels/presentation.xml.rels".
std::string RelationshipsPartName(const std::string& partName) {
  const std::size_t slash = partName.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : partName.substr(0, slash + 1);
  return folder + "_rels/" + partName.substr(slash == std::string::npos ? 0 : slash + 1) + ".rels";
}

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Reads a document with the events given: a function (const office::XmlEvents&) -> bool, over a
// whole text or a part streamed from the package.
using XmlRead = std::function<bool(const office::XmlEvents&)>;

XmlRead WholeText(const std::string& xml) {
  return [&xml](const office::XmlEvents& events) { return office::ReadXml(xml, events); };
}

// A part as it is inflated, never whole in memory; the reading ends with its root element.
XmlRead StreamedPart(const PackagePartStreamer& streamPart, const std::string& name) {
  return [&streamPart, name](const office::XmlEvents& events) {
    office::XmlStreamReader reader(events);
    if (!streamPart(name, [&reader](const char* data, std::size_t size) { return reader.Feed(data, size); }))
      return false;
    return reader.Finish();
  };
}

// Id -> target of the relationships of one type (matched by the end of the type URI).
std::map<std::string, std::string> RelationshipTargets(const XmlRead& read, const char* typeTail) {
  std::map<std::string, std::string> targets;
  office::XmlEvents events;
  events.start = [&targets, typeTail](const office::XmlElement& element) {
    if (!Is(element.name, kPackageRelationships, "Relationship") || targets.size() >= kMostSlides) return;
    const std::string* id = element.Attribute("", "Id");
    const std::string* type = element.Attribute("", "Type");
    const std::string* target = element.Attribute("", "Target");
    const std::string* mode = element.Attribute("", "TargetMode");
    if (id && type && target && EndsWith(*type, typeTail) && !(mode && *mode == "External")) {
      targets[*id] = *target;
    }
  };
  read(events);
  return targets;
}

struct PageStyle {
  bool automatic = false;
  bool hidden = false;
  double seconds = -1;
};

PageStyle PageStyleOf(const office::XmlElement& drawingPageProperties) {
  PageStyle style;
  const std::string* type = Attribute(drawingPageProperties, kOdfPresentation, "transition-type");
  const std::string* duration = Attribute(drawingPageProperties, kOdfPresentation, "duration");
  const std::string* visibility = Attribute(drawingPageProperties, kOdfPresentation, "visibility");
  style.automatic = type && *type == "automatic";  // "semi-automatic" advances only the effects
  style.hidden = visibility && *visibility == "hidden";
  double seconds = 0;
  if (duration && ParseXmlDuration(*duration, &seconds)) style.seconds = seconds;
  return style;
}

// An ODF presentation's pages and their drawing-page styles, gathered in one reading; the pages are
// matched to their styles afterwards, wherever in the document the styles stand.
struct OdpPages {
  std::map<std::string, PageStyle> styles;  // by name
  std::vector<std::string> pageStyles;      // each page's style name in order, empty for none
  std::string currentStyle;                 // the drawing-page style being read, empty outside one

  void Start(const office::XmlElement& element) {
    if (pageStyles.size() >= kMostSlides || styles.size() >= kMostSlides) return;
    if (Is(element.name, kOdfDraw, "page")) {
      const std::string* styleName = Attribute(element, kOdfDraw, "style-name");
      pageStyles.push_back(styleName ? *styleName : std::string());
    } else if (Is(element.name, kOdfStyle, "style")) {
      const std::string* family = Attribute(element, kOdfStyle, "family");
      const std::string* name = Attribute(element, kOdfStyle, "name");
      currentStyle = family && *family == "drawing-page" && name ? *name : std::string();
    } else if (!currentStyle.empty() && Is(element.name, kOdfStyle, "drawing-page-properties")) {
      styles[currentStyle] = PageStyleOf(element);
    }
  }

  void End(const office::XmlName& name) {
    if (Is(name, kOdfStyle, "style")) currentStyle.clear();
  }
};

}  // namespace

bool ParseXmlDuration(const std::string& text, double* seconds) {
  // Units in their only allowed order; 'T' separates the day part from the time part.
  static const std::string kUnits = "DTHMS";
  static const double kScale[] = {86400, 0, 3600, 60, 1};
  if (text.size() < 3 || text[0] != 'P' || text.back() == 'T') return false;
  double total = 0;
  std::size_t pos = 1, nextUnit = 0;
  while (pos < text.size()) {
    const std::size_t unitPos = text.find_first_not_of("0123456789.", pos);
    const std::size_t unit = unitPos == std::string::npos ? std::string::npos : kUnits.find(text[unitPos]);
    if (unit == std::string::npos || unit < nextUnit) return false;
    if (text[unitPos] == 'T') {
      if (unitPos != pos) return false;
    } else {
      const bool timeUnit = unit > kUnits.find('T');
      const std::string number = text.substr(pos, unitPos - pos);
      double value = 0;
      if (timeUnit != (nextUnit > kUnits.find('T')) || !ParseDecimal(number, &value)) return false;
      if (text[unitPos] != 'S' && number.find('.') != std::string::npos) return false;
      total += value * kScale[unit];
    }
    nextUnit = unit + 1;
    pos = unitPos + 1;
  }
  *seconds = total;
  return true;
}

namespace {

std::vector<std::string> SlidePartNames(const std::string& presentationPartName, const XmlRead& presentation,
                                        const XmlRead& presentationRels) {
  const auto targets = RelationshipTargets(presentationRels, kSlideType);
  std::vector<std::string> names;
  bool lost = false;  // a slide we cannot find: the order is unknown
  office::XmlEvents events;
  events.start = [&](const office::XmlElement& element) {
    if (lost || !Is(element.name, kPresentationMl, "sldId")) return;
    const std::string* id = Attribute(element, kRelationships, "id");
    auto target = id ? targets.find(*id) : targets.end();
    lost = target == targets.end() || names.size() >= kMostSlides;
    if (!lost) names.push_back(ResolvePartName(presentationPartName, target->second));
  };
  presentation(events);
  return lost ? std::vector<std::string>() : names;
}

SlideTiming SlideTimingOf(const XmlRead& slide) {
  SlideTiming timing;
  office::XmlEvents events;
  events.start = [&timing](const office::XmlElement& element) {
    if (Is(element.name, kPresentationMl, "sld")) {
      const std::string* show = element.Attribute("", "show");
      timing.hidden = show && (*show == "0" || *show == "false");
    }
    // A transition may come twice (a newer form and its fallback); the first with a time counts.
    const std::string* advance =
        Is(element.name, kPresentationMl, "transition") ? element.Attribute("", "advTm") : nullptr;
    double milliseconds = 0;
    if (advance && timing.advanceSeconds < 0 && ParseUnsigned(*advance, &milliseconds)) {
      timing.advanceSeconds = milliseconds / 1000.0;
    }
  };
  slide(events);
  return timing;
}

std::vector<SlideTiming> PageTimings(const XmlRead& content) {
  OdpPages pages;
  office::XmlEvents events;
  events.start = [&pages](const office::XmlElement& element) { pages.Start(element); };
  events.end = [&pages](const office::XmlName& name) { pages.End(name); };
  content(events);
  std::vector<SlideTiming> timings;
  for (const std::string& styleName : pages.pageStyles) {
    SlideTiming timing;
    auto style = pages.styles.find(styleName);
    if (style != pages.styles.end()) {
      timing.hidden = style->second.hidden;
      if (style->second.automatic) timing.advanceSeconds = style->second.seconds;
    }
    timings.push_back(timing);
  }
  return timings;
}

// Each part whole, for a reader of whole parts.
PackagePartStreamer WholeParts(const PackagePartReader& readPart) {
  return [&readPart](const std::string& name, const PartPieces& take) {
    std::string content;
    if (!readPart(name, &content)) return false;
    take(content.data(), content.size());
    return true;
  };
}

}  // namespace

std::vector<std::string> PptxSlidePartNames(const std::string& presentationPartName,
                                            const std::string& presentationXml,
                                            const std::string& presentationRelsXml) {
  return SlidePartNames(presentationPartName, WholeText(presentationXml), WholeText(presentationRelsXml));
}

SlideTiming PptxSlideTiming(const std::string& slideXml) { return SlideTimingOf(WholeText(slideXml)); }

std::vector<SlideTiming> OdpSlideTimings(const std::string& contentXml) {
  return PageTimings(WholeText(contentXml));
}

std::vector<SlideTiming> ReadPptxSlideTimings(const PackagePartStreamer& streamPart) {
  // Whether a part exists: read until its first piece.
  auto exists = [&streamPart](const std::string& name) {
    return streamPart(name, [](const char*, std::size_t) { return false; });
  };
  if (!exists("_rels/.rels")) return {};
  const auto mains = RelationshipTargets(StreamedPart(streamPart, "_rels/.rels"), kOfficeDocumentType);
  if (mains.size() != 1) return {};
  const std::string mainPart = ResolvePartName("", mains.begin()->second);
  if (!exists(mainPart) || !exists(RelationshipsPartName(mainPart))) return {};
  std::vector<SlideTiming> timings;
  for (const std::string& slidePart :
       SlidePartNames(mainPart, StreamedPart(streamPart, mainPart),
                      StreamedPart(streamPart, RelationshipsPartName(mainPart)))) {
    if (!exists(slidePart)) return {};
    timings.push_back(SlideTimingOf(StreamedPart(streamPart, slidePart)));
  }
  return timings;
}

std::vector<SlideTiming> ReadOdpSlideTimings(const PackagePartStreamer& streamPart) {
  return PageTimings(StreamedPart(streamPart, "content.xml"));
}

std::vector<SlideTiming> ReadPptxSlideTimings(const PackagePartReader& readPart) {
  return ReadPptxSlideTimings(WholeParts(readPart));
}

std::vector<SlideTiming> ReadOdpSlideTimings(const PackagePartReader& readPart) {
  return ReadOdpSlideTimings(WholeParts(readPart));
}

std::vector<SlideTiming> OdpSlideTimings(const PartSource& source) {
  return PageTimings([&source](const office::XmlEvents& events) {
    office::XmlStreamReader reader(events);
    source([&reader](const char* data, std::size_t size) { return reader.Feed(data, size); });
    return reader.Finish();
  });
}
