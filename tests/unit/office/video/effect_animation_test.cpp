/*
 * Checks the arithmetic behind animated shapes: formulas, motion paths and the state of a sprite
 * at a given time. The helpers build single primitives, the tests group them into effects with a
 * start time, and EvaluateSprite turns effects, box and time into a frame with centre, scale,
 * angle, opacity and mask. Positions are fractions with y growing downwards, and box variables
 * such as x and y stand for the centre, not the corner. Expected values are worked out by hand
 * from kBox, so changing the box changes most of them.
 */
#include "video/effect_animation.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

AnimationPrimitive Animate(const std::string& attribute, std::vector<std::string> values,
                           double seconds = 1) {
  AnimationPrimitive p;
  p.kind = AnimationNodeKind::kAnimate;
  p.attribute = attribute;
  p.values = std::move(values);
  p.seconds = seconds;
  return p;
}

// The set lasts only 0.001 s, yet the shape is expected to keep the state afterwards, because hold
// is left at its default.
AnimationPrimitive Show(bool visible, double begin = 0) {
  AnimationPrimitive p;
  p.kind = AnimationNodeKind::kSet;
  p.attribute = "visibility";
  p.to = visible ? "visible" : "hidden";
  p.begin = begin;
  p.seconds = 0.001;
  return p;
}

const SpriteBox kBox{0.4, 0.4, 0.2, 0.1};  // centre (0.5, 0.45)

TEST(EffectFormula, EvaluatesWhatEffectsWrite) {
  // The formula cases take $ as 0.5, so sin(pi*$) is 1 and the sine case comes to 0.25 - 1/3.
  // 2^3*2 gives 16 because the power binds tighter than the product; the other way round it would
  // be 64.
  const std::map<std::string, double> vars = {
      {"x", 0.5}, {"y", 0.25}, {"width", 0.2}, {"height", 0.4}, {"$", 0.5}};
  const struct {
    const char* text;
    double want;
  } cases[] = {{"1+height/2", 1.2},
               {"0-width/2", -0.1},
               {"-x", -0.5},
               {"2^3*2", 16},
               {"y-sin(pi*$)/3", 0.25 - 1.0 / 3},
               {"max(x, y) + min(1, 2)", 1.5},
               {"(1 + 2) * (3 - 1)", 6},
               {" 1.5e1 ", 15}};
  for (const auto& c : cases) {
    double value = 0;
    ASSERT_TRUE(EvaluateFormula(c.text, vars, &value)) << c.text;
    EXPECT_NEAR(value, c.want, 1e-9) << c.text;
  }
  // Refused are empty text, a missing operand, an unknown name, a wrong number of arguments, an
  // open bracket, text left over after a full expression and a division by zero.
  for (const char* bad : {"", "1+", "foo", "sin(1,2)", "(1", "1 2", "1/0"}) {
    double value = 0;
    EXPECT_FALSE(EvaluateFormula(bad, vars, &value)) << bad;
  }
  // A deck's formula nested past any effect's is refused rather than recursed into.
  double value = 0;
  EXPECT_TRUE(EvaluateFormula(std::string(20, '(') + "1" + std::string(20, ')'), vars, &value));
  EXPECT_FALSE(EvaluateFormula(std::string(100000, '(') + "1" + std::string(100000, ')'), vars, &value));
  // Signs nest as brackets do, so they need the same bound.
  EXPECT_FALSE(EvaluateFormula(std::string(100000, '-') + "1", vars, &value));
}

TEST(EffectPath, PointsAlongTheLength) {
  // Progress is measured along the length drawn. In the H and V case the path is 0.4 long, so 0.75
  // lies 0.3 along it: 0.2 across, then 0.1 up, at (0.2, -0.1). Small letters are relative to the
  // current point, and Z runs back to the start.
  const struct {
    const char* path;
    double progress, x, y;
  } cases[] = {{"M 0 0 L 0.4 0", 0.5, 0.2, 0},
               {"M 0 0 L 0.3 0 L 0.3 0.1", 0.5, 0.2, 0},  // half of the whole length 0.4
               {"m 0 0 l 0.1 0.1 l 0.1 -0.1", 1, 0.2, 0},
               {"M0,0 H0.2 V-0.2", 0.75, 0.2, -0.1},
               {"M 0 0 C 0 0.1 0.2 0.1 0.2 0", 1, 0.2, 0},
               {"M 0 0 L 0.1 0 Z", 1, 0, 0}};
  for (const auto& c : cases) {
    // Start values that no case expects, so a result left unwritten is noticed.
    double x = 9, y = 9;
    ASSERT_TRUE(PathPoint(c.path, c.progress, &x, &y)) << c.path;
    EXPECT_NEAR(x, c.x, 1e-6) << c.path;
    EXPECT_NEAR(y, c.y, 1e-6) << c.path;
  }
  double x, y;
  // No path at all, a move without its y, and numbers before any command are each refused.
  EXPECT_FALSE(PathPoint("", 0, &x, &y));
  EXPECT_FALSE(PathPoint("M 0", 0, &x, &y));
  EXPECT_FALSE(PathPoint("0 0 L 1 1", 0, &x, &y));
}

TEST(EffectEvaluation, FlyInFromBelowComesUpIntoPlaceAndStays) {
  EffectAnimation fly;
  fly.start = 2;
  // With a height of 0.1, 1+height/2 puts the centre at 1.05, so the top edge lies on the lower
  // border and the shape is just out of sight. It ends at its own centre, 0.45.
  fly.primitives = {Show(true), Animate("x", {"x", "x"}, 0.5), Animate("y", {"1+height/2", "y"}, 0.5)};
  EXPECT_FALSE(EvaluateSprite({fly}, kBox, false, 1.9).visible);
  double last = 10;
  for (double t = 2.0; t <= 2.5; t += 0.05) {
    const SpriteFrame f = EvaluateSprite({fly}, kBox, false, t);
    EXPECT_TRUE(f.visible);
    EXPECT_NEAR(f.centreX, 0.5, 1e-9);
    // The centre may only go up from step to step; the small margin allows for rounding.
    EXPECT_LT(f.centreY, last + 1e-12);
    last = f.centreY;
  }
  EXPECT_NEAR(EvaluateSprite({fly}, kBox, false, 2.0).centreY, 1.05, 1e-9);
  // Long after the 0.5 s are over the last value still holds.
  EXPECT_NEAR(EvaluateSprite({fly}, kBox, false, 9).centreY, 0.45, 1e-9);
}

TEST(EffectEvaluation, TransformsScaleTurnAndMove) {
  AnimationPrimitive zoomW = Animate("width", {"0", "width"}), zoomH = Animate("height", {"0", "height"});
  AnimationPrimitive spin;
  spin.kind = AnimationNodeKind::kTransform;
  spin.attribute = "rotate";
  spin.by = "360";
  spin.seconds = 2;
  AnimationPrimitive grow = spin;
  grow.attribute = "scale";
  grow.by = "0.5,0.5";  // a change of the factor, as the slide show plays it
  AnimationPrimitive shrink = grow;
  shrink.by = "-0.95,-0.95";
  AnimationPrimitive path;
  path.kind = AnimationNodeKind::kMotion;
  path.path = "M 0 0 L 0.3 0.1";
  path.seconds = 2;
  // Each frame lists visibility, centre x and y, scale x and y, angle, opacity and mask. The spin
  // covers 360 degrees in 2 s, so it stands at 180 after 1 s and stays at 360 after 5 s. Growing
  // by 0.5 adds to a factor of 1, giving 1.25 half way and 1.5 at the end; shrinking by 0.95
  // leaves 0.05. The path moves the centre by (0.15, 0.05) at half time, from (0.5, 0.45) to
  // (0.65, 0.5).
  const struct {
    AnimationPrimitive p;
    double at;
    SpriteFrame want;
  } cases[] = {
      {zoomW, 0.5, {true, 0.5, 0.45, 0.5, 1, 0, 1, {}}},  {zoomH, 0.25, {true, 0.5, 0.45, 1, 0.25, 0, 1, {}}},
      {spin, 1, {true, 0.5, 0.45, 1, 1, 180, 1, {}}},     {spin, 5, {true, 0.5, 0.45, 1, 1, 360, 1, {}}},
      {grow, 1, {true, 0.5, 0.45, 1.25, 1.25, 0, 1, {}}}, {grow, 3, {true, 0.5, 0.45, 1.5, 1.5, 0, 1, {}}},
      {path, 1, {true, 0.65, 0.5, 1, 1, 0, 1, {}}},       {path, 2, {true, 0.8, 0.55, 1, 1, 0, 1, {}}},
      {shrink, 2, {true, 0.5, 0.45, 0.05, 0.05, 0, 1, {}}},
  };
  for (const auto& c : cases) {
    const SpriteFrame f = EvaluateSprite({{0, {c.p}}}, kBox, true, c.at);
    SCOPED_TRACE(c.p.attribute + " at " + std::to_string(c.at));
    EXPECT_NEAR(f.centreX, c.want.centreX, 1e-9);
    EXPECT_NEAR(f.centreY, c.want.centreY, 1e-9);
    EXPECT_NEAR(f.scaleX, c.want.scaleX, 1e-9);
    EXPECT_NEAR(f.scaleY, c.want.scaleY, 1e-9);
    EXPECT_NEAR(f.angle, c.want.angle, 1e-9);
  }
}

TEST(EffectEvaluation, FiltersMaskOrFadeAndExitsRunBackwards) {
  AnimationPrimitive wipe;
  wipe.kind = AnimationNodeKind::kFilter;
  wipe.filterType = 1;     // bar wipe
  wipe.filterSubtype = 2;  // top to bottom
  wipe.reverse = true;     // from the bottom
  wipe.seconds = 1;
  SpriteFrame f = EvaluateSprite({{0, {Show(true), wipe}}}, kBox, false, 0.25);
  EXPECT_EQ(f.mask.kind, MaskKind::kWipeUp);
  EXPECT_NEAR(f.mask.progress, 0.25, 1e-9);
  // Once the wipe is over the shape is whole, so no mask may remain.
  EXPECT_EQ(EvaluateSprite({{0, {Show(true), wipe}}}, kBox, false, 1.5).mask.kind, MaskKind::kNone);

  AnimationPrimitive out = wipe;
  out.out = true;
  // An exit runs the mask backwards: a quarter of the way through, 0.75 of the shape still shows.
  // The mask goes when the filter ends, so it takes the set at 0.999 to keep the shape hidden
  // afterwards.
  f = EvaluateSprite({{0, {out, Show(false, 0.999)}}}, kBox, true, 0.25);
  EXPECT_NEAR(f.mask.progress, 0.75, 1e-9);
  EXPECT_FALSE(EvaluateSprite({{0, {out, Show(false, 0.999)}}}, kBox, true, 1.5).visible);

  AnimationPrimitive fade = wipe;
  // This type and subtype change the opacity instead of producing a mask.
  fade.filterType = 37;
  fade.filterSubtype = 101;
  f = EvaluateSprite({{0, {Show(true), fade}}}, kBox, false, 0.5);
  EXPECT_EQ(f.mask.kind, MaskKind::kNone);
  EXPECT_NEAR(f.opacity, 0.5, 1e-9);

  AnimationPrimitive unknown = wipe;
  unknown.filterType = 20;  // a star: not drawn, the shape shows whole
  EXPECT_NE(WhyNotDrawn(unknown), "");
  EXPECT_EQ(EvaluateSprite({{0, {Show(true), unknown}}}, kBox, false, 0.5).mask.kind, MaskKind::kNone);
}

TEST(EffectEvaluation, TimingOfTheNodes) {
  AnimationPrimitive move = Animate("x", {"0", "1"});
  // Speeding up over the first half and slowing down over the second is symmetric, so the middle
  // is still reached at half time, while a quarter in the shape lags behind an even pace.
  move.accelerate = 0.5;
  move.decelerate = 0.5;
  EXPECT_LT(EvaluateSprite({{0, {move}}}, kBox, true, 0.25).centreX, 0.25);  // eased in
  EXPECT_NEAR(EvaluateSprite({{0, {move}}}, kBox, true, 0.5).centreX, 0.5, 1e-9);

  AnimationPrimitive back = Animate("x", {"0", "1"});
  // The way back takes another second: at 1.5 s the value is half way home, and from 2 s on it
  // rests at its first value.
  back.autoReverse = true;
  EXPECT_NEAR(EvaluateSprite({{0, {back}}}, kBox, true, 1.5).centreX, 0.5, 1e-9);
  EXPECT_NEAR(EvaluateSprite({{0, {back}}}, kBox, true, 3).centreX, 0, 1e-9);

  AnimationPrimitive keyed = Animate("x", {"0", "0.8", "1"});
  // The value reaches 0.8 at 0.2 s and needs the remaining 0.8 s for the rest. At 0.1 s it is 0.4,
  // and at 0.6 s, the middle of the second stretch, 0.9.
  keyed.keyTimes = {0, 0.2, 1};
  EXPECT_NEAR(EvaluateSprite({{0, {keyed}}}, kBox, true, 0.1).centreX, 0.4, 1e-9);
  EXPECT_NEAR(EvaluateSprite({{0, {keyed}}}, kBox, true, 0.6).centreX, 0.9, 1e-9);

  // Visibility by values: the value in force is the last whose key time has come, with the animate's
  // own key times where it gives one per value, else spread evenly over its length.
  AnimationPrimitive blink = Animate("visibility", {"hidden", "visible", "hidden"}, 2);
  // Spread evenly over 2 s, the three values come into force at 0, 1 and 2 s. Key times 0, 0.1 and
  // 0.4 are shares of the length, so there they do so at 0, 0.2 and 0.8 s.
  const struct {
    std::vector<double> keyTimes;
    double at;
    bool visible;
  } blinks[] = {{{}, 0.5, false},           {{}, 1.2, true},
                {{}, 1.99, true},           {{0, 0.1, 0.4}, 0.1, false},
                {{0, 0.1, 0.4}, 0.3, true}, {{0, 0.1, 0.4}, 0.9, false},
                {{0, 0.5}, 0.3, false},     {{0, 0.5}, 1.2, true}};  // too few key times: spread evenly
  for (const auto& b : blinks) {
    blink.keyTimes = b.keyTimes;
    EXPECT_EQ(b.visible, EvaluateSprite({{0, {blink}}}, kBox, true, b.at).visible)
        << b.at << " with " << b.keyTimes.size() << " key times";
  }

  AnimationPrimitive faint;  // transparency held while the effect lasts, then gone
  faint.kind = AnimationNodeKind::kSet;
  faint.attribute = "opacity";
  faint.to = "0.5";
  faint.seconds = 1;
  faint.hold = false;
  EXPECT_NEAR(EvaluateSprite({{1, {faint}}}, kBox, true, 1.5).opacity, 0.5, 1e-9);
  EXPECT_NEAR(EvaluateSprite({{1, {faint}}}, kBox, true, 2.5).opacity, 1, 1e-9);

  AnimationPrimitive formula = Animate("y", {"0", "1"});
  // Here $ is the value interpolated between 0 and 1, and y remains the centre of the box: 0.45 -
  // sin(pi*0.5)/10 = 0.35.
  formula.formula = "y-sin(pi*$)/10";
  EXPECT_NEAR(EvaluateSprite({{0, {formula}}}, kBox, true, 0.5).centreY, 0.35, 1e-9);

  AnimationPrimitive colour;
  colour.kind = AnimationNodeKind::kColor;
  colour.attribute = "fill-color";
  EXPECT_EQ(WhyNotDrawn(colour), "animate colour of \"fill-color\"");
}

}  // namespace
