// Pictures that leave paragraphs out are drawn from copies of the deck, never from the deck itself
// (which must draw every other picture as it stands).
//
// A copy is only ever changed by leaving more out, never by bringing something back: a slide of a copy
// serves either build states whose hidden sets grow from one picture to the next, or sprites of
// paragraphs of shapes not yet used on it. A state or sprite that no open copy can serve loads another.
// So a slide whose bullets come one by one is drawn from one copy, from its last state back to its
// first, and one copy serves every slide of a deck built that way.
//
// Slides listed in `VideoExportJob::copyPerPicture` load a copy of their own for each picture, closed
// right after: the slower way, kept for a slide on which LibreOffice ended while a shared copy drew it.
#pragma once

#include <com/sun/star/beans/XPropertySet.hpp>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "video/slide_motion.h"
#include "video/video_encoder.h"
#include "video/video_export.h"

class DeckCopy;

class DeckCopies {
 public:
  explicit DeckCopies(const VideoExportJob& job);
  ~DeckCopies();
  DeckCopies(const DeckCopies&) = delete;
  DeckCopies& operator=(const DeckCopies&) = delete;

  // Draws `slide` with each target that `shown` leaves out hidden, into the PNG at `path`. Throws
  // SaveError, and SharedCopyLost where LibreOffice ended while a shared copy drew it.
  void RenderState(const std::vector<css::uno::Reference<css::beans::XPropertySet>>& pages, std::size_t slide,
                   const std::vector<MotionTarget>& targets, const std::vector<bool>& shown,
                   const std::string& path, VideoFrameSize size);
  // Draws the paragraph of `target` alone (its shape's fill and outline left out); false where the
  // shape cannot be found in a copy (it is in a group).
  bool RenderParagraph(const css::uno::Reference<css::beans::XPropertySet>& page, std::size_t slide,
                       const MotionTarget& target, const std::string& path, SpritePixels pixels);

  // For the `-debug` account of where the rendering's time went.
  int loads() const { return loads_; }
  double loadSeconds() const { return loadSeconds_; }
  double changeSeconds() const { return changeSeconds_; }
  double drawSeconds() const { return drawSeconds_; }

 private:
  struct Open;
  // An open copy whose use of `slide` `fits`, else one loaded for it (the oldest open one closed when
  // too many are open); it is the last of `open_` then.
  template <typename Fits>
  Open& CopyFor(std::size_t slide, Fits fits);
  // Runs `draw` on the last open copy; a crash of LibreOffice there becomes SharedCopyLost.
  template <typename Draw>
  void Drawing(std::size_t slide, Draw draw);
  // Whether each picture of `slide` is drawn from a copy of its own (no copy shared by its pictures).
  bool HasCopyPerPicture(std::size_t slide) const;

  const VideoExportJob& job_;
  std::vector<std::unique_ptr<Open>> open_;
  int loads_ = 0;
  double loadSeconds_ = 0, changeSeconds_ = 0, drawSeconds_ = 0;
};
