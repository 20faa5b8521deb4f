// What the web page, outline and flat XML exports read from a loaded deck through LibreOffice: the
// slides' texts and pictures, the deck's title, and the parts of a package LibreOffice wrote.
#pragma once

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <string>
#include <vector>

#include "formats/flat_opc.h"
#include "formats/slide_page.h"

// The deck's pages (its slides), in order.
std::vector<css::uno::Reference<css::beans::XPropertySet>> DeckPages(
    const css::uno::Reference<css::lang::XComponent>& document);

// Each slide's texts (UTF-8), in the order of its shapes; empty texts left out.
std::vector<std::vector<std::string>> SlideTexts(const css::uno::Reference<css::lang::XComponent>& document);

// Each slide's title (the text of its title placeholder, on one line, fields as the slide shows them);
// "" for a slide without one.
std::vector<std::string> SlideTitles(const css::uno::Reference<css::lang::XComponent>& document);

// The deck's title from its properties; empty when it has none.
std::string DeckTitle(const css::uno::Reference<css::lang::XComponent>& document);

// The first slide's picture size for a web page (1280 wide in its proportions).
office::PictureSize WebPictureSize(const css::uno::Reference<css::lang::XComponent>& document);

// What a picture is for: a web page keeps it as LibreOffice writes it; a video frame is read once and
// deleted, so it is written fast (least compression) and opaque (a video has no transparency); a
// sprite (one shape drawn over the video's pictures) is transparent around the shape.
enum class PictureUse { kKept, kVideoFrame, kSprite };

// Renders one page (a slide) as a PNG of `width` x `height` at `path`; false when LibreOffice cannot.
bool RenderPagePicture(const css::uno::Reference<css::uno::XComponentContext>& context,
                       const css::uno::Reference<css::lang::XComponent>& page, const std::string& path,
                       int width, int height, PictureUse use);

// Renders every slide as a PNG of `size` into `folder` ("slide1.png", ...); gives the file names in
// slide order. Throws HelperError when LibreOffice cannot render one.
std::vector<std::string> RenderSlidePictures(const css::uno::Reference<css::uno::XComponentContext>& context,
                                             const css::uno::Reference<css::lang::XComponent>& document,
                                             const std::string& folder, office::PictureSize size);

// Every entry of the zip package at `path`, read with LibreOffice's own zip reader, in name order.
// Throws css::uno::Exception when it is no package.
std::vector<office::PackageEntry> ReadPackageEntries(
    const css::uno::Reference<css::uno::XComponentContext>& context, const std::string& path);
