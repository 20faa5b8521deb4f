// Slide advance times read from a deck's own XML. LibreOffice's import keeps an automatic advance only
// in whole seconds and drops "on click or after N s" altogether, so the video export reads the times
// from the package itself: `advTm` on the transitions of a .pptx's slide parts, the drawing-page
// duration of an .odp's (or a flat .fodp's) pages. Pure text work: the caller supplies the parts.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

struct SlideTiming {
  bool hidden = false;           // a hidden slide is left out of the video
  double advanceSeconds = -1.0;  // the deck's automatic advance; negative when it has none
};

// Takes the next piece of a part; false when no more is wanted.
using PartPieces = std::function<bool(const char* data, std::size_t size)>;
// Hands one part of the package, by its name ("ppt/presentation.xml", "content.xml"), to `take` piece
// by piece as it is inflated, until it ends or `take` wants no more; false when the part does not
// exist or cannot be read. A deck's part may inflate to gigabytes: it is never held whole.
using PackagePartStreamer = std::function<bool(const std::string& name, const PartPieces& take)>;
// Reads one part whole (for small parts, and tests).
using PackagePartReader = std::function<bool(const std::string& name, std::string* content)>;

// The deck's slides in show order; empty when the package is not a deck of this kind or a part that
// the order depends on is missing or unreadable. Each part goes through the XML reader as it comes,
// and its reading ends with its root element.
std::vector<SlideTiming> ReadPptxSlideTimings(const PackagePartStreamer& streamPart);
std::vector<SlideTiming> ReadOdpSlideTimings(const PackagePartStreamer& streamPart);
std::vector<SlideTiming> ReadPptxSlideTimings(const PackagePartReader& readPart);
std::vector<SlideTiming> ReadOdpSlideTimings(const PackagePartReader& readPart);

// A flat document (.fodp) handed over piece by piece: `source` calls its argument with each piece
// until that returns false or the document ends.
using PartSource = std::function<void(const PartPieces& take)>;
std::vector<SlideTiming> OdpSlideTimings(const PartSource& source);

// The pieces, for the parts alone.
// Part names of the slides in show order, from the presentation part and its relationships part.
std::vector<std::string> PptxSlidePartNames(const std::string& presentationPartName,
                                            const std::string& presentationXml,
                                            const std::string& presentationRelsXml);
SlideTiming PptxSlideTiming(const std::string& slideXml);
// The pages of an ODF presentation's content (content.xml, or a whole flat document).
std::vector<SlideTiming> OdpSlideTimings(const std::string& contentXml);

// An XML Schema duration ("PT2.25S", "PT00H01M05S", "P1DT2H") in seconds; false for anything else.
bool ParseXmlDuration(const std::string& text, double* seconds);
