// How every deck is loaded into LibreOffice: hidden, read-only, its macros never run and its links
// never updated (a deck may come from a stranger), LibreOffice's questions answered without a user, and
// every media link that LibreOffice must not hand to GStreamer cleared before anything draws the deck
// (system/media_link_check.h).
#pragma once

#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <string>
#include <vector>

// A movie or sound shape whose link was refused: the shape stays, without a medium.
struct RefusedMedia {
  std::string page;    // "Slide 3", "Master page 1"
  std::string reason;  // as MediaLinkRefusal gives it
};

struct LoadedDeck {
  css::uno::Reference<css::lang::XComponent> document;  // null: LibreOffice could not load it
  bool passwordAsked = false;                           // it asked for a password, which was refused
  std::vector<RefusedMedia> refusedMedia;               // in the order of the slides, then the masters
};

// Loads the deck at `path`; throws css::uno::Exception where LibreOffice reports an error. `stageRoot`
// is where the deck was staged for LibreOffice's sandbox (office_sandbox.h), "" where it was not: a
// link that LibreOffice resolved against the staged copy is judged by the user's file that it names.
LoadedDeck LoadDeck(const css::uno::Reference<css::frame::XDesktop2>& desktop, const std::string& path,
                    const std::string& stageRoot);

// Closes a loaded deck; a deck that LibreOffice cannot close is left to the instance.
void CloseDeck(const css::uno::Reference<css::lang::XComponent>& document);
