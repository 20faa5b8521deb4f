/*
 * Builds the HTML of a deck, one section per slide. SlidePageHtml uses a slide's texts twice, as
 * the picture's alt text and as paragraphs below it, and passes the title, the texts and the
 * picture source through EscapeMarkup before they enter the markup. One picture size applies to
 * all slides; SlidePictureSizeFor derives such a size from the page's proportions.
 */
#include "formats/slide_page.h"

#include <algorithm>
#include <cmath>

#include "formats/base64.h"
#include "formats/markup_text.h"

namespace office {

namespace {

constexpr int kPictureWidth = 1280;

// A slide's text as paragraphs: one per line of each text, blank lines left out.
std::string TextParagraphs(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& text : texts) {
    std::size_t start = 0;
    // When no line end is left, start becomes size + 1 and the loop ends. In "a\r\nb" the empty
    // piece between CR and LF is dropped as blank, so the pair does not add a paragraph.
    while (start <= text.size()) {
      std::size_t end = text.find_first_of("\r\n", start);
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(start, end - start);
      if (line.find_first_not_of(" \t") != std::string::npos) out += "<p>" + EscapeMarkup(line) + "</p>\n";
      start = end + 1;
    }
  }
  return out;
}

// Blank texts are skipped and the others keep their own line breaks. With nothing left, slide 3
// gets "Slide 3", so the result is never empty.
std::string AlternativeText(const std::vector<std::string>& texts, std::size_t number) {
  std::string joined;
  for (const std::string& text : texts) {
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) continue;
    if (!joined.empty()) joined += "\n";
    joined += text;
  }
  return joined.empty() ? "Slide " + std::to_string(number) : joined;
}

}  // namespace

PictureSize SlidePictureSizeFor(double pageWidth, double pageHeight) {
  // Negating the comparison catches NaN as well as zero and negative sizes.
  if (!(pageWidth > 0) || !(pageHeight > 0)) return {kPictureWidth, 720};
  // A page far taller than wide still gets a picture a browser can hold.
  const double height = std::min(kPictureWidth * pageHeight / pageWidth, 8.0 * kPictureWidth);
  // A page of 10000 by 1 gives 0.128, which rounds to 0 and is raised to 1.
  return {kPictureWidth, std::max(1, int(std::lround(height)))};
}

std::string DataUri(const std::string& mimeType, const std::string& bytes) {
  return "data:" + mimeType + ";base64," + Base64(bytes);
}

std::string SlidePageHtml(const std::string& title, const std::vector<PageSlide>& slides, PictureSize size) {
  const std::string width = std::to_string(size.width);
  std::string out =
      "<!DOCTYPE html>\n"
      "<html>\n"
      "<head>\n"
      "<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>" +
      EscapeMarkup(title) +
      "</title>\n"
      "<style>\n"
      "body { margin: 0; background: #fff; color: #000; font-family: sans-serif; }\n"
      ".slide img { display: block; width: " +
      width +
      "px; max-width: 100%; height: auto; }\n"
      ".slide .text { margin: 0 16px; padding: 8px 0 24px; }\n"
      ".slide + .slide { border-top: 1px solid #ccc; }\n"
      "</style>\n"
      "</head>\n"
      "<body>\n";
  for (std::size_t i = 0; i < slides.size(); ++i) {
    const std::string number = std::to_string(i + 1);
    out += "<section class=\"slide\" id=\"slide-" + number + "\">\n";
    // The attributes give the browser the proportions before the picture loads; the style's
    // "height: auto" keeps them when a narrow window shrinks it.
    out += "<img src=\"" + EscapeMarkup(slides[i].pictureSource) + "\" width=\"" + width + "\" height=\"" +
           std::to_string(size.height) + "\" alt=\"" + EscapeMarkup(AlternativeText(slides[i].texts, i + 1)) +
           "\">\n";
    out += "<div class=\"text\">\n" + TextParagraphs(slides[i].texts) + "</div>\n";
    out += "</section>\n";
  }
  out += "</body>\n</html>\n";
  return out;
}

}  // namespace office
