#include "uno/deck_loading.h"

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/document/UpdateDocMode.hpp>
#include <com/sun/star/document/XUndoManager.hpp>
#include <com/sun/star/document/XUndoManagerSupplier.hpp>
#include <com/sun/star/drawing/XDrawPagesSupplier.hpp>
#include <com/sun/star/drawing/XMasterPagesSupplier.hpp>
#include <com/sun/star/drawing/XShapes.hpp>
#include <com/sun/star/task/PasswordRequest.hpp>
#include <com/sun/star/task/XInteractionAbort.hpp>
#include <com/sun/star/task/XInteractionApprove.hpp>
#include <com/sun/star/task/XInteractionHandler.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <cppuhelper/implbase1.hxx>
#include <cstdio>
#include <rtl/ref.hxx>

#include "system/media_link_check.h"
#include "system/office_sandbox.h"
#include "uno/uno_text.h"
#include "util/debug_print.h"
#include "util/printable_text.h"

using namespace css;

namespace {

// Answers LibreOffice's questions during a load without a user: a password request is refused and
// remembered; any other question gets its default answer.
class LoadInteraction : public cppu::WeakImplHelper1<task::XInteractionHandler> {
 public:
  void SAL_CALL handle(const uno::Reference<task::XInteractionRequest>& request) override {
    bool password = request->getRequest().isExtractableTo(cppu::UnoType<task::PasswordRequest>::get());
    if (password) passwordAsked = true;
    const uno::Sequence<uno::Reference<task::XInteractionContinuation>> choices = request->getContinuations();
    for (const auto& choice : choices) {
      uno::Reference<task::XInteractionApprove> approve(choice, uno::UNO_QUERY);
      if (!password && approve.is()) return approve->select();
    }
    for (const auto& choice : choices) {
      uno::Reference<task::XInteractionAbort> abort(choice, uno::UNO_QUERY);
      if (abort.is()) return abort->select();
    }
  }
  bool passwordAsked = false;
};

// The local path that a file: URL names, in the locale's encoding (as LibreOffice turns it back into a
// path); "" for any other URL.
std::string LocalPath(const rtl::OUString& url) {
  if (!url.startsWithIgnoreAsciiCase("file:")) return "";
  rtl::OUString path;
  if (osl::FileBase::getSystemPathFromFileURL(url, path) != osl::FileBase::E_None) return "";
  return rtl::OUStringToOString(path, osl_getThreadTextEncoding()).getStr();
}

// Clears the refused media links among `shapes` and the groups in them, adding each to `refused`.
void ClearRefusedLinks(const uno::Reference<container::XIndexAccess>& shapes, const std::string& page,
                       const std::string& stageRoot, std::vector<RefusedMedia>* refused) {
  const rtl::OUString key("MediaURL");
  for (sal_Int32 i = 0; shapes.is() && i < shapes->getCount(); ++i) {
    const uno::Reference<beans::XPropertySet> shape(shapes->getByIndex(i), uno::UNO_QUERY);
    const uno::Reference<drawing::XShapes> group(shape, uno::UNO_QUERY);
    if (group.is())
      ClearRefusedLinks(uno::Reference<container::XIndexAccess>(group, uno::UNO_QUERY), page, stageRoot,
                        refused);
    if (!shape.is() || !shape->getPropertySetInfo()->hasPropertyByName(key)) continue;
    const rtl::OUString url = OptionalProperty<rtl::OUString>(shape, "MediaURL", rtl::OUString());
    if (url.isEmpty()) continue;  // nothing to hand over (the video says so where it looks for the medium)
    const std::string local = LocalPath(url);
    const std::string reason = MediaLinkRefusal(Utf8(url), local.empty() ? "" : UserPath(stageRoot, local));
    if (reason.empty()) continue;
    shape->setPropertyValue(key, uno::Any(rtl::OUString()));
    refused->push_back({page, reason});
  }
}

// Every refused media link of the deck's slides and master pages, cleared.
std::vector<RefusedMedia> ClearRefusedMediaLinks(const uno::Reference<lang::XComponent>& document,
                                                 const std::string& stageRoot) {
  std::vector<RefusedMedia> refused;
  const uno::Reference<drawing::XDrawPagesSupplier> slides(document, uno::UNO_QUERY);
  const uno::Reference<drawing::XMasterPagesSupplier> masters(document, uno::UNO_QUERY);
  const std::pair<uno::Reference<container::XIndexAccess>, const char*> kinds[] = {
      {slides.is() ? uno::Reference<container::XIndexAccess>(slides->getDrawPages(), uno::UNO_QUERY)
                   : nullptr,
       "Slide "},
      {masters.is() ? uno::Reference<container::XIndexAccess>(masters->getMasterPages(), uno::UNO_QUERY)
                    : nullptr,
       "Master page "}};
  for (const auto& [pages, name] : kinds) {
    for (sal_Int32 i = 0; pages.is() && i < pages->getCount(); ++i) {
      ClearRefusedLinks(uno::Reference<container::XIndexAccess>(pages->getByIndex(i), uno::UNO_QUERY),
                        name + std::to_string(i + 1), stageRoot, &refused);
    }
  }
  return refused;
}

}  // namespace

LoadedDeck LoadDeck(const uno::Reference<frame::XDesktop2>& desktop, const std::string& path,
                    const std::string& stageRoot) {
  rtl::Reference<LoadInteraction> interaction(new LoadInteraction);
  beans::PropertyValue properties[] = {
      Property("Hidden", uno::Any(true)), Property("ReadOnly", uno::Any(true)),
      Property("MacroExecutionMode", uno::Any(document::MacroExecMode::NEVER_EXECUTE)),
      Property("UpdateDocMode", uno::Any(document::UpdateDocMode::NO_UPDATE)),
      Property("InteractionHandler", uno::Any(uno::Reference<task::XInteractionHandler>(interaction.get())))};
  LoadedDeck loaded;
  loaded.document = desktop->loadComponentFromURL(FileUrl(path), "_blank", 0,
                                                  uno::Sequence<beans::PropertyValue>(properties, 5));
  loaded.passwordAsked = interaction->passwordAsked;
  // Nothing is ever undone: changes made to draw states (shapes and paragraphs hidden) are not recorded
  // as steps to undo, which cost more than the changes and grow with each.
  const uno::Reference<document::XUndoManagerSupplier> undo(loaded.document, uno::UNO_QUERY);
  if (undo.is()) undo->getUndoManager()->lock();
  try {
    if (loaded.document.is()) loaded.refusedMedia = ClearRefusedMediaLinks(loaded.document, stageRoot);
  } catch (const uno::Exception&) {
    // A deck whose links cannot be checked is never drawn.
    CloseDeck(loaded.document);
    throw;
  }
  return loaded;
}

void CloseDeck(const uno::Reference<lang::XComponent>& document) {
  try {
    uno::Reference<util::XCloseable> closeable(document, uno::UNO_QUERY);
    if (closeable.is()) closeable->close(true);
  } catch (const uno::Exception& e) {
    DebugLine("LibreOffice did not close a deck: %s", PrintableText(Utf8(e.Message)).c_str());
  }
}
