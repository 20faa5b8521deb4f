#include "video/video_timeline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The items as text: "<picture>:<frames>" for a still, "<from>><to> <transition>:<frames>" for a join;
// a picture as "<slide>/<shown targets as 0 and 1>".
std::string Describe(const VideoTimeline& timeline) {
  auto picture = [&timeline](int index) {
    const TimelinePicture& p = timeline.pictures[static_cast<std::size_t>(index)];
    std::string text = std::to_string(p.slide) + "/";
    for (bool shown : p.shown) text += shown ? "1" : "0";
    return text;
  };
  std::string text;
  for (const TimelineItem& item : timeline.items) {
    if (!text.empty()) text += " ";
    text += item.join ? picture(item.from) + ">" + picture(item.to) + " " + item.transition
                      : picture(item.picture);
    text += ":" + std::to_string(item.frames);
  }
  return text;
}

SlidePlan Slide(double advance, const std::string& transition = "", double transitionSeconds = 0) {
  SlidePlan slide;
  slide.advanceSeconds = advance;
  slide.transition = transition;
  slide.transitionSeconds = transitionSeconds;
  return slide;
}

SlidePlan Hidden() {
  SlidePlan slide = Slide(3, "fade", 1);
  slide.hidden = true;
  return slide;
}

BuildEffect Effect(int step, int target, EffectKind kind, double begin = 0, double seconds = 0.5,
                   bool fades = false) {
  BuildEffect effect;
  effect.step = step;
  effect.target = target;
  effect.kind = kind;
  effect.begin = begin;
  effect.seconds = seconds;
  effect.fades = fades;
  return effect;
}

SlidePlan Builds(double advance, int targets, int clickSteps, std::vector<BuildEffect> effects) {
  SlidePlan slide = Slide(advance);
  slide.targetCount = targets;
  slide.clickSteps = clickSteps;
  slide.effects = std::move(effects);
  return slide;
}

TEST(PlanVideoTimelineTest, FollowsTheTimingRule) {
  const EffectKind in = EffectKind::kEntrance, out = EffectKind::kExit, other = EffectKind::kOther;
  const struct {
    const char* what;
    std::vector<SlidePlan> slides;
    std::string expected;
    std::int64_t totalFrames;
  } cases[] = {
      {"still slides: the default time, the deck's own, hidden ones left out, rounding not accumulated",
       {Slide(-1), Slide(1.51), Hidden(), Slide(0.49)},
       "0/:150 1/:45 3/:15",
       210},
      {"a transition plays between slides, after the first slide's time and before the next one's",
       {Slide(2, "wipeleft", 3), Slide(2, "fade", 1), Slide(1, "", 0)},
       "0/:60 0/>1/ fade:30 1/:60 2/:30",
       180},
      {"a hidden slide takes its transition with it", {Slide(1), Hidden(), Slide(1)}, "0/:30 2/:30", 60},
      {"a join too short to show is a cut", {Slide(1), Slide(1, "fade", 0.04)}, "0/:30 1/:31", 61},
      {"click steps share the slide's time; targets that enter are hidden first",
       {Builds(4, 3, 3, {Effect(1, 0, in), Effect(2, 1, in), Effect(3, 2, in)})},
       "0/000:30 0/100:30 0/110:30 0/111:30",
       120},
      {"an exit removes a target that was there; emphasis changes nothing",
       {Builds(2, 2, 2, {Effect(1, 0, other), Effect(2, 1, out)})},
       "0/11:40 0/10:20",
       60},
      {"effects of the slide itself start with it; a fade cross-fades for its duration",
       {Builds(3, 2, 1, {Effect(0, 0, in, 0, 1, true), Effect(1, 1, in, 0.5, 0.5, true)})},
       "0/00>0/10 fade:30 0/10:30 0/10>0/11 fade:15 0/11:15",
       90},
      {"an after-previous chain longer than its share lengthens the slide",
       {Builds(2, 2, 1, {Effect(1, 0, in, 0, 1), Effect(1, 1, in, 1, 2)})},
       "0/00:30 0/10:30 0/11:60",
       120},
      {"a fade longer than the time to the next change is cut short",
       {Builds(2, 2, 1, {Effect(1, 0, in, 0, 5, true), Effect(1, 1, in, 0.5, 0.1)})},
       "0/00:30 0/00>0/10 fade:15 0/11:135",
       180},
  };
  for (const auto& c : cases) {
    const VideoTimeline timeline = PlanVideoTimeline(c.slides, 5, 30);
    EXPECT_EQ(c.expected, Describe(timeline)) << c.what;
    EXPECT_EQ(c.totalFrames, timeline.totalFrames) << c.what;
    std::int64_t sum = 0;
    for (const TimelineItem& item : timeline.items) sum += item.frames;
    EXPECT_EQ(timeline.totalFrames, sum) << c.what;
  }
}

TEST(PlanVideoTimelineTest, ASlideWithoutTimeShowsOnlyInItsTransitions) {
  const VideoTimeline timeline =
      PlanVideoTimeline({Slide(1), Slide(0, "fade", 1), Slide(1, "fade", 1)}, 5, 30);
  EXPECT_EQ("0/:30 0/>1/ fade:30 1/>2/ fade:30 2/:30", Describe(timeline));
  EXPECT_EQ(3, timeline.shownSlides);
}

// The media as text: "<file>@<start frame>+<frames>", "~" after a looping one, "#" after a movie's
// pictures, "-" after one without sound.
std::string DescribeMedia(const VideoTimeline& timeline) {
  std::string text;
  for (const TimelineMedia& media : timeline.media) {
    if (!text.empty()) text += " ";
    text += media.file + "@" + std::to_string(media.startFrame) + "+" + std::to_string(media.frames) +
            (media.loop ? "~" : "") + (media.picture ? "#" : "") + (media.sound ? "" : "-");
  }
  return text;
}

// `how`: "t" the transition sound, "l" loops, "x" plays across slides, "#" a movie, "-" without sound.
SlideMedia Sound(const std::string& file, double seconds, int step = 0, double begin = 0,
                 const std::string& how = "") {
  SlideMedia sound;
  sound.file = file;
  sound.seconds = seconds;
  sound.step = step;
  sound.begin = begin;
  sound.withTransition = how.find('t') != std::string::npos;
  sound.loop = how.find('l') != std::string::npos;
  sound.acrossSlides = how.find('x') != std::string::npos;
  sound.picture = how.find('#') != std::string::npos;
  sound.sound = how.find('-') == std::string::npos;
  return sound;
}

SlidePlan WithSounds(SlidePlan slide, std::vector<SlideMedia> sounds) {
  slide.media = std::move(sounds);
  return slide;
}

TEST(PlanVideoTimelineTest, PlacesMediaAndKeepsASlideUntilItsOwnMediaEnds) {
  const EffectKind in = EffectKind::kEntrance;
  const struct {
    const char* what;
    std::vector<SlidePlan> slides;
    std::string sounds;
    std::string items;
    std::int64_t totalFrames;
  } cases[] = {
      {"a sound of the slide starts with it, after its transition, and plays whole",
       {Slide(2), WithSounds(Slide(3, "fade", 1), {Sound("a", 2)})},
       "a@90+60",
       "0/:60 0/>1/ fade:30 1/:90",
       180},
      {"a narration longer than its slide keeps the slide until it ends, with its delay",
       {WithSounds(Slide(1), {Sound("n", 2.5, 0, 0.5)}), Slide(1)},
       "n@15+75",
       "0/:90 1/:30",
       120},
      {"a sound on a click step is cut where the slide ends and does not lengthen it",
       {WithSounds(Builds(2, 1, 1, {Effect(1, 0, in)}), {Sound("c", 5, 1, 0.5)}), Slide(1)},
       "c@45+15",
       "0/0:30 0/1:30 1/:30",
       90},
      {"a looping sound plays until its slide ends and never lengthens it",
       {WithSounds(Slide(2), {Sound("l", 0.5, 0, 0, "l")}), Slide(1)},
       "l@0+60~",
       "0/:60 1/:30",
       90},
      {"the transition sound starts with the transition and is cut at the slide's end",
       {Slide(1), WithSounds(Slide(1, "fade", 1), {Sound("t", 9, 0, 0, "t")}), Slide(1)},
       "t@30+60",
       "0/:30 0/>1/ fade:30 1/:30 2/:30",
       120},
      {"the first slide's transition sound starts with the video",
       {WithSounds(Slide(1, "fade", 1), {Sound("t", 0.5, 0, 0, "t")})},
       "t@0+15",
       "0/:30",
       30},
      {"a sound across slides plays to its own end, or to the video's end where that comes first",
       {WithSounds(Slide(1), {Sound("x", 1.5, 0, 0, "x"), Sound("y", 9, 1, 0, "xt")}), Slide(1), Slide(1)},
       "x@0+45 y@0+90",
       "0/:30 1/:30 2/:30",
       90},
      {"sounds in order of their start; a hidden slide's sounds stay out; a sound of no length is left out",
       {WithSounds(Slide(1), {Sound("b", 0.5, 0, 0.5), Sound("a", 0.2), Sound("z", 0)}),
        WithSounds(Hidden(), {Sound("h", 1)})},
       "a@0+6 b@15+15",
       "0/:30",
       30},
      {"a silent movie with the slide keeps it until its end; one on a click is cut at the slide's end",
       {WithSounds(Builds(1, 1, 1, {Effect(1, 0, in)}),
                   {Sound("m", 2, 0, 0, "#-"), Sound("c", 9, 1, 0, "#")})},
       "m@0+60#- c@15+45#",
       "0/0:15 0/1:45",
       60},
      {"a looping sound across slides fills the video to its end",
       {Slide(1), WithSounds(Slide(1), {Sound("m", 0.1, 0, 0, "lx")}), Slide(1)},
       "m@30+60~",
       "0/:30 1/:30 2/:30",
       90},
  };
  for (const auto& c : cases) {
    const VideoTimeline timeline = PlanVideoTimeline(c.slides, 5, 30);
    EXPECT_EQ(c.sounds, DescribeMedia(timeline)) << c.what;
    EXPECT_EQ(c.items, Describe(timeline)) << c.what;
    EXPECT_EQ(c.totalFrames, timeline.totalFrames) << c.what;
  }
}

// Effects that move their shape: the shape leaves the pictures while a sprite draws it, and each
// stretch under a sprite carries its frames.
TEST(PlanVideoTimelineTest, DrawsMovingShapesAsSpritesOverThePictures) {
  AnimationPrimitive rise;  // a fly-in from below the page
  rise.kind = AnimationNodeKind::kAnimate;
  rise.attribute = "y";
  rise.values = {"1+height/2", "y"};
  rise.seconds = 0.5;
  AnimationPrimitive show;
  show.kind = AnimationNodeKind::kSet;
  show.attribute = "visibility";
  show.to = "visible";
  AnimationPrimitive path;  // a path that leaves the shape elsewhere
  path.kind = AnimationNodeKind::kMotion;
  path.path = "M 0 0 L 0.2 0";
  path.seconds = 1;

  BuildEffect fly = Effect(1, 0, EffectKind::kEntrance, 0, 0.5);
  fly.animation.primitives = {show, rise};
  fly.moves = true;
  BuildEffect move = Effect(0, 1, EffectKind::kOther, 0, 1);
  move.animation.primitives = {path};
  move.moves = true;
  BuildEffect appear = Effect(1, 2, EffectKind::kEntrance, 0, 0);  // a paragraph: no box, a cut
  appear.moves = true;
  SlidePlan slide = Builds(4, 3, 1, {fly, move, appear});
  slide.targetBoxes = {{0.1, 0.1, 0.2, 0.2}, {0.5, 0.5, 0.2, 0.2}, {}};
  const VideoTimeline timeline = PlanVideoTimeline({slide}, 5, 30);

  // The path's shape is a sprite for the whole slide (it ends elsewhere), the fly-in's only while it
  // flies: the stills under them are cut where a sprite starts, settles (the path at 1 s) and ends.
  EXPECT_EQ(Describe(timeline), "0/000:30 0/000:30 0/001:15 0/101:45");
  ASSERT_EQ(timeline.sprites.size(), 2u);
  std::string uses;
  for (const TimelineItem& item : timeline.items) {
    uses += "[";
    for (const SpriteUse& use : item.sprites)
      uses +=
          std::to_string(timeline.sprites[use.sprite].target) + ":" + std::to_string(use.frames.size()) + " ";
    uses += "]";
  }
  EXPECT_EQ(uses, "[1:30 ][1:30 ][0:15 1:15 ][1:45 ]");

  const std::vector<SpriteFrame>& flying = timeline.items[2].sprites[0].frames;
  EXPECT_NEAR(flying.front().centreY, 1.1, 1e-9);  // below the page at the click
  for (std::size_t i = 1; i < flying.size(); ++i) EXPECT_LT(flying[i].centreY, flying[i - 1].centreY);
  EXPECT_NEAR(timeline.items[0].sprites[0].frames[15].centreX, 0.7, 1e-9);     // half way at 0.5 s
  EXPECT_NEAR(timeline.items[3].sprites[0].frames.back().centreX, 0.8, 1e-9);  // held at the end
}

TEST(PlanVideoTimelineTest, ASpritesShapeLeavesAndJoinsThePicturesAtOnceAndCrossesIntoTheNextSlide) {
  AnimationPrimitive spin;
  spin.kind = AnimationNodeKind::kTransform;
  spin.attribute = "rotate";
  spin.by = "360";  // back as it was: the pictures take the shape back at its end
  spin.seconds = 1;
  AnimationPrimitive path;
  path.kind = AnimationNodeKind::kMotion;
  path.path = "M 0 0 L 0.2 0";  // left elsewhere: drawn to the slide's end and into the next transition
  path.seconds = 1;
  BuildEffect turn = Effect(0, 0, EffectKind::kOther, 0, 1);
  turn.animation.primitives = {spin};
  turn.moves = true;
  // Another shape fades in where the spin ends: the spinning shape must not fade back in with it.
  const BuildEffect fadeIn = Effect(0, 1, EffectKind::kEntrance, 1, 0.5, true);
  BuildEffect move = Effect(0, 2, EffectKind::kOther, 0, 1);
  move.animation.primitives = {path};
  move.moves = true;
  SlidePlan first = Builds(2, 3, 0, {turn, fadeIn, move});
  first.targetBoxes = {{0.1, 0.1, 0.2, 0.2}, {0.5, 0.1, 0.2, 0.2}, {0.1, 0.6, 0.2, 0.2}};
  const VideoTimeline timeline = PlanVideoTimeline({first, Slide(1, "fade", 0.5)}, 5, 30);

  EXPECT_EQ(Describe(timeline), "0/000:30 0/100>0/110 fade:15 0/110:15 0/110>1/ fade:15 1/:30");
  // The sprite of the moved shape lies on the outgoing side of the transition, where it ended.
  const TimelineItem& transition = timeline.items[3];
  ASSERT_EQ(transition.sprites.size(), 1u);
  EXPECT_TRUE(transition.sprites[0].outgoing);
  EXPECT_EQ(timeline.sprites[transition.sprites[0].sprite].target, 2);
  EXPECT_NEAR(transition.sprites[0].frames.front().centreX, 0.4, 1e-9);
  for (std::size_t i = 0; i < 3; ++i)
    for (const SpriteUse& use : timeline.items[i].sprites) EXPECT_FALSE(use.outgoing);
}

TEST(XfadeTransitionForTest, MapsLibreOfficeFamiliesOntoTheClosestXfade) {
  const struct {
    int type, subtype;
    bool forward;
    std::uint32_t colour;
    const char* expected;
  } cases[] = {
      {0, 0, true, 0, ""},                     // none: a cut
      {37, 101, true, 0, "fade"},              // cross-fade
      {37, 104, true, 0x000000, "fadeblack"},  // fade through black
      {37, 102, true, 0xFFFFFF, "fadewhite"},  // through white
      {1, 1, true, 0, "wiperight"},            // bar wipe left to right
      {1, 1, false, 0, "wipeleft"},
      {1, 2, true, 0, "wipedown"},
      {35, 99, true, 0, "slideleft"},   // push from the right
      {35, 98, true, 0, "slidedown"},   // push from the top
      {36, 97, true, 0, "slideright"},  // cover from the left
      {5, 3, true, 0, "wipebr"},        // diagonal from the top left corner
      {17, 27, true, 0, "circleopen"},
      {17, 27, false, 0, "circleclose"},
      {12, 26, true, 0, "rectcrop"},  // diamond
      {4, 13, true, 0, "vertopen"},   // split
      {4, 14, false, 0, "horzclose"},
      {40, 0, true, 0, "dissolve"},
      {39, 0, true, 0, "pixelize"},
      {22, 0, true, 0, "radial"},
      {43, 0, true, 0, ""},  // zoom: the slide show cuts
      {31, 0, true, 0, "fade"},  // a spiral has no match: a cross-fade
      {1, 77, true, 0, "fade"},  // nor has a bar wipe of an unknown direction
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, XfadeTransitionFor(c.type, c.subtype, c.forward, c.colour))
        << c.type << "/" << c.subtype << (c.forward ? "" : " reverse");
  }
}

}  // namespace
