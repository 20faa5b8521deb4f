// What a loaded page does when the slide show plays it, read through LibreOffice's model (so every
// format that LibreOffice opens gives the same): its transition and its build effects, and the shapes
// and paragraphs that the effects bring in or take away, so that each build state can be drawn.
#pragma once

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/drawing/XShape.hpp>
#include <string>
#include <vector>

#include "video/video_timeline.h"

// A shape, or one paragraph of a shape's text (paragraph >= 0).
struct MotionTarget {
  css::uno::Reference<css::drawing::XShape> shape;
  int paragraph = -1;
  bool onPage = true;  // one of the page's own shapes, not in a group
};

// A sound that the page starts by itself (its main sequence, its transition): a media shape that a
// "play" command starts, or a sound by its URL as the model names it, and when it starts.
struct MediaStart {
  css::uno::Reference<css::drawing::XShape> shape;  // null: `url` names the sound
  rtl::OUString url;
  int step = 0;      // as BuildEffect::step
  double begin = 0;  // seconds after its step starts
  bool withTransition = false;
  bool loop = false;
};

struct SlideMotion {
  SlidePlan plan;  // without the advance time, the hidden flag and the sounds, which the caller finds
  std::vector<MotionTarget> targets;
  std::vector<MediaStart> media;
};

// The page's transition, effects and the sounds they start. What cannot be read is left out with a line in
// `notes` (the slide then changes with a cross-fade, or shows its last state from the start).
SlideMotion ReadSlideMotion(const css::uno::Reference<css::beans::XPropertySet>& page,
                            std::vector<std::string>* notes);

// The position of `shape` among the shapes of `page`; -1 where it is not one of them (in a group).
sal_Int32 PageShapeIndex(const css::uno::Reference<css::beans::XPropertySet>& page,
                         const css::uno::Reference<css::drawing::XShape>& shape);

// Whether a state leaves a paragraph of a text out. Such a state is not drawn through BuildState but
// from a copy of the deck of its own (video_export.cpp says why).
bool HidesParagraphs(const std::vector<MotionTarget>& targets, const std::vector<bool>& shown);

// Hides each shape that `shown` says is not shown (paragraphs aside), and puts everything back as it
// was when it goes.
class BuildState {
 public:
  BuildState(const std::vector<MotionTarget>& targets, const std::vector<bool>& shown);
  ~BuildState();
  BuildState(const BuildState&) = delete;
  BuildState& operator=(const BuildState&) = delete;

 private:
  struct Saved {
    css::uno::Reference<css::beans::XPropertySet> shape;
    css::uno::Any visible;
  };
  std::vector<Saved> saved_;
};
