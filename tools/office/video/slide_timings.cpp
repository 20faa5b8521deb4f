#include "video/slide_timings.h"

#include <cstdlib>
#include <map>
#include <utility>

namespace {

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
bool InNamespace(const std::string& uri, const char* const (&uris)[N]) {
  for (const char* u : uris) {
    if (uri == u) return true;
  }
  return false;
}

std::string DecodeEntities(const std::string& raw) {
  std::string out;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    std::size_t end = raw[i] == '&' ? raw.find(';', i) : std::string::npos;
    if (end == std::string::npos) {
      out += raw[i];
      continue;
    }
    const std::string name = raw.substr(i + 1, end - i - 1);
    static const std::map<std::string, char> kNamed = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    auto named = kNamed.find(name);
    if (named != kNamed.end()) {
      out += named->second;
    } else if (name.size() > 1 && name[0] == '#') {
      const bool hex = name[1] == 'x' || name[1] == 'X';
      const long code = std::strtol(name.c_str() + (hex ? 2 : 1), nullptr, hex ? 16 : 10);
      out += code > 0 && code < 128 ? static_cast<char>(code) : '?';  // only ASCII matters here
    } else {
      out += raw.substr(i, end - i + 1);
    }
    i = end;
  }
  return out;
}

// One element's start tag: its name and attributes split into prefix and local name.
struct XmlTag {
  std::string prefix, local;
  std::vector<std::pair<std::string, std::string>> attributes;  // qualified name, decoded value
  bool end = false;                                             // "</name>"
  bool empty = false;                                           // "<name/>"
};

void SplitQualifiedName(const std::string& name, std::string* prefix, std::string* local) {
  const std::size_t colon = name.find(':');
  *prefix = colon == std::string::npos ? std::string() : name.substr(0, colon);
  *local = colon == std::string::npos ? name : name.substr(colon + 1);
}

// Walks the tags of a document in order. Tolerant: it stops at the first thing it cannot read.
// Namespace declarations are gathered for the whole document, which is how office documents use
// them (declared once, on the root).
class XmlTagScanner {
 public:
  explicit XmlTagScanner(const std::string& text) : text_(text) {}

  bool Next(XmlTag* tag) {
    while (true) {
      const std::size_t open = text_.find('<', pos_);
      if (open == std::string::npos) return false;
      pos_ = open;
      if (SkipMarkup()) continue;
      return ReadTag(tag);
    }
  }

  // The namespace URI of a prefix ("" for the default namespace); empty when undeclared.
  std::string Uri(const std::string& prefix) const {
    auto found = namespaces_.find(prefix);
    return found == namespaces_.end() ? std::string() : found->second;
  }

  // The value of the attribute with this namespace and local name; null when absent.
  template <std::size_t N>
  const std::string* Attribute(const XmlTag& tag, const char* const (&uris)[N], const char* local) const {
    for (const auto& attribute : tag.attributes) {
      std::string prefix, name;
      SplitQualifiedName(attribute.first, &prefix, &name);
      if (name == local && !prefix.empty() && InNamespace(Uri(prefix), uris)) return &attribute.second;
    }
    return nullptr;
  }

  // An attribute without a prefix (in no namespace).
  const std::string* PlainAttribute(const XmlTag& tag, const char* name) const {
    for (const auto& attribute : tag.attributes) {
      if (attribute.first == name) return &attribute.second;
    }
    return nullptr;
  }

  template <std::size_t N>
  bool Is(const XmlTag& tag, const char* const (&uris)[N], const char* local) const {
    return tag.local == local && InNamespace(Uri(tag.prefix), uris);
  }

 private:
  // Comments, CDATA sections, processing instructions and declarations carry no tags.
  bool SkipMarkup() {
    static const std::pair<const char*, const char*> kSkipped[] = {
        {"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}, {"<!", ">"}};
    for (const auto& skipped : kSkipped) {
      if (text_.compare(pos_, std::char_traits<char>::length(skipped.first), skipped.first) != 0) continue;
      const std::size_t close = text_.find(skipped.second, pos_);
      pos_ =
          close == std::string::npos ? text_.size() : close + std::char_traits<char>::length(skipped.second);
      return true;
    }
    return false;
  }

  static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
  static bool IsNameEnd(char c) { return IsSpace(c) || c == '/' || c == '>' || c == '='; }

  std::string ReadName() {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && !IsNameEnd(text_[pos_])) ++pos_;
    return text_.substr(start, pos_ - start);
  }

  void SkipSpace() {
    while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
  }

  bool ReadTag(XmlTag* tag) {
    *tag = XmlTag();
    ++pos_;  // '<'
    if (pos_ < text_.size() && text_[pos_] == '/') {
      tag->end = true;
      ++pos_;
    }
    SplitQualifiedName(ReadName(), &tag->prefix, &tag->local);
    while (true) {
      SkipSpace();
      if (pos_ >= text_.size()) return false;
      if (text_[pos_] == '>') break;
      if (text_.compare(pos_, 2, "/>") == 0) {
        tag->empty = true;
        ++pos_;
        break;
      }
      if (!ReadAttribute(tag)) return false;
    }
    ++pos_;  // '>'
    return !tag->local.empty();
  }

  bool ReadAttribute(XmlTag* tag) {
    std::string name = ReadName();
    SkipSpace();
    if (name.empty() || pos_ >= text_.size() || text_[pos_] != '=') return false;
    ++pos_;
    SkipSpace();
    if (pos_ >= text_.size() || (text_[pos_] != '"' && text_[pos_] != '\'')) return false;
    const std::size_t close = text_.find(text_[pos_], pos_ + 1);
    if (close == std::string::npos) return false;
    std::string value = DecodeEntities(text_.substr(pos_ + 1, close - pos_ - 1));
    pos_ = close + 1;
    if (name == "xmlns") namespaces_[""] = value;
    if (name.compare(0, 6, "xmlns:") == 0) namespaces_[name.substr(6)] = value;
    tag->attributes.emplace_back(std::move(name), std::move(value));
    return true;
  }

  const std::string& text_;
  std::size_t pos_ = 0;
  std::map<std::string, std::string> namespaces_;
};

bool ParseUnsigned(const std::string& text, double* value) {
  if (text.empty() || text.size() > 12) return false;
  double result = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    result = result * 10 + (c - '0');
  }
  *value = result;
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
  std::vector<std::string> segments;
  std::string path = target;
  if (!target.empty() && target[0] == '/') {
    path = target.substr(1);
  } else {
    const std::size_t slash = sourcePart.rfind('/');
    if (slash != std::string::npos) path = sourcePart.substr(0, slash + 1) + target;
  }
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string segment = path.substr(start, end - start);
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    start = end + 1;
  }
  std::string joined;
  for (const std::string& segment : segments) joined += (joined.empty() ? "" : "/") + segment;
  return joined;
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

// Id -> target of the relationships of one type (matched by the end of the type URI).
std::map<std::string, std::string> RelationshipTargets(const std::string& relsXml, const char* typeTail) {
  std::map<std::string, std::string> targets;
  XmlTagScanner scanner(relsXml);
  XmlTag tag;
  while (scanner.Next(&tag)) {
    if (tag.end || !scanner.Is(tag, kPackageRelationships, "Relationship")) continue;
    const std::string* id = scanner.PlainAttribute(tag, "Id");
    const std::string* type = scanner.PlainAttribute(tag, "Type");
    const std::string* target = scanner.PlainAttribute(tag, "Target");
    const std::string* mode = scanner.PlainAttribute(tag, "TargetMode");
    if (id && type && target && EndsWith(*type, typeTail) && !(mode && *mode == "External")) {
      targets[*id] = *target;
    }
  }
  return targets;
}

struct PageStyle {
  bool automatic = false;
  bool hidden = false;
  double seconds = -1;
};

// The drawing-page styles of an ODF document by name.
std::map<std::string, PageStyle> DrawingPageStyles(const std::string& xml) {
  std::map<std::string, PageStyle> styles;
  XmlTagScanner scanner(xml);
  XmlTag tag;
  std::string current;  // the drawing-page style being read
  while (scanner.Next(&tag)) {
    if (scanner.Is(tag, kOdfStyle, "style")) {
      const std::string* family = scanner.Attribute(tag, kOdfStyle, "family");
      const std::string* name = scanner.Attribute(tag, kOdfStyle, "name");
      current = !tag.end && !tag.empty && family && *family == "drawing-page" && name ? *name : "";
      continue;
    }
    if (current.empty() || tag.end || !scanner.Is(tag, kOdfStyle, "drawing-page-properties")) continue;
    PageStyle& style = styles[current];
    const std::string* type = scanner.Attribute(tag, kOdfPresentation, "transition-type");
    const std::string* duration = scanner.Attribute(tag, kOdfPresentation, "duration");
    const std::string* visibility = scanner.Attribute(tag, kOdfPresentation, "visibility");
    style.automatic = type && *type == "automatic";  // "semi-automatic" advances only the effects
    style.hidden = visibility && *visibility == "hidden";
    double seconds = 0;
    if (duration && ParseXmlDuration(*duration, &seconds)) style.seconds = seconds;
  }
  return styles;
}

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

std::vector<std::string> PptxSlidePartNames(const std::string& presentationPartName,
                                            const std::string& presentationXml,
                                            const std::string& presentationRelsXml) {
  const auto targets = RelationshipTargets(presentationRelsXml, kSlideType);
  std::vector<std::string> names;
  XmlTagScanner scanner(presentationXml);
  XmlTag tag;
  while (scanner.Next(&tag)) {
    if (tag.end || !scanner.Is(tag, kPresentationMl, "sldId")) continue;
    const std::string* id = scanner.Attribute(tag, kRelationships, "id");
    auto target = id ? targets.find(*id) : targets.end();
    if (target == targets.end()) return {};  // a slide we cannot find: the order is unknown
    names.push_back(ResolvePartName(presentationPartName, target->second));
  }
  return names;
}

SlideTiming PptxSlideTiming(const std::string& slideXml) {
  SlideTiming timing;
  XmlTagScanner scanner(slideXml);
  XmlTag tag;
  while (scanner.Next(&tag)) {
    if (tag.end) continue;
    if (scanner.Is(tag, kPresentationMl, "sld")) {
      const std::string* show = scanner.PlainAttribute(tag, "show");
      timing.hidden = show && (*show == "0" || *show == "false");
    }
    // A transition may come twice (a newer form and its fallback); the first with a time counts.
    const std::string* advance =
        scanner.Is(tag, kPresentationMl, "transition") ? scanner.PlainAttribute(tag, "advTm") : nullptr;
    double milliseconds = 0;
    if (advance && timing.advanceSeconds < 0 && ParseUnsigned(*advance, &milliseconds)) {
      timing.advanceSeconds = milliseconds / 1000.0;
    }
  }
  return timing;
}

std::vector<SlideTiming> OdpSlideTimings(const std::string& contentXml) {
  const auto styles = DrawingPageStyles(contentXml);
  std::vector<SlideTiming> timings;
  XmlTagScanner scanner(contentXml);
  XmlTag tag;
  while (scanner.Next(&tag)) {
    if (tag.end || !scanner.Is(tag, kOdfDraw, "page")) continue;
    SlideTiming timing;
    const std::string* styleName = scanner.Attribute(tag, kOdfDraw, "style-name");
    auto style = styleName ? styles.find(*styleName) : styles.end();
    if (style != styles.end()) {
      timing.hidden = style->second.hidden;
      if (style->second.automatic) timing.advanceSeconds = style->second.seconds;
    }
    timings.push_back(timing);
  }
  return timings;
}

std::vector<SlideTiming> ReadPptxSlideTimings(const PackagePartReader& readPart) {
  std::string rootRels, presentation, presentationRels;
  if (!readPart("_rels/.rels", &rootRels)) return {};
  const auto mains = RelationshipTargets(rootRels, kOfficeDocumentType);
  if (mains.size() != 1) return {};
  const std::string mainPart = ResolvePartName("", mains.begin()->second);
  if (!readPart(mainPart, &presentation) || !readPart(RelationshipsPartName(mainPart), &presentationRels)) {
    return {};
  }
  std::vector<SlideTiming> timings;
  for (const std::string& slidePart : PptxSlidePartNames(mainPart, presentation, presentationRels)) {
    std::string slide;
    if (!readPart(slidePart, &slide)) return {};
    timings.push_back(PptxSlideTiming(slide));
  }
  return timings;
}

std::vector<SlideTiming> ReadOdpSlideTimings(const PackagePartReader& readPart) {
  std::string content;
  if (!readPart("content.xml", &content)) return {};
  return OdpSlideTimings(content);
}
