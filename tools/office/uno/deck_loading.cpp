#include "uno/deck_loading.h"

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/document/UpdateDocMode.hpp>
#include <com/sun/star/document/XUndoManager.hpp>
#include <com/sun/star/document/XUndoManagerSupplier.hpp>
#include <com/sun/star/task/PasswordRequest.hpp>
#include <com/sun/star/task/XInteractionAbort.hpp>
#include <com/sun/star/task/XInteractionApprove.hpp>
#include <com/sun/star/task/XInteractionHandler.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <cppuhelper/implbase1.hxx>
#include <cstdio>
#include <rtl/ref.hxx>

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

}  // namespace

LoadedDeck LoadDeck(const uno::Reference<frame::XDesktop2>& desktop, const std::string& path) {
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
