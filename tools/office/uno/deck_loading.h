// How every deck is loaded into LibreOffice: hidden, read-only, its macros never run and its links
// never updated (a deck may come from a stranger), LibreOffice's questions answered without a user.
#pragma once

#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <string>

struct LoadedDeck {
  css::uno::Reference<css::lang::XComponent> document;  // null: LibreOffice could not load it
  bool passwordAsked = false;                           // it asked for a password, which was refused
};

// Loads the deck at `path`; throws css::uno::Exception where LibreOffice reports an error.
LoadedDeck LoadDeck(const css::uno::Reference<css::frame::XDesktop2>& desktop, const std::string& path);

// Closes a loaded deck; a deck that LibreOffice cannot close is left to the instance.
void CloseDeck(const css::uno::Reference<css::lang::XComponent>& document);
