// Which media links of a deck LibreOffice may be handed. LibreOffice gives a movie or sound shape's
// link to GStreamer already while it loads the deck (for the shape's still picture, where the deck has
// none: an .odp's movie, a .pptx movie without a poster frame) and again where it draws the shape, and
// GStreamer opens any source it knows by the link's scheme: a camera (`v4l2://`), a CD (`cdda://`), a
// file descriptor of LibreOffice's own (`fd://0`), an image sequence (`multifile://`); it blocks on a
// FIFO named as a file. The sandbox (office_sandbox.h) shows none of these; where LibreOffice runs
// without it, this check is what stands in the way. So a link is kept only where it names a medium the
// deck holds (`vnd.sun.star.Package:`) or a regular local file; every other link is refused, and the
// medium is left out.
#pragma once

#include <string>

// Why the media link `url` (as LibreOffice resolved it) is refused; "" where it is kept. `localPath` is
// the path that a `file:` URL names on this machine (the user's file, where LibreOffice resolved the link
// against its copy of the deck), or "" where `url` names no local file. The reasons read as the video's
// "media skipped" lines do: `"<url>" is not a local file`, `the linked file "<path>" is missing`.
std::string MediaLinkRefusal(const std::string& url, const std::string& localPath);

// The same for a link as an OpenDocument deck's XML writes it (xlink:href), before LibreOffice resolves
// it: `deckFolder` is the folder of the user's deck, and `inPackage` says whether the XML is a part of a
// package (.odp), where a relative link without "../" names a part of the package itself, or the flat
// document (.fodp) that is the whole deck.
std::string DeckMediaLinkRefusal(const std::string& link, const std::string& deckFolder, bool inPackage);
