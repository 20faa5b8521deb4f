/*
 * Checks the gate that slide plans pass before a video is planned. PassThroughGate changes the
 * slides in place, replacing or dropping times that cannot be used, and returns notes on what it
 * changed, the length of the video and a refusal if that is too long. The tests feed it
 * infinities, NaN, negative and huge values, then check that the frame arithmetic saturates and
 * that the planner arrives at the same length as the gate.
 */
#include "video/plan_gate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNan = std::nan("");

SlidePlan Slide(double advance) {
  SlidePlan slide;
  slide.advanceSeconds = advance;
  return slide;
}

// Builds an effect with one full turn. The length is set on the effect and on its primitive, while
// the repeat count sits on the animation.
BuildEffect Spin(double seconds, double repeat) {
  BuildEffect effect;
  effect.seconds = seconds;
  effect.moves = true;
  AnimationPrimitive turn;
  turn.kind = AnimationNodeKind::kTransform;
  turn.attribute = "rotate";
  turn.seconds = seconds;
  turn.by = "360";
  effect.animation.primitives.push_back(turn);
  effect.animation.repeat = repeat;
  return effect;
}

TEST(PlanGateTest, TakesUnusableTimesAsAbsent) {
  struct Case {
    const char* what;
    double advance;
    // A negative value is how a slide says that it has no time of its own. That is why plain -1
    // passes without a note while -3 is noted and becomes -1.
    double expectedAdvance;  // -1: the default applies
    bool noted;
  };
  const Case cases[] = {
      {"none", -1, -1, false},
      {"a plain time", 7.5, 7.5, false},
      {"zero", 0, 0, false},
      {"infinite (PT and 400 nines)", kInf, -1, true},
      {"not a number", kNan, -1, true},
      {"negative", -3, -1, true},
      {"minus infinity", -kInf, -1, true},
  };
  for (const Case& c : cases) {
    std::vector<SlidePlan> slides = {Slide(c.advance)};
    const GateResult result = PassThroughGate(&slides, 5);
    EXPECT_EQ(c.expectedAdvance, slides[0].advanceSeconds) << c.what;
    EXPECT_EQ(c.noted, !result.notes.empty()) << c.what;
    EXPECT_TRUE(result.refusal.empty()) << c.what;
    // With a single slide the video is as long as that slide: its own time, or the default of 5 s
    // handed to the gate.
    EXPECT_DOUBLE_EQ(c.expectedAdvance < 0 ? 5 : c.expectedAdvance, result.videoSeconds) << c.what;
  }
}

TEST(PlanGateTest, SettlesTransitionsEffectsNodesAndMedia) {
  SlidePlan slide = Slide(4);
  slide.transition = "fade";
  slide.transitionSeconds = kInf;
  // Every number from here on is unusable in its own way, so that each field has to be settled
  // separately and none spoils the total.
  BuildEffect effect = Spin(kNan, 1);
  effect.begin = -kInf;
  effect.step = -4;
  effect.animation.primitives[0].begin = kInf;
  effect.animation.primitives[0].keyTimes = {0, kNan};
  slide.effects.push_back(effect);
  slide.targetBoxes = {{kNan, 0, 0.5, 0.5}};
  // Media of infinite length is dropped altogether, whereas a sound with only a bad begin is kept
  // and starts at 0.
  SlideMedia unplayable;
  unplayable.file = "forged.m4a";
  unplayable.seconds = kInf;
  SlideMedia sound;
  sound.file = "sound.wav";
  sound.seconds = 2;
  sound.begin = kNan;
  slide.media = {unplayable, sound};
  std::vector<SlidePlan> slides = {Slide(1), slide};

  const GateResult result = PassThroughGate(&slides, 5);
  EXPECT_DOUBLE_EQ(kDefaultTransitionSeconds, slides[1].transitionSeconds);
  const BuildEffect& settled = slides[1].effects[0];
  EXPECT_EQ(0, settled.begin);
  EXPECT_EQ(0, settled.step);
  EXPECT_EQ(0, settled.animation.primitives[0].begin);
  EXPECT_TRUE(settled.animation.primitives[0].keyTimes.empty());
  EXPECT_EQ(0, slides[1].targetBoxes[0].width);  // not drawn on its own
  ASSERT_EQ(1u, slides[1].media.size());
  EXPECT_EQ("sound.wav", slides[1].media[0].file);
  EXPECT_EQ(0, slides[1].media[0].begin);
  // A lower bound, so the gate may add notes without breaking the test.
  EXPECT_GE(result.notes.size(), 6u);
  // 1 s, the 2 s transition, then the 4 s slide.
  EXPECT_DOUBLE_EQ(7, result.videoSeconds);
}

TEST(PlanGateTest, RepeatsLengthenTheirEffectUntilTheSlideEnds) {
  struct Case {
    const char* what;
    double repeat;
    double expectedSeconds;  // the effect's length as the planner sees it
    double expectedRepeat;
  };
  // One play takes 2 s, so 2.5 plays make 5 s. An endless repeat must not be multiplied out, as
  // the length would become infinite; it keeps the 2 s of one play and the infinite count.
  const Case cases[] = {
      {"once", 1, 2, 1},
      {"three times", 3, 6, 3},
      {"two and a half times", 2.5, 5, 2.5},
      {"not a number: once", kNan, 2, 1},
      {"zero: once", 0, 2, 1},
      {"until the slide ends: one play for the slide's timing", kInf, 2, kInf},
  };
  for (const Case& c : cases) {
    SlidePlan slide = Slide(1);
    slide.targetCount = 1;
    slide.effects = {Spin(2, c.repeat)};
    std::vector<SlidePlan> slides = {slide};
    PassThroughGate(&slides, 5);
    EXPECT_DOUBLE_EQ(c.expectedSeconds, slides[0].effects[0].seconds) << c.what;
    // Exact comparison works for the endless case, as infinity equals itself.
    EXPECT_EQ(c.expectedRepeat, slides[0].effects[0].animation.repeat) << c.what;
  }
}

TEST(PlanGateTest, RefusesAVideoLongerThanTheLimitBeforeAnythingIsPlanned) {
  struct Case {
    const char* what;
    std::vector<double> advances;
    double effectSeconds;
    bool refused;
  };
  // The limit itself is still allowed. Thirteen slides of one hour each are harmless alone but add
  // up to 13 hours, over the 12 named in the refusal. The largest double twice overflows to
  // infinity when added, which must also end in a refusal. The fly-in shows that a long effect
  // counts even on a slide of 5 s.
  const Case cases[] = {
      {"a one-hour lecture", {3600}, 0, false},
      {"exactly the limit", {kLongestVideoSeconds}, 0, false},
      {"two slides of advTm 999999999999", {999999999.999, 999999999.999}, 0, true},
      {"the largest double twice", {1.7976931348623157e308, 1.7976931348623157e308}, 0, true},
      {"a fly-in of 10^7 s", {5}, 1e7, true},
      {"many slides that add up", std::vector<double>(13, 3600), 0, true},
  };
  for (const Case& c : cases) {
    std::vector<SlidePlan> slides;
    for (double advance : c.advances) slides.push_back(Slide(advance));
    if (c.effectSeconds > 0) {
      BuildEffect fly = Spin(c.effectSeconds, 1);
      slides[0].targetCount = 1;
      slides[0].effects = {fly};
    }
    const GateResult result = PassThroughGate(&slides, 5);
    EXPECT_EQ(c.refused, !result.refusal.empty()) << c.what << ": " << result.refusal;
    if (c.refused) {
      // The refusal has to tell the user what the limit is.
      EXPECT_NE(std::string::npos, result.refusal.find("12.0 hours")) << result.refusal;
    }
  }
}

TEST(PlanGateTest, FrameArithmeticSaturatesInsteadOfOverflowing) {
  struct Case {
    double seconds;
    std::int64_t frames;
  };
  // At 30 frames a second 1.5 s are 45 frames. NaN becomes 0, and values too large either way stop
  // at kMostFrames with their sign kept.
  const Case cases[] = {
      {0, 0},
      {1.5, 45},
      {-1, -30},
      {kNan, 0},
      {kInf, kMostFrames},
      {-kInf, -kMostFrames},
      {1e300, kMostFrames},
      {-1e300, -kMostFrames},
      {9.3e18, kMostFrames},  // past INT64_MAX once multiplied
  };
  for (const Case& c : cases) EXPECT_EQ(c.frames, FrameAt(c.seconds, 30)) << c.seconds;
  EXPECT_EQ(std::chrono::milliseconds(kMostFrames), MillisecondsOf(kInf));
  EXPECT_EQ(std::chrono::milliseconds(2500), MillisecondsOf(2.5));
  // A few saturated counts still add up without overflow.
  EXPECT_GT(FrameAt(kInf, 30) * 4 + FrameAt(kInf, 30), 0);
}

TEST(PlanGateTest, ExtremeSlidesPlanToNothingWorseThanARefusal) {
  // What the gate lets through, the planner turns into frames that add up.
  std::vector<SlidePlan> slides = {Slide(kInf), Slide(kLongestVideoSeconds / 2), Slide(kNan)};
  const GateResult result = PassThroughGate(&slides, 5);
  ASSERT_TRUE(result.refusal.empty());
  // The planner gets the slides as the gate left them: the infinite and the NaN time are now
  // absent, so both slides take the default of 5 s.
  const VideoTimeline timeline = PlanVideoTimeline(slides, 5, 30);
  std::int64_t frames = 0;
  for (const TimelineItem& item : timeline.items) frames += item.frames;
  EXPECT_EQ(timeline.totalFrames, frames);
  // Gate and planner compute the length separately; if they drifted apart, a video could pass the
  // limit and still be planned longer.
  EXPECT_EQ(FrameAt(result.videoSeconds, 30), timeline.totalFrames);
}

}  // namespace
