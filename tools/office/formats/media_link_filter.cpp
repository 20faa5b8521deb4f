/*
 * Finds media links in XML that arrives in pieces of any size, and empties those the judge
 * refuses. Pass copies text straight through and collects markup in held_ until its terminator is
 * seen, so a tag split between two calls is still handled whole. A complete element tag goes to
 * PassTag, which keeps track of the current page and hands the links it recognises to Judge.
 * Finish must be called after the last piece, or markup still held would be lost.
 */
#include "formats/media_link_filter.h"

#include <cstdlib>
#include <cstring>

#include "formats/xml_reader.h"

namespace office {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string LocalName(const std::string& name) {
  const std::size_t colon = name.rfind(':');
  return colon == std::string::npos ? name : name.substr(colon + 1);
}

// The UTF-8 bytes of a character.
std::string Utf8Of(unsigned long c) {
  std::string s;
  if (c < 0x80) {
    s += char(c);
  } else if (c < 0x800) {
    // For example U+00E9 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
    s += char(0xC0 | (c >> 6));
    s += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += char(0xE0 | (c >> 12));
    s += char(0x80 | ((c >> 6) & 0x3F));
    s += char(0x80 | (c & 0x3F));
  } else {
    s += char(0xF0 | (c >> 18));
    s += char(0x80 | ((c >> 12) & 0x3F));
    s += char(0x80 | ((c >> 6) & 0x3F));
    s += char(0x80 | (c & 0x3F));
  }
  return s;
}

// What an element tag's markup says: its name, and where each attribute's value stands in it.
struct TagAttribute {
  std::string name;
  std::size_t valueStart, valueEnd;  // between the quotes
};

// Reads name="value" pairs from `at`, which stands just after the element's name, and stops at the
// first thing that is no such pair, the closing '/' or '>' included. Positions are kept rather
// than copies so that Judge can cut a value out of the tag in place; they hold only while the text
// before them is unchanged.
std::vector<TagAttribute> TagAttributes(const std::string& tag, std::size_t at) {
  std::vector<TagAttribute> attributes;
  while (at < tag.size()) {
    while (at < tag.size() && IsBlank(tag[at])) ++at;
    const std::size_t nameStart = at;
    while (at < tag.size() && !IsBlank(tag[at]) && tag[at] != '=' && tag[at] != '/' && tag[at] != '>') ++at;
    if (at == nameStart) break;
    const std::string name = tag.substr(nameStart, at - nameStart);
    while (at < tag.size() && IsBlank(tag[at])) ++at;
    if (at >= tag.size() || tag[at] != '=') break;
    ++at;
    while (at < tag.size() && IsBlank(tag[at])) ++at;
    if (at >= tag.size() || (tag[at] != '"' && tag[at] != '\'')) break;
    const std::size_t end = tag.find(tag[at], at + 1);
    if (end == std::string::npos) break;
    attributes.push_back({name, at + 1, end});
    at = end + 1;
  }
  return attributes;
}

}  // namespace

// On failure `decoded` holds what was read up to the bad reference, so it is of use only when the
// result is true.
bool DecodeXmlReferences(const std::string& text, std::string* decoded) {
  decoded->clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      *decoded += text[i];
      continue;
    }
    const std::size_t end = text.find(';', i);
    if (end == std::string::npos) return false;
    const std::string name = text.substr(i + 1, end - i - 1);
    static const char* const kNamed[][2] = {
        {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}};
    bool known = false;
    for (const auto& named : kNamed) {
      if (name == named[0]) {
        *decoded += named[1];
        known = true;
      }
    }
    if (!known && name.size() > 1 && name[0] == '#') {
      // "&#x41;" and "&#65;" both give 'A': the first has the digits "41" in base 16, the second
      // "65" in base 10. Zero, stray characters after the digits and values above 0x10FFFF are
      // refused.
      const bool hex = name[1] == 'x';
      const std::string digits = name.substr(hex ? 2 : 1);
      char* stop = nullptr;
      const unsigned long c = std::strtoul(digits.c_str(), &stop, hex ? 16 : 10);
      if (digits.empty() || *stop != '\0' || c == 0 || c > 0x10FFFF) return false;
      *decoded += Utf8Of(c);
      known = true;
    }
    if (!known) return false;
    // Continues after the ';', so replaced text is not decoded a second time: "&amp;lt;" gives
    // "&lt;", not "<".
    i = end;
  }
  return true;
}

MediaLinkFilter::MediaLinkFilter(std::function<std::string(const std::string& link)> judge, LinkMarkup markup)
    : judge_(std::move(judge)), markup_(markup) {}

bool MediaLinkFilter::Pass(const char* data, std::size_t size, std::string* out) {
  for (std::size_t i = 0; i < size; ++i) {
    // An empty held_ means that the reader is outside markup; everything up to the next '<' can
    // then be copied in one go.
    if (held_.empty()) {
      const void* next = std::memchr(data + i, '<', size - i);
      const std::size_t until = next ? std::size_t(static_cast<const char*>(next) - data) : size;
      out->append(data + i, until - i);
      if (!next) break;
      i = until;
      held_ = "<";
      terminator_.clear();
      quote_ = 0;
      continue;
    }
    const char c = data[i];
    held_ += c;
    if (held_.size() > kXmlMemoryLimit) return false;
    // The kind of markup is settled by its first characters, which may come in separate calls.
    // While held_ is still a beginning of "<!--" or "<![CDATA[", as "<!-" is, terminator_ stays
    // empty and the next character decides.
    if (terminator_.empty()) {
      if (held_[1] == '?') {
        terminator_ = "?>";
      } else if (held_[1] != '!') {
        terminator_ = ">";
      } else if (held_.compare(0, 4, "<!--") == 0) {
        terminator_ = "-->";
      } else if (held_.compare(0, 9, "<![CDATA[") == 0) {
        terminator_ = "]]>";
      } else if (std::string("<![CDATA[").compare(0, held_.size(), held_) != 0 &&
                 std::string("<!--").compare(0, held_.size(), held_) != 0) {
        terminator_ = ">";  // a document type declaration
      }
      // The character that showed this to be an element tag goes on to the code below, as it may
      // itself be a quote or the '>'.
      if (terminator_ != ">" || held_[1] == '!') continue;
    }
    if (terminator_ == ">" && held_[1] != '!') {
      // An element tag: a '>' inside an attribute's quotes does not end it.
      if (quote_) {
        if (c == quote_) quote_ = 0;
      } else if (c == '"' || c == '\'') {
        quote_ = c;
      } else if (c == '>') {
        PassTag(out);
      }
      continue;
    }
    // The terminator must lie wholly after the opening, so that the two cannot share characters:
    // "<!-->" ends in "-->" but has 5 characters, fewer than 4 + 3, and the comment stays open.
    const std::size_t opening = held_.compare(0, 4, "<!--") == 0        ? 4
                                : held_.compare(0, 9, "<![CDATA[") == 0 ? 9
                                                                        : 2;
    if (held_.size() >= opening + terminator_.size() &&
        held_.compare(held_.size() - terminator_.size(), terminator_.size(), terminator_) == 0) {
      out->append(held_);
      held_.clear();
    }
  }
  return true;
}

void MediaLinkFilter::Finish(std::string* out) {
  out->append(held_);
  held_.clear();
}

void MediaLinkFilter::PassTag(std::string* out) {
  std::string tag;
  // The swap also empties held_, which puts Pass back outside markup.
  tag.swap(held_);
  std::size_t at = 1;
  while (at < tag.size() && !IsBlank(tag[at]) && tag[at] != '/' && tag[at] != '>') ++at;
  // A closing tag gets an empty name, so that it matches nothing below and a page is counted once.
  const std::string local = tag[1] == '/' ? std::string() : LocalName(tag.substr(1, at - 1));
  // page_ keeps its value until the next page starts, so a link is reported under the page tag
  // seen last.
  if (local == "page") page_ = "Slide " + std::to_string(++slides_);
  if (local == "master-page") page_ = "Master page " + std::to_string(++masters_);
  const std::vector<TagAttribute> attributes = TagAttributes(tag, at);
  auto value = [&tag](const TagAttribute& a) { return tag.substr(a.valueStart, a.valueEnd - a.valueStart); };
  if (markup_ == LinkMarkup::kOpenDocument && local == "plugin") {
    // From the last, so that emptying one value leaves the places of those before it as they are.
    for (auto it = attributes.rbegin(); it != attributes.rend(); ++it) {
      if (LocalName(it->name) == "href") Judge(&tag, it->valueStart, it->valueEnd);
    }
  } else if (markup_ == LinkMarkup::kRelationships && local == "Relationship") {
    // Attributes may come in any order, so the decision waits until all have been seen.
    const TagAttribute* target = nullptr;
    bool external = false, media = false;
    for (const TagAttribute& a : attributes) {
      const std::string name = LocalName(a.name), text = value(a);
      if (name == "Target") target = &a;
      if (name == "TargetMode") external = text == "External";
      const std::size_t slash = text.rfind('/');
      // The kind is the last segment of the relationship's type: one ending in
      // "/relationships/video" gives "video".
      const std::string kind = slash == std::string::npos ? "" : text.substr(slash + 1);
      if (name == "Type") media = kind == "video" || kind == "audio" || kind == "media";
    }
    if (target && external && media) Judge(&tag, target->valueStart, target->valueEnd);
  }
  out->append(tag);
}

// A refused link leaves its attribute in place with an empty value. The erasure moves everything
// after it in the tag, so positions beyond valueStart are stale once this returns.
void MediaLinkFilter::Judge(std::string* tag, std::size_t valueStart, std::size_t valueEnd) {
  const std::string raw = tag->substr(valueStart, valueEnd - valueStart);
  std::string link;
  const std::string reason =
      DecodeXmlReferences(raw, &link) ? judge_(link) : "\"" + raw + "\" holds a reference that cannot be read";
  if (reason.empty()) return;
  tag->erase(valueStart, valueEnd - valueStart);
  emptied_.push_back({page_, reason});
}

}  // namespace office
