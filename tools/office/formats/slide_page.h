// The web page of a deck: each slide as a picture, in order, with its text as the picture's
// alternative text and as selectable text below it.
#pragma once

#include <string>
#include <vector>

namespace office {

struct PictureSize {
  int width;
  int height;
};

// 1280 pixels wide in the page's proportions (1280x720 for 16:9, 1280x960 for 4:3); 1280x720 for a
// page without a usable size.
PictureSize SlidePictureSizeFor(double pageWidth, double pageHeight);

struct PageSlide {
  std::string pictureSource;       // what the picture's src says: a data: URI, a cid: URL, a name
  std::vector<std::string> texts;  // the slide's texts in UTF-8, in the order of its shapes
};

// A data: URI with the bytes in base64.
std::string DataUri(const std::string& mimeType, const std::string& bytes);
// The whole page; `title` (UTF-8) is its title.
std::string SlidePageHtml(const std::string& title, const std::vector<PageSlide>& slides, PictureSize size);

}  // namespace office
