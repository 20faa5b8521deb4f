/*
 * Compares the text of a deck with the fonts of one fontconfig configuration and words the
 * differences as report lines. FontReport first loads the installed families and the union of
 * their glyphs, then walks the shapes, paragraphs and portions of each page, gathering fonts and
 * uncovered scripts in a TextNeeds. Lines are made only after the walk, so that a font used on
 * many slides gives one line and a script gives one with its slides together.
 */
#include "uno/font_report.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/drawing/XDrawPages.hpp>
#include <com/sun/star/drawing/XDrawPagesSupplier.hpp>
#include <com/sun/star/drawing/XShapes.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <map>
#include <memory>
#include <set>

#include "fonts/text_scripts.h"
#include "uno/slide_content.h"
#include "uno/uno_text.h"

using namespace css;

namespace {

// Folds case so that "DejaVu Sans" and "dejavu sans" are one key. The unsigned char parameter
// keeps the bytes of UTF-8 names out of the negative range, where tolower is undefined.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The fonts of this machine as fontconfig (and with it LibreOffice) sees them.
class InstalledFonts {
 public:
  explicit InstalledFonts(const std::string& file) : config_(FcConfigCreate()), glyphs_(FcCharSetCreate()) {
    if (!config_) return;
    if (!FcConfigParseAndLoad(config_, reinterpret_cast<const FcChar8*>(file.c_str()), FcTrue) ||
        !FcConfigBuildFonts(config_)) {
      // config_ is null from here on, which DrawnInstead and the destructor test for.
      FcConfigDestroy(config_);
      config_ = nullptr;
      return;
    }
    std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> any(FcPatternCreate(), FcPatternDestroy);
    std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> fields(
        FcObjectSetBuild(FC_FAMILY, FC_CHARSET, nullptr), FcObjectSetDestroy);
    FcFontSet* fonts = FcFontList(config_, any.get(), fields.get());
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
      FcChar8* family = nullptr;
      // One font can carry several family names and a deck may use any of them, so n runs until
      // fontconfig has no more.
      for (int n = 0; FcPatternGetString(fonts->fonts[i], FC_FAMILY, n, &family) == FcResultMatch; ++n)
        families_.insert(Lower(reinterpret_cast<const char*>(family)));
      FcCharSet* glyphs = nullptr;
      if (FcPatternGetCharSet(fonts->fonts[i], FC_CHARSET, 0, &glyphs) == FcResultMatch) {
        // The union is a new set, so the old one is freed; `glyphs` belongs to the font's pattern
        // and goes with `fonts`.
        FcCharSet* both = FcCharSetUnion(glyphs_, glyphs);
        FcCharSetDestroy(glyphs_);
        glyphs_ = both;
      }
    }
    if (fonts) FcFontSetDestroy(fonts);
  }
  ~InstalledFonts() {
    FcCharSetDestroy(glyphs_);
    if (config_) FcConfigDestroy(config_);
  }
  InstalledFonts(const InstalledFonts&) = delete;
  InstalledFonts& operator=(const InstalledFonts&) = delete;

  bool Has(const std::string& family) const { return families_.count(Lower(family)) > 0; }
  bool AnyHasGlyph(char32_t c) const { return FcCharSetHasChar(glyphs_, c); }

  // What LibreOffice draws for a font that is not installed: fontconfig's choice, our look-alikes
  // included.
  std::string DrawnInstead(const std::string& family) const {
    if (!config_) return "an unknown font";
    std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> wanted(FcPatternCreate(), FcPatternDestroy);
    FcPatternAddString(wanted.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // The configuration's rules and then fontconfig's defaults must be applied before FcFontMatch;
    // without the first, the aliases in the configuration would not count.
    FcConfigSubstitute(config_, wanted.get(), FcMatchPattern);
    FcDefaultSubstitute(wanted.get());
    FcResult result;
    std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> found(FcFontMatch(config_, wanted.get(), &result),
                                                                   FcPatternDestroy);
    FcChar8* name = nullptr;
    if (!found || FcPatternGetString(found.get(), FC_FAMILY, 0, &name) != FcResultMatch)
      return "an unknown font";
    // The name lies inside `found`, so it is copied into the returned string before the pattern is
    // destroyed.
    return reinterpret_cast<const char*>(name);
  }

 private:
  FcConfig* config_;
  FcCharSet* glyphs_;
  std::set<std::string> families_;
};

// What the deck's texts ask for: fonts in the order they are first used, and the characters that
// no installed font has, with the slides they are on.
struct TextNeeds {
  std::vector<std::string> fonts;
  std::map<std::string, std::set<int>> missingScriptSlides;
  std::vector<std::string> scriptOrder;
};

// Walks the shapes of a page down to their text portions and adds what each one needs to `needs`.
// It holds references only, so the fonts and the needs must outlive it.
class TextWalker {
 public:
  TextWalker(const InstalledFonts& installed, TextNeeds& needs) : installed_(installed), needs_(needs) {}

  void Shapes(const uno::Reference<container::XIndexAccess>& shapes, int slide) {
    for (sal_Int32 k = 0; shapes.is() && k < shapes->getCount(); ++k) {
      uno::Reference<drawing::XShapes> group(shapes->getByIndex(k), uno::UNO_QUERY);
      if (group.is()) {
        Shapes(uno::Reference<container::XIndexAccess>(group, uno::UNO_QUERY), slide);
        continue;
      }
      uno::Reference<text::XText> text(shapes->getByIndex(k), uno::UNO_QUERY);
      if (text.is() && !text->getString().isEmpty()) Paragraphs(text, slide);
    }
  }

 private:
  // A text enumerates its paragraphs and a paragraph its portions, runs of like formatting, so one
  // font name per slot holds for a whole portion.
  void Paragraphs(const uno::Reference<text::XText>& text, int slide) {
    uno::Reference<container::XEnumerationAccess> access(text, uno::UNO_QUERY);
    uno::Reference<container::XEnumeration> paragraphs = access.is() ? access->createEnumeration() : nullptr;
    while (paragraphs.is() && paragraphs->hasMoreElements()) {
      uno::Reference<container::XEnumerationAccess> paragraph(paragraphs->nextElement(), uno::UNO_QUERY);
      uno::Reference<container::XEnumeration> portions =
          paragraph.is() ? paragraph->createEnumeration() : nullptr;
      while (portions.is() && portions->hasMoreElements()) {
        uno::Reference<text::XTextRange> portion(portions->nextElement(), uno::UNO_QUERY);
        if (portion.is()) Portion(portion, slide);
      }
    }
  }

  void Portion(const uno::Reference<text::XTextRange>& portion, int slide) {
    const rtl::OUString text = portion->getString();
    if (text.isEmpty()) return;
    uno::Reference<beans::XPropertySet> properties(portion, uno::UNO_QUERY);
    // Indexed by the value of FontSlotOf, as slotUsed is, so the order of the names must match
    // those values.
    const char* slotProperty[] = {"CharFontName", "CharFontNameAsian", "CharFontNameComplex"};
    bool slotUsed[3] = {false, false, false};
    std::u32string missing;
    // iterateCodePoints moves `at` by one or two UTF-16 units: for "A", a space and U+1F600, four
    // units in all, `at` goes 0, 1, 2, 4.
    for (sal_Int32 at = 0; at < text.getLength();) {
      const char32_t c = text.iterateCodePoints(&at);
      // Spaces and control characters neither claim a slot nor count as missing, so a portion of
      // blanks names no font.
      if (c <= 0x20) continue;
      slotUsed[static_cast<int>(FontSlotOf(c))] = true;
      if (!installed_.AnyHasGlyph(c)) missing += c;
    }
    // A font named for a slot that no character of the portion falls into is left out, since
    // nothing is drawn with it here.
    for (int slot = 0; slot < 3; ++slot) {
      if (!slotUsed[slot]) continue;
      const std::string font = Utf8(OptionalProperty<rtl::OUString>(properties, slotProperty[slot], ""));
      if (!font.empty() && std::find(needs_.fonts.begin(), needs_.fonts.end(), font) == needs_.fonts.end())
        needs_.fonts.push_back(font);
    }
    for (const std::string& script : ScriptNames(missing)) {
      // The order is noted before operator[] makes the key: a script met on slide 2 and again on
      // slide 5 enters scriptOrder once, and its set becomes {2, 5}.
      if (needs_.missingScriptSlides.count(script) == 0) needs_.scriptOrder.push_back(script);
      needs_.missingScriptSlides[script].insert(slide);
    }
  }

  const InstalledFonts& installed_;
  TextNeeds& needs_;
};

// The set gives the numbers in ascending order: {3} becomes "slide 3", and {2, 5} becomes "slides
// 2, 5".
std::string SlideList(const std::set<int>& slides) {
  std::string text = slides.size() == 1 ? "slide " : "slides ";
  bool first = true;
  for (int slide : slides) {
    text += (first ? "" : ", ") + std::to_string(slide);
    first = false;
  }
  return text;
}

}  // namespace

std::vector<std::string> FontReport(const uno::Reference<lang::XComponent>& document,
                                    const std::string& fontconfigFile) {
  const InstalledFonts installed(fontconfigFile);
  TextNeeds needs;
  TextWalker walker(installed, needs);
  const std::vector<uno::Reference<beans::XPropertySet>> pages = DeckPages(document);
  for (std::size_t i = 0; i < pages.size(); ++i)
    walker.Shapes(uno::Reference<container::XIndexAccess>(pages[i], uno::UNO_QUERY), int(i) + 1);

  std::vector<std::string> lines;
  // Has ignores case, so "ARIAL" gives no line where Arial is installed.
  for (const std::string& font : needs.fonts) {
    if (installed.Has(font)) continue;
    lines.push_back("the font \"" + font + "\" is not on this machine; LibreOffice draws \"" +
                    installed.DrawnInstead(font) + "\" instead");
  }
  for (const std::string& script : needs.scriptOrder) {
    lines.push_back("no font on this machine has glyphs for the " + script + " text on " +
                    SlideList(needs.missingScriptSlides[script]));
  }
  return lines;
}
