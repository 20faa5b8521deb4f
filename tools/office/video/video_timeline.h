// The plan of a deck's video: what the slide show would play unattended, as plain data. Each shown
// slide contributes its build states (one picture each) and the joins between them; a join is a cut
// or a cross-over of some kind (a slide transition, a fading build step) that lasts a number of frames.
//
// The words of the plan, as the planner and the encoder use them:
// - target: what an effect works on, a shape or one paragraph of a shape; a slide numbers its targets.
// - state: which of a slide's targets are shown; a picture is one state drawn (TimelinePicture), made
//   once and used wherever the video shows it.
// - step: a click step of a slide (0: before any click); a share is the part of the slide's advance
//   time that falls to one step (the time falls in equal shares, each at least as long as its effects).
// - change: a moment where the state changes (StateChange), at once or by a fade over a time.
// - stretch: one item of the timeline (TimelineItem), a still or a join, a whole number of frames.
// - still: a stretch that shows one picture. join: a stretch that turns one picture into another (a
//   slide transition or a fading build step); a join too short to show is a cut, a still of the
//   picture it ends on.
// - sprite: a target drawn on its own over the pictures while an effect moves, turns, grows, wipes or
//   fades it (TimelineSprite), from a picture of the target alone; the pictures leave it out meanwhile.
//   A sprite use is its frames over one stretch (SpriteUse); a sprite settles where its last effect
//   ends (it stands still from there on) and is held when it stays drawn to its slide's end, to be
//   drawn on the outgoing side of the next slide's transition.
// - use (encoder): one picture as the encoder reads it on its input, in order, split into a stream of
//   its own; a hold is how such a frame is repeated for a stretch (a frame per frame time under
//   anything that moves, two frames for a still); a twin is a transparent area of a sprite picture's
//   size padded beside it: a window of that size moves from the twin onto the picture, and the
//   content slides in.
// - gate: the one check of every number read from a deck or a medium (plan_gate.h), before planning.
//
// The timing rule, in seconds, turned into frames only at the end (each boundary at the frame nearest
// to its time, so that rounding never accumulates):
// - Between two shown slides the incoming slide's transition plays for its own duration. The first
//   shown slide's transition does not play (there is nothing to come from).
// - After its transition a slide stays for its own advance time, or the default time where it has none.
//   With n click steps that time falls in n + 1 equal shares: before the first click, then after each
//   click. A share lasts at least as long as the effects of its step (their delays, the chain of
//   "after previous" effects and their durations), so a slide is never shorter than its effects.
// - Effects that the slide starts by itself (before any click) play from the start of the first share.
// - An entrance shows its target and an exit removes it, at the effect's start. Entrances and exits of
//   the fade and dissolve families cross-fade into the new state over the effect's duration (cut short
//   where the next change or the end of the slide comes first); every other kind changes the state at
//   once. Emphasis effects and motion paths leave the state as it is.
// - A shape with an effect that moves it (a fly-in, a wipe, a zoom, a spin, a motion path, ...) is
//   drawn as a sprite instead, from its first effect's start: all of its effects are evaluated frame by
//   frame, and the pictures leave it out meanwhile. The sprite ends where its last effect ends when the
//   shape is then back in its place as it was (shown or not, as the pictures have it from then on);
//   a shape left moved, turned, grown or faded stays a sprite until its slide ends, and is drawn as
//   it stands on the outgoing side of the next slide's transition.
// - A sound or movie starts where its step and delay put it; the slide's transition sound starts with
//   the transition. A looping one plays until its slide ends; any other is cut where its slide ends,
//   unless it plays across slides (then it plays to its own end, or to the end of the video).
// - A sound or movie that the slide starts by itself (before any click, not looping) and that runs
//   past the slide's end keeps the slide on screen until it ends: a narration is never cut off.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "video/effect_animation.h"

enum class EffectKind { kEntrance, kExit, kOther };

struct BuildEffect {
  int step = 0;        // 0: starts with the slide; 1..n: the n-th click step
  double begin = 0;    // seconds after its step starts
  double seconds = 0;  // how long it plays
  EffectKind kind = EffectKind::kOther;
  bool fades = false;  // of the fade or dissolve family
  int target = 0;      // index into the slide's targets (a shape, or one paragraph of a shape)
  // What the effect does to its target, node by node (its start is `begin` on the step); `moves`:
  // the effect does more than show, hide or fade its target, and can be drawn (a fly-in, a wipe, a
  // zoom, a spin, a motion path, ...).
  EffectAnimation animation;
  bool moves = false;
};

// Where a movie plays, in fractions of the page (0..1 from its top left corner).
struct MediaArea {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

// A sound or movie that the slide plays: a local file that the reader has found and measured.
struct SlideMedia {
  std::string file;
  double seconds = 0;    // its own length
  bool sound = true;     // its sound joins the mix
  bool picture = false;  // a movie: its pictures play in `area`
  MediaArea area;
  int step = 0;                 // as BuildEffect::step
  double begin = 0;             // seconds after its step starts
  bool withTransition = false;  // the transition sound: starts with the transition into the slide
  bool loop = false;            // plays over and over until the slide ends
  bool acrossSlides = false;    // not cut where the slide ends
};

struct SlidePlan {
  bool hidden = false;
  double advanceSeconds = -1;  // negative: the default time
  std::string transition;      // an ffmpeg xfade transition name; empty for none (a cut)
  double transitionSeconds = 0;
  int targetCount = 0;  // how many distinct targets the effects name
  int clickSteps = 0;
  std::vector<BuildEffect> effects;
  std::vector<SlideMedia> media;
  // Each target's box (fractions of the page); a target without a box of its own (width 0: a
  // paragraph) is not drawn on its own, its moving effects change its state at their start.
  std::vector<SpriteBox> targetBoxes;
};

// One picture of the video: slide `slide` (index into the deck) with each of its targets shown or not.
struct TimelinePicture {
  int slide = 0;
  std::vector<bool> shown;
};

// A shape drawn on its own over the pictures while it moves: a picture of the shape alone (its box,
// transparent around it), taken out of the slide's pictures for that time.
struct TimelineSprite {
  int slide = 0;
  int target = 0;
  SpriteBox box;
};

// A sprite over one stretch: where it stands in each of the stretch's frames. `outgoing`: drawn on the
// picture that a join leaves (a shape that its slide leaves moved, grown, turned or faded, carried into
// the transition to the next slide), not over the join as a whole.
struct SpriteUse {
  int sprite = 0;
  std::vector<SpriteFrame> frames;
  bool outgoing = false;
};

// One stretch of the video: a still picture for `frames` frames, or a join that turns picture `from`
// into `picture` over `frames` frames; with the sprites drawn over it, frame by frame.
struct TimelineItem {
  bool join = false;
  int picture = 0;         // still: the picture shown
  int from = 0, to = 0;    // join: the pictures it goes from and to
  std::string transition;  // join: the xfade transition
  std::int64_t frames = 0;
  std::vector<SpriteUse> sprites;
};

// One sound or movie of the video, in frames: it starts at `startFrame` and plays for `frames` (looped
// over that stretch if `loop`, else its first `frames` worth).
struct TimelineMedia {
  std::string file;
  std::int64_t startFrame = 0;
  std::int64_t frames = 0;
  bool loop = false;
  bool sound = true;
  bool picture = false;
  MediaArea area;
};

// When a shown slide plays, in seconds of the video: its transition from `transitionStart` to `start`,
// each of its click steps, and its end. `advancesByItself`: the deck gives the slide a time of its own
// (the slide show then moves on by itself; else it waits for a click where the video moves on).
struct TimelineSlide {
  int slide = 0;
  double transitionStart = 0, start = 0, end = 0;
  std::vector<double> clicks;
  bool advancesByItself = false;
  // Sounds and movies that a click starts and the slide's end cuts short: `played` of their `seconds`.
  struct CutMedia {
    std::string file;
    double played = 0, seconds = 0;
  };
  std::vector<CutMedia> cut;
};

struct VideoTimeline {
  std::vector<TimelinePicture> pictures;
  // Stills and joins in order, none of 0 frames; a join lasts at least two frames (a shorter one is a
  // cut), and no two stills in a row show the same picture unless sprites cut them apart.
  std::vector<TimelineItem> items;
  std::int64_t totalFrames = 0;
  int shownSlides = 0;
  std::vector<TimelineMedia> media;  // in order of their start; none of 0 frames
  std::vector<TimelineSprite> sprites;
  std::vector<TimelineSlide> schedule;  // the shown slides in order
};

VideoTimeline PlanVideoTimeline(const std::vector<SlidePlan>& slides, double defaultSeconds,
                                int framesPerSecond);

// How long the video of `slides` lasts by the rule above, in seconds, without planning it (the gate
// checks it before anything is planned or rendered).
double PlannedVideoSeconds(const std::vector<SlidePlan>& slides, double defaultSeconds);

// The xfade transition closest to LibreOffice's transition (its type and subtype numbers, whether it
// runs forward, and its fade colour as 0xRRGGBB); "" for no transition. Anything without a close
// match is a plain cross-fade.
std::string XfadeTransitionFor(int type, int subtype, bool forward, std::uint32_t fadeColor);
