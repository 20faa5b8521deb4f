// What an effect does to its shape over time, as plain data and pure arithmetic. LibreOffice's model
// gives every effect as a few primitive nodes (set, animate, animate motion, animate transform,
// transition filter); the reader copies them here as they stand (values and formulas as text), and
// the evaluator turns them into where the shape stands, how large, how turned, how opaque and how
// much of it shows at any moment. Presets are never listed: a fly-in is two animates of x and y, a
// zoom two of width and height, a spin a rotating transform.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

enum class AnimationNodeKind { kSet, kAnimate, kMotion, kTransform, kColor, kFilter, kOther };

// A motion path read once: its polyline (curves in pieces) and the length along it at each point.
struct MotionPath {
  std::vector<std::pair<double, double>> points;
  std::vector<double> along;
};

struct AnimationPrimitive {
  AnimationNodeKind kind = AnimationNodeKind::kOther;
  std::string attribute;  // set/animate/colour: "x", "y", "width", "height", "opacity", "rotate",
                          // "visibility", ...; transform: "scale" or "rotate"; other nodes: their name
  double begin = 0;       // seconds after the effect's start
  double seconds = 0;     // its simple duration
  std::vector<std::string> values;  // values, numbers or formulas ("1+height/2"), or "x,y" pairs
  std::vector<double> keyTimes;     // as many as values, else evenly spaced
  std::string from, to, by;
  std::string formula;  // applied to the interpolated value, as "$"
  bool discrete = false;
  double accelerate = 0, decelerate = 0;
  bool autoReverse = false;
  bool hold = true;  // keeps its last value after its end
  std::string path;  // motion: an SVG path in fractions of the page, from the shape's own place
  // motion: `path` read once (the gate reads it); null: read from `path` where it is needed
  std::shared_ptr<const MotionPath> motion;
  // transition filter: LibreOffice's TransitionType and TransitionSubType numbers
  int filterType = 0, filterSubtype = 0;
  bool reverse = false;  // the filter runs in the reverse direction
  bool out = false;      // the filter takes the shape away
};

struct EffectAnimation {
  double start = 0;  // seconds on the slide (after its transition)
  std::vector<AnimationPrimitive> primitives;
  // How many times its nodes play in a row (a fraction plays part of the last time); infinite: until
  // its slide ends.
  double repeat = 1;
};

// How long one play of the effect's nodes lasts, from the effect's start.
double EffectCycleSeconds(const EffectAnimation& effect);

// A shape's box in fractions of the page, from its top left corner.
struct SpriteBox {
  double x = 0, y = 0, width = 0, height = 0;
};

// The part of a shape that a transition filter lets show, in the shape's own coordinates u, v (0..1
// across its box): a wipe, a split, a box, a circle, blinds, a clock hand, or a slide of the content.
enum class MaskKind {
  kNone,
  // the shown part grows from one side
  kWipeRight,
  kWipeLeft,
  kWipeDown,
  kWipeUp,
  // a band around the centre line grows (out), or two from the edges (in)
  kSplitOutVertical,
  kSplitInVertical,
  kSplitOutHorizontal,
  kSplitInHorizontal,
  // a rectangle, a diamond or a circle from the centre (out), or a frame closing in from the edges (in)
  kBoxOut,
  kBoxIn,
  kDiamondOut,
  kDiamondIn,
  kCircleOut,
  kCircleIn,
  // six bands, each growing; a checkerboard of eight, each growing
  kBlindsHorizontal,
  kBlindsVertical,
  kCheckerAcross,
  kCheckerDown,
  // a sweep from twelve o'clock, clockwise
  kClock,
  // the content slides in from a side, cut to its box
  kSlideFromLeft,
  kSlideFromRight,
  kSlideFromTop,
  kSlideFromBottom,
};

struct SpriteMask {
  MaskKind kind = MaskKind::kNone;
  double progress = 1;  // 0: nothing shows, 1: all of it
};

// The shape at one moment: its centre (fractions of the page), its scale against its own picture,
// its angle (degrees, clockwise), its opacity and mask.
struct SpriteFrame {
  bool visible = true;
  double centreX = 0, centreY = 0;
  double scaleX = 1, scaleY = 1;
  double angle = 0;
  double opacity = 1;
  SpriteMask mask;
};

// The mask of a transition filter; kind kNone for the fades (they change the opacity) and for a
// filter without a mask of its own (FilterIsDrawn tells them apart).
MaskKind FilterMask(int type, int subtype, bool reverse);
bool FilterIsDrawn(int type, int subtype);

// Why a primitive cannot be drawn ("" when it can): the name of the node and what it changes.
std::string WhyNotDrawn(const AnimationPrimitive& primitive);

// The shape `box` at `seconds` on the slide under `effects` (in order of their start), visible at the
// slide's start or not. Whatever cannot be drawn is left out.
SpriteFrame EvaluateSprite(const std::vector<EffectAnimation>& effects, const SpriteBox& box,
                           bool visibleAtStart, double seconds);

// The arithmetic of the formulas: numbers, + - * / ^, parentheses, the variables given and pi, e;
// abs, sqrt, sin, cos, tan, asin, acos, atan, exp, log, min, max. False for anything else.
bool EvaluateFormula(const std::string& text, const std::map<std::string, double>& variables, double* value);

// A point along an SVG path (M, L, H, V, C, Q, Z, also relative) at `progress` of its length.
bool PathPoint(const std::string& path, double progress, double* x, double* y);

// The path read once for many points; null when it cannot be read. A point of it at `progress` of its
// length costs a search among its points.
std::shared_ptr<const MotionPath> ReadMotionPath(const std::string& path);
void PathPoint(const MotionPath& path, double progress, double* x, double* y);
