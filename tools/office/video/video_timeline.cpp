#include "video/video_timeline.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <utility>

#include "video/plan_gate.h"
#include "video/transition_types.h"

namespace {

// A stretch in seconds, before the frames are known.
struct TimedItem {
  TimelineItem item;
  double start = 0;
  double end = 0;
};

class TimelineBuilder {
 public:
  explicit TimelineBuilder(VideoTimeline* timeline) : timeline_(timeline) {}

  // The picture of `slide` with `shown`: made the first time it is asked for, shared after.
  int PictureOf(int slide, const std::vector<bool>& shown) {
    auto key = std::make_pair(slide, shown);
    auto found = index_.find(key);
    if (found != index_.end()) return found->second;
    const int picture = static_cast<int>(timeline_->pictures.size());
    timeline_->pictures.push_back({slide, shown});
    index_.emplace(std::move(key), picture);
    return picture;
  }

  void AddStill(int picture, double start, double end) {
    TimedItem timed;
    timed.item.picture = picture;
    timed.start = start;
    timed.end = end;
    items_.push_back(timed);
  }

  // A sound or movie from `start` to `end` (seconds in the video); a negative end: the end of the video.
  void AddMedia(const SlideMedia& media, double start, double end) { media_.push_back({media, start, end}); }

  // A sprite from `start` to `end` (seconds in the video), its effects timed from `slideStart`; it
  // stands still from `settle` on.
  void AddSprite(int slide, int target, const SpriteBox& box, std::vector<EffectAnimation> effects,
                 bool visibleAtStart, double slideStart, double start, double settle, double end) {
    const int sprite = static_cast<int>(timeline_->sprites.size());
    timeline_->sprites.push_back({slide, target, box});
    tracks_.push_back({sprite, std::move(effects), visibleAtStart, slideStart, start, settle, end, false});
  }

  // The last sprite `sprite` (as AddSprite made it) also drawn on the outgoing side of the join from
  // `start` to `end`.
  void AddOutgoing(int sprite, double start, double end) {
    for (auto it = tracks_.rbegin(); it != tracks_.rend(); ++it) {
      if (it->sprite != sprite || it->outgoing) continue;
      Track carried = *it;
      carried.start = start;
      carried.settle = start;
      carried.end = end;
      carried.outgoing = true;
      tracks_.push_back(std::move(carried));
      return;
    }
  }

  int SpriteCount() const { return static_cast<int>(timeline_->sprites.size()); }

  void AddJoin(int from, int to, const std::string& transition, double start, double end) {
    TimedItem timed;
    timed.item.join = true;
    timed.item.from = from;
    timed.item.to = to;
    timed.item.transition = transition;
    timed.start = start;
    timed.end = end;
    items_.push_back(timed);
  }

  // Each boundary at the frame nearest to its time; stretches that round to nothing go, joins too
  // short to show become cuts, and a still that follows a still of the same picture lengthens it.
  void Finish(double end, int framesPerSecond) {
    auto frame = [framesPerSecond](double seconds) { return FrameAt(seconds, framesPerSecond); };
    for (const TimedItem& timed : items_) {
      TimelineItem item = timed.item;
      item.frames = frame(timed.end) - frame(timed.start);
      if (item.frames <= 0) continue;
      if (item.join && item.frames < 2) {  // too short to cross over: a cut to the picture it ends on
        item.join = false;
        item.picture = item.to;
      }
      std::vector<TimelineItem>& items = timeline_->items;
      if (!item.join && !items.empty() && !items.back().join && items.back().picture == item.picture) {
        items.back().frames += item.frames;
      } else {
        items.push_back(item);
      }
    }
    timeline_->totalFrames = frame(end);
    DrawTracks(framesPerSecond);
    std::stable_sort(media_.begin(), media_.end(),
                     [](const TimedMedia& a, const TimedMedia& b) { return a.start < b.start; });
    for (const TimedMedia& timed : media_) {
      TimelineMedia media;
      media.file = timed.media.file;
      media.loop = timed.media.loop;
      media.sound = timed.media.sound;
      media.picture = timed.media.picture;
      media.area = timed.media.area;
      media.startFrame = frame(timed.start);
      media.frames = frame(timed.end < 0 ? end : std::min(timed.end, end)) - media.startFrame;
      if (media.frames > 0) timeline_->media.push_back(media);
    }
  }

 private:
  struct Track {
    int sprite;
    std::vector<EffectAnimation> effects;
    bool visibleAtStart;
    double slideStart, start, settle, end;
    bool outgoing;  // on the outgoing side of a join only
  };

  // Stills are cut where a sprite starts, settles or ends; each stretch under a sprite gets its frames
  // (a stretch where it stands still can then stay a still). A join is never cut: a sprite that starts
  // or ends inside one covers all of it.
  void DrawTracks(int framesPerSecond) {
    if (tracks_.empty()) return;
    auto frame = [framesPerSecond](double seconds) { return FrameAt(seconds, framesPerSecond); };
    std::vector<TimelineItem>& items = timeline_->items;
    for (const Track& track : tracks_) {
      if (track.outgoing) continue;  // lies on a join, which is never cut
      for (const std::int64_t boundary : {frame(track.start), frame(track.settle), frame(track.end)}) {
        std::int64_t at = 0;
        for (std::size_t i = 0; i < items.size(); at += items[i].frames, ++i) {
          if (items[i].join || boundary <= at || boundary >= at + items[i].frames) continue;
          TimelineItem rest = items[i];
          rest.frames = at + items[i].frames - boundary;
          items[i].frames = boundary - at;
          items.insert(items.begin() + static_cast<std::ptrdiff_t>(i) + 1, rest);
          break;
        }
      }
    }
    for (const Track& track : tracks_) {
      const std::int64_t first = frame(track.start), last = frame(track.end);
      if (last <= first) continue;
      std::int64_t at = 0;
      for (TimelineItem& item : items) {
        const std::int64_t begin = at;
        at += item.frames;
        if (at <= first || begin >= last || (track.outgoing && !item.join)) continue;
        SpriteUse use;
        use.sprite = track.sprite;
        use.outgoing = track.outgoing;
        const SpriteBox& box = timeline_->sprites[static_cast<std::size_t>(track.sprite)].box;
        for (std::int64_t f = begin; f < at; ++f) {
          use.frames.push_back(EvaluateSprite(track.effects, box, track.visibleAtStart,
                                              double(f) / framesPerSecond - track.slideStart));
        }
        item.sprites.push_back(std::move(use));
      }
    }
  }

  VideoTimeline* timeline_;
  std::vector<Track> tracks_;
  std::map<std::pair<int, std::vector<bool>>, int> index_;
  std::vector<TimedItem> items_;
  struct TimedMedia {
    SlideMedia media;
    double start;
    double end;
  };
  std::vector<TimedMedia> media_;
};

// When each step starts after the slide's transition, and when the slide ends (the last entry).
std::vector<double> StepStarts(const SlidePlan& slide, int steps, double advance) {
  std::vector<double> length(static_cast<std::size_t>(steps) + 1, 0.0);
  for (const BuildEffect& effect : slide.effects) {
    double& l = length[static_cast<std::size_t>(effect.step)];
    l = std::max(l, std::max(0.0, effect.begin) + std::max(0.0, effect.seconds));
  }
  const double share = advance / (steps + 1);
  std::vector<double> starts = {0.0};
  for (double l : length) starts.push_back(starts.back() + std::max(share, l));
  return starts;
}

// When a sound or movie starts after the slide's transition (the transition sound: at the transition's start,
// `transitionSeconds` before).
double SoundStart(const SlideMedia& sound, const std::vector<double>& starts, double transitionSeconds) {
  if (sound.withTransition) return -transitionSeconds;
  const std::size_t step =
      static_cast<std::size_t>(std::min<int>(std::max(0, sound.step), int(starts.size()) - 2));
  return starts[step] + std::max(0.0, sound.begin);
}

// The slide's end, kept until the sounds and movies that it starts by itself have played.
double EndAfterSounds(const SlidePlan& slide, const std::vector<double>& starts) {
  double end = starts.back();
  for (const SlideMedia& sound : slide.media) {
    if (sound.withTransition || sound.step > 0 || sound.loop || sound.acrossSlides) continue;
    end = std::max(end, SoundStart(sound, starts, 0) + std::max(0.0, sound.seconds));
  }
  return end;
}

struct StateChange {
  double time = 0;
  double fadeSeconds = 0;  // 0: a cut
  std::vector<std::pair<int, bool>> shows;
  // Targets that leave the pictures or come back to them at once, before any fade of `shows`: a
  // sprite's shape, which the sprite draws up to that moment or from it on.
  std::vector<std::pair<int, bool>> cuts;
};

double EffectStart(const BuildEffect& effect, const std::vector<double>& starts) {
  return starts[static_cast<std::size_t>(effect.step)] + std::max(0.0, effect.begin);
}

// A target drawn as a sprite: from when to when on the slide, and how it is shown before and after.
struct SpriteTarget {
  bool drawn = false;
  double start = 0, end = 0;
  double settle = 0;  // where its last effect ends
  bool visibleAtStart = true, visibleAtEnd = true;
  std::vector<EffectAnimation> effects;  // starts on the slide
};

bool IsPlace(const SpriteFrame& frame, const SpriteBox& box) {
  const double near = 1e-4;
  return std::fabs(frame.centreX - (box.x + box.width / 2)) < near &&
         std::fabs(frame.centreY - (box.y + box.height / 2)) < near && std::fabs(frame.scaleX - 1) < near &&
         std::fabs(frame.scaleY - 1) < near && std::fabs(std::remainder(frame.angle, 360.0)) < near &&
         frame.opacity > 1 - near && frame.mask.kind == MaskKind::kNone;
}

std::vector<SpriteTarget> SpriteTargets(const SlidePlan& slide, const std::vector<double>& starts,
                                        double end) {
  std::vector<SpriteTarget> targets(static_cast<std::size_t>(std::max(0, slide.targetCount)));
  for (const BuildEffect& effect : slide.effects) {
    const std::size_t t = static_cast<std::size_t>(effect.target);
    if (effect.moves && t < targets.size() && t < slide.targetBoxes.size() && slide.targetBoxes[t].width > 0)
      targets[t].drawn = true;
  }
  std::vector<bool> seen(targets.size(), false);
  for (const BuildEffect& effect : slide.effects) {
    const std::size_t t = static_cast<std::size_t>(effect.target);
    if (t >= targets.size() || !targets[t].drawn) continue;
    SpriteTarget& target = targets[t];
    const double start = EffectStart(effect, starts);
    if (!seen[t]) {
      target.start = start;
      target.end = start;
      target.visibleAtStart = effect.kind != EffectKind::kEntrance;
      seen[t] = true;
    }
    target.start = std::min(target.start, start);
    target.end = std::max(target.end, start + std::max(0.0, effect.seconds));
    if (std::isinf(effect.animation.repeat)) target.end = std::max(target.end, end);  // until the slide ends
    EffectAnimation animation = effect.animation;
    animation.start = start;
    target.effects.push_back(std::move(animation));
  }
  for (std::size_t t = 0; t < targets.size(); ++t) {
    SpriteTarget& target = targets[t];
    if (!target.drawn) continue;
    std::stable_sort(target.effects.begin(), target.effects.end(),
                     [](const EffectAnimation& a, const EffectAnimation& b) { return a.start < b.start; });
    const SpriteFrame after =
        EvaluateSprite(target.effects, slide.targetBoxes[t], target.visibleAtStart, target.end + 1);
    target.visibleAtEnd = after.visible;
    target.settle = std::min(target.end, end);
    // Left elsewhere, turned, grown or faded: drawn to the slide's end.
    if (after.visible && !IsPlace(after, slide.targetBoxes[t])) target.end = std::max(target.end, end);
    target.end = std::min(target.end, end);
  }
  return targets;
}

std::vector<StateChange> StateChanges(const SlidePlan& slide, const std::vector<double>& starts,
                                      const std::vector<SpriteTarget>& sprites, double end) {
  // (time, effect, at once)
  std::vector<std::tuple<double, BuildEffect, bool>> timed;
  for (const BuildEffect& effect : slide.effects) {
    const std::size_t t = static_cast<std::size_t>(effect.target);
    if (effect.kind == EffectKind::kOther || (t < sprites.size() && sprites[t].drawn)) continue;
    timed.emplace_back(EffectStart(effect, starts), effect, false);
  }
  // A sprite's shape leaves the pictures while it is drawn on its own.
  for (std::size_t t = 0; t < sprites.size(); ++t) {
    if (!sprites[t].drawn) continue;
    BuildEffect hide;
    hide.target = static_cast<int>(t);
    hide.kind = EffectKind::kExit;
    timed.emplace_back(sprites[t].start, hide, true);
    if (sprites[t].end < end) {
      BuildEffect back = hide;
      back.kind = sprites[t].visibleAtEnd ? EffectKind::kEntrance : EffectKind::kExit;
      timed.emplace_back(sprites[t].end, back, true);
    }
  }
  std::stable_sort(timed.begin(), timed.end(),
                   [](const auto& a, const auto& b) { return std::get<0>(a) < std::get<0>(b); });
  std::vector<StateChange> changes;
  for (const auto& [time, effect, atOnce] : timed) {
    if (changes.empty() || time - changes.back().time > 1e-9) changes.push_back({time, 0, {}, {}});
    (atOnce ? changes.back().cuts : changes.back().shows)
        .emplace_back(effect.target, effect.kind == EffectKind::kEntrance);
    if (effect.fades) changes.back().fadeSeconds = std::max(changes.back().fadeSeconds, effect.seconds);
  }
  return changes;
}

// Shown before anything happens: every target but those whose first effect brings them in.
std::vector<bool> FirstState(const SlidePlan& slide, const std::vector<StateChange>& changes,
                             const std::vector<SpriteTarget>& sprites) {
  std::vector<bool> shown(static_cast<std::size_t>(std::max(0, slide.targetCount)), true);
  std::vector<bool> seen(shown.size(), false);
  for (std::size_t t = 0; t < sprites.size() && t < shown.size(); ++t) {
    if (!sprites[t].drawn) continue;
    shown[t] = sprites[t].visibleAtStart;
    seen[t] = true;
  }
  for (const StateChange& change : changes) {
    for (const auto& [target, show] : change.shows) {
      if (target < 0 || static_cast<std::size_t>(target) >= shown.size() || seen[target]) continue;
      seen[target] = true;
      shown[target] = !show;
    }
  }
  return shown;
}

std::vector<bool> Applied(std::vector<bool> shown, const std::vector<std::pair<int, bool>>& shows) {
  for (const auto& [target, show] : shows)
    if (target >= 0 && static_cast<std::size_t>(target) < shown.size()) shown[target] = show;
  return shown;
}

// How many click steps the slide has: as many as it says, or as its effects name.
int ClickSteps(const SlidePlan& slide) {
  int steps = std::max(0, slide.clickSteps);
  for (const BuildEffect& effect : slide.effects) steps = std::max(steps, effect.step);
  return steps;
}

// A shown slide's times after its transition: when each of its steps starts, and its end.
struct SlideTimes {
  int steps = 0;
  std::vector<double> starts;  // each step's start, then the end of the shares
  double end = 0;              // the slide's end, kept for the sounds it starts by itself
};

SlideTimes TimesOf(const SlidePlan& slide, double defaultSeconds) {
  SlideTimes times;
  times.steps = ClickSteps(slide);
  const double advance = slide.advanceSeconds >= 0 ? slide.advanceSeconds : defaultSeconds;
  times.starts = StepStarts(slide, times.steps, advance);
  times.end = EndAfterSounds(slide, times.starts);
  return times;
}

// Lays the shown slides one after another on the timeline, `now` being where the next one begins.
class TimelinePlanner {
 public:
  explicit TimelinePlanner(VideoTimeline* timeline) : timeline_(timeline), builder_(timeline) {}

  void AddSlide(const SlidePlan& slide, int slideNumber, double defaultSeconds) {
    const SlideTimes times = TimesOf(slide, defaultSeconds);
    const std::vector<SpriteTarget> sprites = SpriteTargets(slide, times.starts, times.end);
    const std::vector<StateChange> changes = StateChanges(slide, times.starts, sprites, times.end);
    const std::vector<bool> shown = FirstState(slide, changes, sprites);
    const int first = builder_.PictureOf(slideNumber, shown);
    const double transitionSeconds = PlayTransition(slide, first);
    TimelineSlide scheduled;
    PlaceMedia(slide, times, transitionSeconds, &scheduled);
    const int picture = PlayStateChanges(slideNumber, changes, shown, first, times.end);
    Schedule(slideNumber, slide, times, transitionSeconds, std::move(scheduled));
    PlaceSprites(slideNumber, slide, sprites, times.end);
    now_ += times.end;
    last_ = picture;
    ++timeline_->shownSlides;
  }

  void Finish(int framesPerSecond) { builder_.Finish(now_, framesPerSecond); }

 private:
  // The join from the picture on screen into the slide's first `picture`, with the sprites that the
  // slide before draws to its end on its outgoing side; how long it plays (0: a cut).
  double PlayTransition(const SlidePlan& slide, int picture) {
    const bool plays = last_ >= 0 && !slide.transition.empty() && slide.transitionSeconds > 0;
    if (!plays) return 0;
    builder_.AddJoin(last_, picture, slide.transition, now_, now_ + slide.transitionSeconds);
    for (const int sprite : held_) builder_.AddOutgoing(sprite, now_, now_ + slide.transitionSeconds);
    now_ += slide.transitionSeconds;
    return slide.transitionSeconds;
  }

  // The slide's sounds and movies, each cut where the slide ends unless it plays across slides; the
  // cut ones are noted in `scheduled`.
  void PlaceMedia(const SlidePlan& slide, const SlideTimes& times, double transitionSeconds,
                  TimelineSlide* scheduled) {
    for (const SlideMedia& sound : slide.media) {
      const double start = now_ + SoundStart(sound, times.starts, transitionSeconds);
      double stop = sound.loop ? now_ + times.end : start + std::max(0.0, sound.seconds);
      if (!sound.acrossSlides && stop > now_ + times.end + 1e-6) {
        scheduled->cut.push_back({sound.file, std::max(0.0, now_ + times.end - start), sound.seconds});
        stop = now_ + times.end;
      }
      builder_.AddMedia(sound, start, sound.acrossSlides && sound.loop ? -1 : stop);
    }
  }

  // The stills and fades of the slide's build states, from `picture` (showing `shown`) to its end;
  // the picture it ends on.
  int PlayStateChanges(int slideNumber, const std::vector<StateChange>& changes, std::vector<bool> shown,
                       int picture, double end) {
    double shownSince = 0;  // within the slide
    for (std::size_t c = 0; c < changes.size(); ++c) {
      const StateChange& change = changes[c];
      // A sprite's shape leaves or joins the pictures at once; only then do the others fade.
      const std::vector<bool> instant = Applied(shown, change.cuts);
      const std::vector<bool> next = Applied(instant, change.shows);
      if (next == shown) continue;
      const int nextPicture = builder_.PictureOf(slideNumber, next);
      const double until = c + 1 < changes.size() ? changes[c + 1].time : end;
      const double fade =
          next == instant ? 0.0 : std::max(0.0, std::min(change.fadeSeconds, until - change.time));
      builder_.AddStill(picture, now_ + shownSince, now_ + change.time);
      if (fade > 0)
        builder_.AddJoin(builder_.PictureOf(slideNumber, instant), nextPicture, "fade", now_ + change.time,
                         now_ + change.time + fade);
      shownSince = change.time + fade;
      shown = next;
      picture = nextPicture;
    }
    builder_.AddStill(picture, now_ + shownSince, now_ + end);
    return picture;
  }

  void Schedule(int slideNumber, const SlidePlan& slide, const SlideTimes& times, double transitionSeconds,
                TimelineSlide scheduled) {
    scheduled.slide = slideNumber;
    scheduled.transitionStart = now_ - transitionSeconds;
    scheduled.start = now_;
    scheduled.end = now_ + times.end;
    for (int step = 1; step <= times.steps; ++step)
      scheduled.clicks.push_back(now_ + times.starts[static_cast<std::size_t>(step)]);
    scheduled.advancesByItself = slide.advanceSeconds >= 0;
    timeline_->schedule.push_back(std::move(scheduled));
  }

  // The slide's sprites; those drawn to its end are held for the next slide's transition.
  void PlaceSprites(int slideNumber, const SlidePlan& slide, const std::vector<SpriteTarget>& sprites,
                    double end) {
    held_.clear();
    for (std::size_t t = 0; t < sprites.size(); ++t) {
      if (!sprites[t].drawn || sprites[t].end <= sprites[t].start) continue;
      // Drawn to the slide's end: the slide's last picture leaves the shape out.
      if (sprites[t].end >= end - 1e-9 && sprites[t].visibleAtEnd) held_.push_back(builder_.SpriteCount());
      builder_.AddSprite(slideNumber, static_cast<int>(t), slide.targetBoxes[t], sprites[t].effects,
                         sprites[t].visibleAtStart, now_, now_ + sprites[t].start, now_ + sprites[t].settle,
                         now_ + sprites[t].end);
    }
  }

  VideoTimeline* timeline_;
  TimelineBuilder builder_;
  double now_ = 0;
  int last_ = -1;          // the picture on screen
  std::vector<int> held_;  // the sprites that the slide on screen draws to its end
};

}  // namespace

VideoTimeline PlanVideoTimeline(const std::vector<SlidePlan>& slides, double defaultSeconds,
                                int framesPerSecond) {
  VideoTimeline timeline;
  TimelinePlanner planner(&timeline);
  for (std::size_t index = 0; index < slides.size(); ++index) {
    if (!slides[index].hidden) planner.AddSlide(slides[index], static_cast<int>(index), defaultSeconds);
  }
  planner.Finish(framesPerSecond);
  return timeline;
}

double PlannedVideoSeconds(const std::vector<SlidePlan>& slides, double defaultSeconds) {
  double total = 0;
  bool first = true;
  for (const SlidePlan& slide : slides) {
    if (slide.hidden) continue;
    if (!first && !slide.transition.empty() && slide.transitionSeconds > 0) total += slide.transitionSeconds;
    total += TimesOf(slide, defaultSeconds).end;
    first = false;
  }
  return total;
}

namespace {

using namespace transitions;

// xfade names its wipes and slides by the way the edge travels: "wipeleft" moves it leftwards.
const char* Travel(int subtype, bool forward) {
  switch (subtype) {
    case kLeftToRight:
    case kFromLeft:
      return forward ? "right" : "left";
    case kFromRight:
      return forward ? "left" : "right";
    case kTopToBottom:
    case kFromTop:
      return forward ? "down" : "up";
    case kFromBottom:
      return forward ? "up" : "down";
    default:
      return nullptr;
  }
}

// A corner wipe travels away from the corner it starts in.
const char* CornerTravel(int subtype, bool forward) {
  switch (subtype) {
    case kTopLeft:
      return forward ? "br" : "tl";
    case kTopRight:
      return forward ? "bl" : "tr";
    case kBottomRight:
      return forward ? "tl" : "br";
    case kBottomLeft:
      return forward ? "tr" : "bl";
    default:
      return nullptr;
  }
}

}  // namespace

std::string XfadeTransitionFor(int type, int subtype, bool forward, std::uint32_t fadeColor) {
  switch (type) {
    case 0:
      return "";
    case kFade:
      if (subtype == kFadeToColor || subtype == kFadeFromColor || subtype == kFadeOverColor) {
        return (fadeColor & 0xFFFFFF) == 0xFFFFFF ? "fadewhite" : "fadeblack";
      }
      return "fade";
    case kDissolve:
    case kRandomBarWipe:
      return "dissolve";
    case kCheckerBoardWipe:
      return "pixelize";
    case kBarWipe:
      if (const char* travel = Travel(subtype, forward)) return std::string("wipe") + travel;
      break;
    case kPushWipe:
    case kSlideWipe:
      if (const char* travel = Travel(subtype, forward)) return std::string("slide") + travel;
      break;
    case kBoxWipe:
    case kDiagonalWipe:
    case kMiscDiagonalWipe:
      if (const char* travel = CornerTravel(subtype, forward)) return std::string("wipe") + travel;
      break;
    case kBarnDoorWipe:
      if (subtype == kHorizontal) return forward ? "horzopen" : "horzclose";
      return forward ? "vertopen" : "vertclose";
    case kEllipseWipe:
      return forward ? "circleopen" : "circleclose";
    case kIrisWipe:
    case kFourBoxWipe:
      return "rectcrop";
    case kClockWipe:
    case kPinWheelWipe:
    case kSingleSweepWipe:
    case kFanWipe:
    case kDoubleFanWipe:
      return "radial";
    case kBlindsWipe:
      return subtype == kHorizontal ? "vdslice" : "hrslice";
    case kZoom:
      return "";  // the slide show has no zoom of its own (PowerPoint's zoom): it cuts
    default:
      break;
  }
  return "fade";
}
