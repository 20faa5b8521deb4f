/*
 * Reads texts, titles and the page size from a document open in LibreOffice, has it render pages
 * to PNG files, and reads the entries of a zip package. The functions that walk the slides get
 * them from DeckPages, and a page's index there plus one is the slide number used in texts, file
 * names and errors. Text passes through ShownText, which resolves fields with FieldText, so slide
 * texts and titles treat fields alike. Nothing is kept between calls.
 */
#include "uno/slide_content.h"

#include <algorithm>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/document/XDocumentProperties.hpp>
#include <com/sun/star/document/XDocumentPropertiesSupplier.hpp>
#include <com/sun/star/document/XExporter.hpp>
#include <com/sun/star/document/XFilter.hpp>
#include <com/sun/star/drawing/GraphicExportFilter.hpp>
#include <com/sun/star/drawing/XDrawPages.hpp>
#include <com/sun/star/drawing/XDrawPagesSupplier.hpp>
#include <com/sun/star/io/XInputStream.hpp>
#include <com/sun/star/packages/zip/ZipFileAccess.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextField.hpp>
#include <com/sun/star/text/XTextRange.hpp>

#include "uno/helper_error.h"
#include "uno/uno_text.h"

using namespace css;

namespace {


// A field as the slide show shows it: the slide's number for a slide-number field; else the
// field's own presentation, unless that is only a placeholder ("<number>", "<date>"), which is
// left out.
std::string FieldText(const uno::Reference<beans::XPropertySet>& portion, int slide) {
  uno::Reference<text::XTextField> field(
      OptionalProperty<uno::Reference<text::XTextField>>(portion, "TextField", nullptr));
  if (!field.is()) return "";
  uno::Reference<lang::XServiceInfo> info(field, uno::UNO_QUERY);
  // The service name is accepted in both spellings. The number comes from the caller's count, not
  // from the field.
  if (info.is() && (info->supportsService("com.sun.star.text.textfield.PageNumber") ||
                    info->supportsService("com.sun.star.text.TextField.PageNumber")))
    return std::to_string(slide);
  // Passing false asks for the text the field displays, not for its command.
  const std::string shown = Utf8(field->getPresentation(false));
  // The emptiness test has to come first, since front() and back() are undefined on an empty
  // string. Whatever the field shows between angle brackets counts as a placeholder, not just the
  // known ones.
  return !shown.empty() && shown.front() == '<' && shown.back() == '>' ? "" : shown;
}

// The text of a shape as the slide shows it, its paragraphs on lines of their own. getString() gives
// a field's placeholder instead of its value.
std::string ShownText(const uno::Reference<text::XText>& text, int slide) {
  uno::Reference<container::XEnumerationAccess> access(text, uno::UNO_QUERY);
  if (!access.is()) return Utf8(text->getString());
  std::string shown;
  bool firstParagraph = true;
  uno::Reference<container::XEnumeration> paragraphs = access->createEnumeration();
  while (paragraphs->hasMoreElements()) {
    // The break goes before a paragraph, not after it, so the text has no trailing line break
    // while empty paragraphs still count: "A", "", "B" gives "A\n\nB".
    if (!firstParagraph) shown += '\n';
    firstParagraph = false;
    uno::Reference<container::XEnumerationAccess> paragraph(paragraphs->nextElement(), uno::UNO_QUERY);
    // An element that cannot be enumerated has no portions; it adds nothing but its line break.
    uno::Reference<container::XEnumeration> portions = paragraph.is() ? paragraph->createEnumeration() : nullptr;
    while (portions.is() && portions->hasMoreElements()) {
      uno::Reference<text::XTextRange> portion(portions->nextElement(), uno::UNO_QUERY);
      uno::Reference<beans::XPropertySet> properties(portion, uno::UNO_QUERY);
      if (!portion.is()) continue;
      // A field's value has to be fetched through its property set; other portions hold their text
      // directly.
      shown += OptionalProperty<rtl::OUString>(properties, "TextPortionType", "") == "TextField"
                   ? FieldText(properties, slide)
                   : Utf8(portion->getString());
    }
  }
  return shown;
}

}  // namespace

// Gives the pages in document order with none left out, so callers may derive slide numbers from
// the index. The throwing queries raise a UNO exception for a document without draw pages, which
// means that the references returned are never empty.
std::vector<uno::Reference<beans::XPropertySet>> DeckPages(const uno::Reference<lang::XComponent>& document) {
  uno::Reference<drawing::XDrawPagesSupplier> supplier(document, uno::UNO_QUERY_THROW);
  uno::Reference<drawing::XDrawPages> pages = supplier->getDrawPages();
  std::vector<uno::Reference<beans::XPropertySet>> result;
  for (sal_Int32 i = 0; i < pages->getCount(); ++i) result.emplace_back(pages->getByIndex(i), uno::UNO_QUERY_THROW);
  return result;
}

std::vector<std::vector<std::string>> SlideTexts(const uno::Reference<lang::XComponent>& document) {
  const std::vector<uno::Reference<beans::XPropertySet>> pages = DeckPages(document);
  std::vector<std::vector<std::string>> slides;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    uno::Reference<container::XIndexAccess> shapes(pages[i], uno::UNO_QUERY_THROW);
    // Added before the shapes are looked at, so that a slide without text keeps an empty list and
    // the result stays aligned with the pages.
    slides.emplace_back();
    for (sal_Int32 k = 0; k < shapes->getCount(); ++k) {
      uno::Reference<text::XText> text(shapes->getByIndex(k), uno::UNO_QUERY);
      // Shapes that offer no text interface are passed over.
      if (!text.is()) continue;
      std::string content = ShownText(text, int(i) + 1);
      if (!content.empty()) slides.back().push_back(content);
    }
  }
  return slides;
}

namespace {

// The text of the page's title placeholder, its lines joined by blanks; "" where it has none or an
// empty one (whose prompt text the slide show does not show).
std::string PageTitle(const uno::Reference<container::XIndexAccess>& shapes, int slide) {
  for (sal_Int32 k = 0; k < shapes->getCount(); ++k) {
    uno::Reference<lang::XServiceInfo> shape(shapes->getByIndex(k), uno::UNO_QUERY);
    if (!shape.is() || !shape->supportsService("com.sun.star.presentation.TitleTextShape")) continue;
    uno::Reference<beans::XPropertySet> properties(shape, uno::UNO_QUERY);
    uno::Reference<text::XText> text(shape, uno::UNO_QUERY);
    // The first title shape decides: if it is empty, the answer is "" and no later shape is tried.
    if (!text.is() || OptionalProperty<bool>(properties, "IsEmptyPresentationObject", false)) return "";
    std::string title = ShownText(text, slide);
    // Replacing single bytes is harmless in UTF-8, where these control characters never occur
    // inside a longer sequence.
    for (char& c : title)
      if (c == '\n' || c == '\r' || c == '\t' || c == '\v') c = ' ';
    // Only the ends are trimmed: " Plan\nB " becomes "Plan B", but a blank line in the middle
    // leaves two blanks. A title of blanks alone finds no first character and gives "".
    const std::size_t first = title.find_first_not_of(' '), last = title.find_last_not_of(' ');
    return first == std::string::npos ? "" : title.substr(first, last - first + 1);
  }
  return "";
}

}  // namespace

std::vector<std::string> SlideTitles(const uno::Reference<lang::XComponent>& document) {
  const std::vector<uno::Reference<beans::XPropertySet>> pages = DeckPages(document);
  std::vector<std::string> titles;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    uno::Reference<container::XIndexAccess> shapes(pages[i], uno::UNO_QUERY);
    // A page that cannot list its shapes still gets an entry, so titles[i] always belongs to page
    // i.
    titles.push_back(shapes.is() ? PageTitle(shapes, int(i) + 1) : "");
  }
  return titles;
}

// This is the title from the document's properties, not the text of a slide. A document without
// properties gives "", the same as one whose title is not set.
std::string DeckTitle(const uno::Reference<lang::XComponent>& document) {
  uno::Reference<document::XDocumentPropertiesSupplier> supplier(document, uno::UNO_QUERY);
  if (!supplier.is()) return std::string();
  uno::Reference<document::XDocumentProperties> properties = supplier->getDocumentProperties();
  return properties.is() ? Utf8(properties->getTitle()) : std::string();
}

// The first page's size stands for the whole deck. A deck without pages and a page without the two
// properties both pass on zeros, so SlidePictureSizeFor has to cope with 0 by 0.
office::PictureSize WebPictureSize(const uno::Reference<lang::XComponent>& document) {
  const std::vector<uno::Reference<beans::XPropertySet>> pages = DeckPages(document);
  if (pages.empty()) return office::SlidePictureSizeFor(0, 0);
  const uno::Reference<beans::XPropertySet>& first = pages[0];
  return office::SlidePictureSizeFor(OptionalProperty<sal_Int32>(first, "Width", 0),
                                     OptionalProperty<sal_Int32>(first, "Height", 0));
}

bool RenderPagePicture(const uno::Reference<uno::XComponentContext>& context,
                       const uno::Reference<lang::XComponent>& page, const std::string& path, int width,
                       int height, PictureUse use) {
  const bool frame = use == PictureUse::kVideoFrame;
  uno::Reference<drawing::XGraphicExportFilter> filter = drawing::GraphicExportFilter::create(context);
  // The filter exports whatever was set as its source, here a single page and not the deck, so
  // this must precede the call to filter().
  filter->setSourceDocument(page);
  // Compression is the PNG level: 1 is quick but gives larger files, which suits video frames,
  // while 6 takes longer and packs tighter. The use also decides the type of the Translucent
  // value: a number for a sprite, a boolean for the others.
  beans::PropertyValue settings[] = {Property("PixelWidth", uno::Any(sal_Int32(width))),
                                     Property("PixelHeight", uno::Any(sal_Int32(height))),
                                     Property("Compression", uno::Any(sal_Int32(frame ? 1 : 6))),
                                     // LibreOffice reads the transparency as a number: a true here does nothing
                                     Property("Translucent", use == PictureUse::kSprite ? uno::Any(sal_Int32(1))
                                                                                         : uno::Any(!frame))};
  // The pixel settings travel nested inside FilterData, while the target and format sit beside it.
  // The counts 4 and 3 are written by hand and must be changed along with the arrays, or an entry
  // is dropped or memory past the end is read.
  beans::PropertyValue properties[] = {
      Property("URL", uno::Any(FileUrl(path))), Property("MediaType", uno::Any(rtl::OUString("image/png"))),
      Property("FilterData", uno::Any(uno::Sequence<beans::PropertyValue>(settings, 4)))};
  // False means that the export failed; the caller has to check it.
  return filter->filter(uno::Sequence<beans::PropertyValue>(properties, 3));
}

std::vector<std::string> RenderSlidePictures(const uno::Reference<uno::XComponentContext>& context,
                                             const uno::Reference<lang::XComponent>& document,
                                             const std::string& folder, office::PictureSize size) {
  const std::vector<uno::Reference<beans::XPropertySet>> pages = DeckPages(document);
  std::vector<std::string> names;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    // The names returned are relative to the folder: three pages give slide1.png, slide2.png and
    // slide3.png.
    names.push_back("slide" + std::to_string(i + 1) + ".png");
    uno::Reference<lang::XComponent> page(pages[i], uno::UNO_QUERY_THROW);
    if (!RenderPagePicture(context, page, folder + "/" + names.back(), size.width, size.height,
                           PictureUse::kKept)) {
      // One failed page ends the whole run. Pictures already written stay in the folder, whose
      // removal is left to its owner.
      throw SaveError("LibreOffice could not render slide " + std::to_string(i + 1) + " as a picture");
    }
  }
  return names;
}

std::vector<office::PackageEntry> ReadPackageEntries(const uno::Reference<uno::XComponentContext>& context,
                                                     const std::string& path) {
  uno::Reference<packages::zip::XZipFileAccess2> zip =
      packages::zip::ZipFileAccess::createWithURL(context, FileUrl(path));
  const uno::Sequence<rtl::OUString> names = zip->getElementNames();
  std::vector<office::PackageEntry> entries;
  for (const rtl::OUString& name : names) {
    uno::Reference<io::XInputStream> stream;
    // Entries that do not yield a stream are skipped. The others are read whole, so the package's
    // unpacked content is in memory at once.
    if (!(zip->getByName(name) >>= stream) || !stream.is()) continue;
    entries.push_back({Utf8(name), ReadStream(stream)});
  }
  // Sorting makes the result independent of the order in which the names were listed. The order is
  // by bytes, not by number: "slide10.xml" comes before "slide2.xml".
  std::sort(entries.begin(), entries.end(),
            [](const office::PackageEntry& a, const office::PackageEntry& b) { return a.name < b.name; });
  return entries;
}
