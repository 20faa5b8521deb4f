#include "video/plan_gate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

std::string SecondsText(double seconds) {
  char text[48];
  std::snprintf(text, sizeof text, "%g", seconds);
  return text;
}

// Settles one time: an unusable one becomes `absent`, with a note that names it.
void Settle(double* seconds, double absent, const std::string& what, std::vector<std::string>* notes) {
  if (UsableSeconds(*seconds, -1) >= 0) return;
  notes->push_back(what + " (" + SecondsText(*seconds) + ") is no usable time: " +
                   (absent > 0 ? SecondsText(absent) + " s apply" : "none applies"));
  *seconds = absent;
}

void SettlePrimitive(AnimationPrimitive* p, const std::string& effect, std::vector<std::string>* notes) {
  Settle(&p->begin, 0, effect + "'s node delay", notes);
  Settle(&p->seconds, 0, effect + "'s node duration", notes);
  if (!std::isfinite(p->accelerate)) p->accelerate = 0;
  if (!std::isfinite(p->decelerate)) p->decelerate = 0;
  if (p->kind == AnimationNodeKind::kMotion && !p->motion) p->motion = ReadMotionPath(p->path);
  for (double time : p->keyTimes) {
    if (!std::isfinite(time)) {
      p->keyTimes.clear();  // evenly spaced instead
      break;
    }
  }
}

// An effect's times; a repeat count of n plays its nodes n times in a row, and so lasts n times as long.
// Repeating until the slide ends leaves its length to one play: the sprite then runs to the slide's end.
void SettleEffect(BuildEffect* effect, const std::string& name, std::vector<std::string>* notes) {
  Settle(&effect->begin, 0, name + "'s delay", notes);
  Settle(&effect->seconds, 0, name + "'s duration", notes);
  effect->step = std::max(0, effect->step);
  for (AnimationPrimitive& p : effect->animation.primitives) SettlePrimitive(&p, name, notes);
  double& repeat = effect->animation.repeat;
  if (std::isnan(repeat) || repeat <= 0) repeat = 1;
  if (repeat == 1 || std::isinf(repeat)) return;
  const double cycle = std::max(effect->seconds, EffectCycleSeconds(effect->animation));
  effect->seconds = cycle * repeat;
}

void SettleMedia(std::vector<SlideMedia>* media, const std::string& slide, std::vector<std::string>* notes) {
  for (SlideMedia& m : *media) {
    Settle(&m.begin, 0, slide + ": the delay of \"" + m.file + "\"", notes);
    m.step = std::max(0, m.step);
  }
  // A medium whose length is unknown cannot be placed: it was measured by decoding, so this is rare.
  media->erase(
      std::remove_if(media->begin(), media->end(),
                     [&](const SlideMedia& m) {
                       if (UsableSeconds(m.seconds, -1) > 0) return false;
                       notes->push_back(slide + ": \"" + m.file + "\" has no usable length; left out");
                       return true;
                     }),
      media->end());
}

void SettleBoxes(std::vector<SpriteBox>* boxes) {
  for (SpriteBox& box : *boxes) {
    if (!std::isfinite(box.x) || !std::isfinite(box.y) || !std::isfinite(box.width) ||
        !std::isfinite(box.height) || box.width < 0 || box.height < 0)
      box = SpriteBox();  // not drawn on its own
  }
}

void SettleSlide(SlidePlan* slide, std::size_t index, std::vector<std::string>* notes) {
  const std::string name = "Slide " + std::to_string(index + 1);
  if (slide->advanceSeconds != -1) Settle(&slide->advanceSeconds, -1, name + ": the advance time", notes);
  if (!slide->transition.empty())
    Settle(&slide->transitionSeconds, kDefaultTransitionSeconds, name + ": the transition's length", notes);
  slide->clickSteps = std::max(0, slide->clickSteps);
  slide->targetCount = std::max(0, slide->targetCount);
  for (std::size_t e = 0; e < slide->effects.size(); ++e)
    SettleEffect(&slide->effects[e], name + ": effect " + std::to_string(e + 1), notes);
  SettleMedia(&slide->media, name, notes);
  SettleBoxes(&slide->targetBoxes);
}

std::string HoursText(double seconds) {
  char text[64];
  if (seconds < 1e9)
    std::snprintf(text, sizeof text, "%.1f hours", seconds / 3600);
  else
    std::snprintf(text, sizeof text, "%.3g hours", seconds / 3600);
  return text;
}

}  // namespace

double UsableSeconds(double seconds, double absent) {
  return std::isfinite(seconds) && seconds >= 0 ? seconds : absent;
}

std::int64_t FrameAt(double seconds, int framesPerSecond) {
  const double frames = seconds * double(std::max(1, framesPerSecond));
  if (std::isnan(frames)) return 0;
  if (frames >= double(kMostFrames)) return kMostFrames;
  if (frames <= -double(kMostFrames)) return -kMostFrames;
  return std::llround(frames);
}

std::chrono::milliseconds MillisecondsOf(double seconds) {
  return std::chrono::milliseconds(FrameAt(seconds, 1000));
}

GateResult PassThroughGate(std::vector<SlidePlan>* slides, double defaultSeconds) {
  GateResult result;
  for (std::size_t i = 0; i < slides->size(); ++i) SettleSlide(&(*slides)[i], i, &result.notes);
  result.videoSeconds = PlannedVideoSeconds(*slides, defaultSeconds);
  // Also what is no number at all: a sum of huge times.
  if (!(result.videoSeconds <= kLongestVideoSeconds)) {
    result.refusal = "the video would last " + HoursText(result.videoSeconds) + ", longer than the " +
                     HoursText(kLongestVideoSeconds) + " that a video may last";
  }
  return result;
}
