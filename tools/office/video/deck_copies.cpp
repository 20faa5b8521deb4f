#include "video/deck_copies.h"

#include <algorithm>
#include <chrono>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySetInfo.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XIndexReplace.hpp>
#include <com/sun/star/drawing/FillStyle.hpp>
#include <com/sun/star/drawing/LineStyle.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/style/NumberingType.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <map>
#include <set>

#include "uno/deck_loading.h"
#include "uno/helper_error.h"
#include "uno/slide_content.h"
#include "uno/uno_text.h"

using namespace css;

namespace {

// More open copies than this and the oldest is closed: each holds a whole deck in LibreOffice.
constexpr std::size_t kMaxOpenCopies = 3;

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// A paragraph's bullet or number drawn as a blank of the same place: the label has a colour of its own,
// and a paragraph without its label would move.
void BlankLabel(const uno::Reference<beans::XPropertySet>& paragraph) {
  uno::Reference<container::XIndexReplace> rules(
      OptionalProperty<uno::Reference<container::XIndexReplace>>(paragraph, "NumberingRules", nullptr));
  const sal_Int16 level = OptionalProperty<sal_Int16>(paragraph, "NumberingLevel", -1);
  if (!rules.is() || level < 0 || level >= rules->getCount()) return;
  uno::Sequence<beans::PropertyValue> settings;
  if (!(rules->getByIndex(level) >>= settings)) return;
  for (sal_Int32 i = 0; i < settings.getLength(); ++i) {
    beans::PropertyValue& setting = settings.getArray()[i];
    if (setting.Name == "NumberingType") setting.Value <<= sal_Int16(style::NumberingType::CHAR_SPECIAL);
    if (setting.Name == "BulletChar") setting.Value <<= rtl::OUString(" ");
  }
  rules->replaceByIndex(level, uno::Any(settings));
  paragraph->setPropertyValue("NumberingRules", uno::Any(rules));
}

// Makes each paragraph of the shape's text for which `hide(n)` holds invisible where it stands, so that
// the text keeps its layout (a paragraph left out would move the others and change a text's fitting).
template <typename Hide>
void HideParagraphs(const uno::Reference<text::XText>& text, Hide hide) {
  uno::Reference<container::XEnumerationAccess> access(text, uno::UNO_QUERY);
  uno::Reference<container::XEnumeration> paragraphs = access.is() ? access->createEnumeration() : nullptr;
  for (int n = 0; paragraphs.is() && paragraphs->hasMoreElements(); ++n) {
    uno::Reference<text::XTextRange> range(paragraphs->nextElement(), uno::UNO_QUERY);
    if (!hide(n) || !range.is()) continue;
    // Set through a cursor over the paragraph: set on the paragraph itself, the characters keep the
    // transparency of their own portions.
    uno::Reference<beans::XPropertySet> cursor(text->createTextCursorByRange(range), uno::UNO_QUERY_THROW);
    // White made fully transparent is LibreOffice's "automatic colour", which draws: a hidden paragraph
    // is black first (a colour that nobody sees).
    cursor->setPropertyValue("CharColor", uno::Any(sal_Int32(0)));
    cursor->setPropertyValue("CharTransparence", uno::Any(sal_Int16(100)));
    BlankLabel(uno::Reference<beans::XPropertySet>(range, uno::UNO_QUERY));
  }
}

// Leaves a target out of a copy's page: its paragraph, or the whole shape.
void HideTarget(const uno::Reference<beans::XPropertySet>& shape, int paragraph) {
  if (paragraph >= 0)
    HideParagraphs(uno::Reference<text::XText>(shape, uno::UNO_QUERY),
                   [paragraph](int n) { return n == paragraph; });
  else
    shape->setPropertyValue("Visible", uno::Any(false));
}

}  // namespace

// A copy of the deck, closed when it goes.
class DeckCopy {
 public:
  explicit DeckCopy(const VideoExportJob& job)
      : document_{LoadDeck(frame::Desktop::create(job.context), job.deckPath, job.stageRoot).document} {
    if (!document_.document.is()) throw SaveError("LibreOffice could not load the deck again");
    pages_ = DeckPages(document_.document);
  }
  DeckCopy(const DeckCopy&) = delete;
  DeckCopy& operator=(const DeckCopy&) = delete;

  // The copy's shape at the place of `shape` on the original `page` of `slide`; null for a shape in a
  // group.
  uno::Reference<beans::XPropertySet> Shape(std::size_t slide,
                                            const uno::Reference<beans::XPropertySet>& page,
                                            const uno::Reference<drawing::XShape>& shape) const {
    const sal_Int32 index = PageShapeIndex(page, shape);
    uno::Reference<container::XIndexAccess> shapes(Page(slide), uno::UNO_QUERY_THROW);
    if (index < 0 || index >= shapes->getCount()) return nullptr;
    return uno::Reference<beans::XPropertySet>(shapes->getByIndex(index), uno::UNO_QUERY);
  }
  uno::Reference<lang::XComponent> Page(std::size_t slide) const {
    if (slide >= pages_.size()) throw SaveError("the deck changed while it was converted");
    return uno::Reference<lang::XComponent>(pages_[slide], uno::UNO_QUERY_THROW);
  }

 private:
  // Closed also when the constructor throws after the load.
  struct Closing {
    uno::Reference<lang::XComponent> document;
    ~Closing() { CloseDeck(document); }
  } document_;
  std::vector<uno::Reference<beans::XPropertySet>> pages_;
};

// What one slide of a copy has been used for: nothing yet, build states (the targets left out so
// far), or paragraphs drawn alone (the shapes they belong to, by their place on the page).
struct SlideUse {
  enum class Kind { kNone, kStates, kParagraphs } kind = Kind::kNone;
  std::vector<bool> hidden;
  std::set<sal_Int32> shapes;
};

struct DeckCopies::Open {
  std::unique_ptr<DeckCopy> deck;
  std::map<std::size_t, SlideUse> slides;
  bool shared = true;  // false: a copy for one picture, closed after it
};

DeckCopies::DeckCopies(const VideoExportJob& job) : job_(job) {}

DeckCopies::~DeckCopies() = default;

bool DeckCopies::HasCopyPerPicture(std::size_t slide) const {
  return job_.copyPerPicture.count(static_cast<int>(slide)) != 0 ||
         job_.copyPerPicture.count(kEverySlide) != 0;
}

template <typename Fits>
DeckCopies::Open& DeckCopies::CopyFor(std::size_t slide, Fits fits) {
  const bool shared = !HasCopyPerPicture(slide);
  for (auto it = open_.begin(); shared && it != open_.end(); ++it) {
    if (!(*it)->shared || !fits((*it)->slides[slide])) continue;
    // The chosen copy goes last, where Drawing takes it, and is closed last.
    std::rotate(it, it + 1, open_.end());
    return *open_.back();
  }
  if (open_.size() >= kMaxOpenCopies) open_.erase(open_.begin());
  const Clock::time_point start = Clock::now();
  auto copy = std::make_unique<Open>();
  copy->deck = std::make_unique<DeckCopy>(job_);
  copy->shared = shared;
  ++loads_;
  loadSeconds_ += SecondsSince(start);
  open_.push_back(std::move(copy));
  return *open_.back();
}

template <typename Draw>
void DeckCopies::Drawing(std::size_t slide, Draw draw) {
  Open& copy = *open_.back();
  const bool shared = copy.shared;
  try {
    if (shared && job_.beforeSharedCopy) job_.beforeSharedCopy(static_cast<int>(slide));
    draw(copy);
  } catch (const lang::DisposedException&) {
    // LibreOffice ended under the call. Nobody knows whether the copy's many changes made it crash,
    // so the slide can be drawn again the way that changes each copy once.
    if (shared) throw SharedCopyLost(static_cast<int>(slide));
    throw;
  }
  if (!shared) open_.pop_back();
}

void DeckCopies::RenderState(const std::vector<uno::Reference<beans::XPropertySet>>& pages, std::size_t slide,
                             const std::vector<MotionTarget>& targets, const std::vector<bool>& shown,
                             const std::string& path, VideoFrameSize size) {
  std::vector<bool> hidden(targets.size());
  for (std::size_t i = 0; i < targets.size(); ++i) hidden[i] = i < shown.size() && !shown[i];
  CopyFor(slide, [&hidden](const SlideUse& use) {
    if (use.kind == SlideUse::Kind::kParagraphs) return false;
    for (std::size_t i = 0; i < use.hidden.size() && i < hidden.size(); ++i)
      if (use.hidden[i] && !hidden[i]) return false;
    return true;
  });
  Drawing(slide, [&](Open& copy) {
    SlideUse& use = copy.slides[slide];
    use.hidden.resize(hidden.size());
    Clock::time_point start = Clock::now();
    for (std::size_t i = 0; i < hidden.size(); ++i) {
      if (!hidden[i] || use.hidden[i]) continue;
      const uno::Reference<beans::XPropertySet> shape =
          copy.deck->Shape(slide, pages[slide], targets[i].shape);
      if (shape.is()) HideTarget(shape, targets[i].paragraph);
    }
    use.kind = SlideUse::Kind::kStates;
    use.hidden = hidden;
    changeSeconds_ += SecondsSince(start);
    start = Clock::now();
    if (!RenderPagePicture(job_.context, copy.deck->Page(slide), path, size.width, size.height,
                           PictureUse::kVideoFrame))
      throw SaveError("LibreOffice could not render slide " + std::to_string(slide + 1) + " as a picture");
    drawSeconds_ += SecondsSince(start);
  });
}

bool DeckCopies::RenderParagraph(const uno::Reference<beans::XPropertySet>& page, std::size_t slide,
                                 const MotionTarget& target, const std::string& path, SpritePixels pixels) {
  const sal_Int32 index = PageShapeIndex(page, target.shape);
  if (index < 0) return false;
  CopyFor(slide, [index](const SlideUse& use) {
    return use.kind == SlideUse::Kind::kNone ||
           (use.kind == SlideUse::Kind::kParagraphs && use.shapes.count(index) == 0);
  });
  bool drawn = false;
  Drawing(slide, [&](Open& copy) {
    const uno::Reference<beans::XPropertySet> shape = copy.deck->Shape(slide, page, target.shape);
    if (!shape.is()) return;
    SlideUse& use = copy.slides[slide];
    use.kind = SlideUse::Kind::kParagraphs;
    use.shapes.insert(index);
    Clock::time_point start = Clock::now();
    const int paragraph = target.paragraph;
    HideParagraphs(uno::Reference<text::XText>(shape, uno::UNO_QUERY),
                   [paragraph](int n) { return n != paragraph; });
    // The pictures under the paragraph keep the shape's fill and outline.
    for (const auto& [name, none] : {std::make_pair("FillStyle", uno::Any(drawing::FillStyle_NONE)),
                                     std::make_pair("LineStyle", uno::Any(drawing::LineStyle_NONE))}) {
      if (shape->getPropertySetInfo()->hasPropertyByName(rtl::OUString::createFromAscii(name)))
        shape->setPropertyValue(rtl::OUString::createFromAscii(name), none);
    }
    changeSeconds_ += SecondsSince(start);
    start = Clock::now();
    drawn = RenderPagePicture(job_.context, uno::Reference<lang::XComponent>(shape, uno::UNO_QUERY_THROW),
                              path, pixels.width, pixels.height, PictureUse::kSprite);
    drawSeconds_ += SecondsSince(start);
  });
  return drawn;
}
