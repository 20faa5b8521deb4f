/*
 * Works out how an animated shape looks at one moment. For each call, EvaluateSprite starts from
 * the shape at rest, lines up the primitives of its effects by their begin, turns the time into a
 * progress for each, and lets those that run or hold change a set of attributes, which are then
 * folded into one SpriteFrame. Values in the primitives are texts, read by a small formula parser;
 * motion paths are read into polylines and walked by length. Nothing is kept between calls, so
 * moments can be asked for in any order. WhyNotDrawn gates the primitives, so what it accepts and
 * what the apply functions handle must agree.
 */
#include "video/effect_animation.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "video/transition_types.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// A recursive descent over the formula text.
class Formula {
 public:
  // Keeps references to both arguments, so they must outlive the object. One object reads one
  // text: the place and the failure flag are not set back.
  Formula(const std::string& text, const std::map<std::string, double>& variables)
      : text_(text), variables_(variables) {}

  // The whole text must be used up: "2 3" is refused because reading stops before the 3. A result
  // that is not finite, such as 1/0, is refused too. `value` is written even then, so callers must
  // look at the result first.
  bool Evaluate(double* value) {
    *value = Sum();
    Blank();
    return ok_ && at_ == text_.size() && std::isfinite(*value);
  }

 private:
  void Blank() {
    while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
  }
  // Skips blanks even when the character is not there, which lets blanks stand between any two
  // parts of a formula.
  bool Take(char c) {
    Blank();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  // The loop, rather than a recursion, makes equal operators group from the left: "5-2-1" gives 3,
  // then 2.
  double Sum() {
    double value = Product();
    for (;;) {
      if (Take('+'))
        value += Product();
      else if (Take('-'))
        value -= Product();
      else
        return value;
    }
  }
  double Product() {
    double value = Unary();
    for (;;) {
      if (Take('*'))
        value *= Unary();
      else if (Take('/'))
        value /= Unary();
      else
        return value;
    }
  }
  // A sign binds less tightly than a power, and the exponent is read as a signed term again:
  // "-2^2" is -4, "2^-1" is 0.5, and "2^3^2" is 2^9 = 512. Brackets, arguments, signs and
  // exponents all come back through here, so this one counter bounds every recursion.
  double Unary() {
    // A deck may nest without end: a formula deeper than any effect writes is refused, not recursed.
    if (++depth_ > 64) return Fail();
    // Counts the level down on each way out, after the return value has been worked out.
    struct Leave {
      int& depth;
      ~Leave() { --depth; }
    } leave{depth_};
    if (Take('-')) return -Unary();
    if (Take('+')) return Unary();
    const double base = Primary();
    return Take('^') ? std::pow(base, Unary()) : base;
  }
  double Primary() {
    Blank();
    if (Take('(')) {
      const double value = Sum();
      if (!Take(')')) ok_ = false;
      return value;
    }
    if (at_ >= text_.size()) return Fail();
    const char c = text_[at_];
    // Numbers are tried before names, so the "e" of "1.5e2" is taken by strtod as an exponent and
    // not as the constant. In "2e" strtod stops after the 2, and the letter left over makes
    // Evaluate refuse the text.
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') {
      const char* begin = text_.c_str() + at_;
      char* end = nullptr;
      const double value = std::strtod(begin, &end);
      if (end == begin) return Fail();
      at_ += static_cast<std::size_t>(end - begin);
      return value;
    }
    // "$" counts as a letter of a name, so the placeholder that AnimatedValue sets is looked up
    // like any other variable.
    std::string name;
    while (at_ < text_.size() &&
           (std::isalnum(static_cast<unsigned char>(text_[at_])) || text_[at_] == '_' || text_[at_] == '$')) {
      name += text_[at_++];
    }
    if (name.empty()) return Fail();
    // A name with a bracket after it is a call, even where a variable has the same name.
    if (Take('(')) {
      std::vector<double> arguments = {Sum()};
      while (Take(',')) arguments.push_back(Sum());
      if (!Take(')')) return Fail();
      return Call(name, arguments);
    }
    // The caller's variables come before the constants: one named "e" would replace the constant.
    const auto found = variables_.find(name);
    if (found != variables_.end()) return found->second;
    if (name == "pi") return kPi;
    if (name == "e") return std::exp(1.0);
    return Fail();
  }
  // The number of arguments picks the group: min and max take two, the table's functions one. An
  // unknown name or another count fails. A result such as sqrt(-1) passes here, since finiteness
  // is tested on the formula's end value.
  double Call(const std::string& name, const std::vector<double>& a) {
    if (a.size() == 2) {
      if (name == "min") return std::min(a[0], a[1]);
      if (name == "max") return std::max(a[0], a[1]);
      return Fail();
    }
    if (a.size() != 1) return Fail();
    static const std::map<std::string, double (*)(double)> functions = {
        {"abs", [](double v) { return std::fabs(v); }},  {"sqrt", [](double v) { return std::sqrt(v); }},
        {"sin", [](double v) { return std::sin(v); }},   {"cos", [](double v) { return std::cos(v); }},
        {"tan", [](double v) { return std::tan(v); }},   {"asin", [](double v) { return std::asin(v); }},
        {"acos", [](double v) { return std::acos(v); }}, {"atan", [](double v) { return std::atan(v); }},
        {"exp", [](double v) { return std::exp(v); }},   {"log", [](double v) { return std::log(v); }}};
    const auto found = functions.find(name);
    return found == functions.end() ? Fail() : found->second(a[0]);
  }
  // Reading goes on with a 0 in place of the part that failed; the flag is not raised again, so
  // Evaluate refuses the formula at the end.
  double Fail() {
    ok_ = false;
    return 0;
  }

  const std::string& text_;
  const std::map<std::string, double>& variables_;
  std::size_t at_ = 0;
  int depth_ = 0;
  bool ok_ = true;
};

// The path's tokens: command letters and numbers.
std::vector<std::string> PathTokens(const std::string& path) {
  // Separators may be missing where a sign or letter shows the border: "M0-5,2e-3" gives "M", "0",
  // "-5", "2e-3". No token is empty, which PathReader relies on when it looks at a token's first
  // character.
  std::vector<std::string> tokens;
  std::string number;
  auto flush = [&] {
    if (!number.empty()) tokens.push_back(number);
    number.clear();
  };
  for (std::size_t i = 0; i < path.size(); ++i) {
    const char c = path[i];
    // An "e" inside a number belongs to it, and so does a minus right after that "e"; elsewhere a
    // letter is a command and a minus starts the next number.
    const bool exponent = (c == 'e' || c == 'E') && !number.empty();
    if (std::isalpha(static_cast<unsigned char>(c)) && !exponent) {
      flush();
      tokens.emplace_back(1, c);
    } else if (c == ',' || std::isspace(static_cast<unsigned char>(c))) {
      flush();
    } else if (c == '-' && !number.empty() && number.back() != 'e' && number.back() != 'E') {
      flush();
      number += c;
    } else {
      number += c;
    }
  }
  flush();
  return tokens;
}

// Reads an SVG path's tokens into a polyline, one command at a time.
class PathReader {
 public:
  explicit PathReader(std::vector<std::string> tokens) : tokens_(std::move(tokens)) {}

  // The polyline (curves in 16 pieces each); empty when the path cannot be read.
  std::vector<std::pair<double, double>> Read() {
    // Zero means that no command is in force, so a path that starts with a number is refused.
    // Otherwise the last command stays in force, and its numbers may repeat without the letter.
    char command = 0;
    while (at_ < tokens_.size()) {
      if (std::isalpha(static_cast<unsigned char>(tokens_[at_][0]))) command = tokens_[at_++][0];
      // One bad segment drops the whole path: a part of it would send the shape to a wrong end.
      if (command == 0 || !Segment(&command)) return {};
    }
    return points_;
  }

 private:
  // One segment of `command` (which a move turns into a line for the pairs that follow it, and a
  // close ends); false when it cannot be read.
  bool Segment(char* command) {
    // A small letter measures from where the pen stands as the segment begins, a capital from the
    // origin.
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(*command)));
    const bool relative = *command != upper;
    const double baseX = relative ? x_ : 0, baseY = relative ? y_ : 0;
    // A close goes back to the last move's point and takes no numbers. The command must be
    // cleared: with it still in force, a number after the close would be met again and again
    // without being consumed.
    if (upper == 'Z') {
      x_ = startX_;
      y_ = startY_;
      points_.emplace_back(x_, y_);
      *command = 0;
      return true;
    }
    if (upper == 'M' || upper == 'L') return MoveOrLine(upper == 'M', relative, baseX, baseY, command);
    if (upper == 'H' || upper == 'V') return Straight(upper == 'H', baseX, baseY);
    if (upper == 'C' || upper == 'Q') return Curve(upper == 'C', baseX, baseY);
    // Other letters, such as an arc's "A", make the path unreadable.
    return false;
  }

  bool MoveOrLine(bool move, bool relative, double baseX, double baseY, char* command) {
    double a[2];
    if (!Number(&a[0]) || !Number(&a[1])) return false;
    x_ = baseX + a[0];
    y_ = baseY + a[1];
    // A move also adds a point, so a jump to a new subpath becomes a piece of the polyline and is
    // travelled like a line. Its point is kept for a later close.
    if (move) {
      startX_ = x_;
      startY_ = y_;
      *command = relative ? 'l' : 'L';  // further pairs are lines
    }
    points_.emplace_back(x_, y_);
    return true;
  }

  // A horizontal or vertical line.
  bool Straight(bool horizontal, double baseX, double baseY) {
    double a = 0;
    if (!Number(&a)) return false;
    (horizontal ? x_ : y_) = (horizontal ? baseX : baseY) + a;
    points_.emplace_back(x_, y_);
    return true;
  }

  // A cubic or quadratic Bézier curve, in 16 pieces.
  bool Curve(bool cubic, double baseX, double baseY) {
    double a[6];
    const int count = cubic ? 6 : 4;
    for (int i = 0; i < count; ++i)
      if (!Number(&a[i])) return false;
    // In a relative curve every pair is measured from the start of the curve, not from the pair
    // before it.
    for (int i = 0; i < count; i += 2) {
      a[i] += baseX;
      a[i + 1] += baseY;
    }
    // The loop overwrites the pen's place at each step, so the start has to be kept apart. At the
    // last step t is exactly 1 and the pen lands on the curve's end point.
    const double x0 = x_, y0 = y_;
    for (int k = 1; k <= 16; ++k) {
      const double t = k / 16.0, s = 1 - t;
      if (cubic) {
        x_ = s * s * s * x0 + 3 * s * s * t * a[0] + 3 * s * t * t * a[2] + t * t * t * a[4];
        y_ = s * s * s * y0 + 3 * s * s * t * a[1] + 3 * s * t * t * a[3] + t * t * t * a[5];
      } else {
        x_ = s * s * x0 + 2 * s * t * a[0] + t * t * a[2];
        y_ = s * s * y0 + 2 * s * t * a[1] + t * t * a[3];
      }
      points_.emplace_back(x_, y_);
    }
    return true;
  }

  // Takes a token only when all of it is a number. A letter is left in place and gives false, so a
  // command with too few numbers fails instead of swallowing the next one.
  bool Number(double* value) {
    if (at_ >= tokens_.size()) return false;
    char* end = nullptr;
    *value = std::strtod(tokens_[at_].c_str(), &end);
    if (end == tokens_[at_].c_str() || *end != '\0') return false;
    ++at_;
    return true;
  }

  std::vector<std::string> tokens_;
  std::size_t at_ = 0;
  // The pen's place, and the point of the last move, to which a close returns.
  double x_ = 0, y_ = 0, startX_ = 0, startY_ = 0;
  std::vector<std::pair<double, double>> points_;
};

// The path as a polyline (curves in 16 pieces each); empty when it cannot be read.
std::vector<std::pair<double, double>> PathPolyline(const std::string& path) {
  return PathReader(PathTokens(path)).Read();
}

// NaN comes out as 0, because the comparison inside std::max then picks its first argument.
double Clamp01(double v) { return std::min(1.0, std::max(0.0, v)); }

// SMIL's acceleration and deceleration: the progress eased at both ends, the same overall.
double Eased(double p, double accelerate, double decelerate) {
  // The speed rises over the share `a`, stays at `rate`, and falls over the share `d`; `rate` is
  // above 1 to make up for the slow ends. With both at 0.25 it is 1/(1 - 0.25) = 1.33: progress
  // 0.25 becomes 0.167, and 0.5 stays 0.5.
  const double a = Clamp01(accelerate), d = Clamp01(decelerate);
  // Without easing, or with shares that overlap, the progress stays linear. A share of 0 is no
  // division by zero below, as its branch is not reached for a progress within 0..1.
  if (a + d <= 0 || a + d > 1) return p;
  const double rate = 1 / (1 - a / 2 - d / 2);
  if (p < a) return rate * p * p / (2 * a);
  if (p <= 1 - d) return rate * (p - a / 2);
  const double rest = 1 - p;
  return 1 - rate * rest * rest / (2 * d);
}

// Where the primitive stands at `local` seconds after its begin: its progress 0..1; false when it has
// not begun, or has ended and does not hold.
bool Progress(const AnimationPrimitive& p, double local, double* progress) {
  if (local < 0) return false;
  // The end itself counts as ended, so a primitive of no length has no running time and takes
  // effect through `hold` alone, at progress 1. One that plays back again holds at 0, where its
  // way back ends.
  const double seconds = std::max(0.0, p.seconds);
  const double active = p.autoReverse ? 2 * seconds : seconds;
  if (local >= active) {
    if (!p.hold) return false;
    *progress = p.autoReverse ? 0 : 1;
    return true;
  }
  double simple = seconds > 0 ? local / seconds : 1;
  // The second half runs backwards: with 2 seconds each way, 3 seconds give 1.5, folded to 0.5.
  // Easing comes after the fold, so the way back mirrors the way there.
  if (p.autoReverse && simple > 1) simple = 2 - simple;
  *progress = Eased(Clamp01(simple), p.accelerate, p.decelerate);
  return true;
}

// The state that the primitives change one after another. Where two kinds of node act on the same
// thing they have fields of their own (`rotate` and `turn`, `opacity` and `filterOpacity`, `width`
// and `scaleX`), so neither overwrites the other; EvaluateSprite combines them at the end.
struct Attributes {
  // Stays as it was at the start: formulas refer to the shape at rest, not to values already
  // animated.
  std::map<std::string, double> base;  // x, y, width, height of the shape itself
  double x, y, width, height;
  double rotate = 0, opacity = 1;
  double scaleX = 1, scaleY = 1, turn = 0;
  double moveX = 0, moveY = 0;
  double filterOpacity = 1;
  bool visible = true;
  SpriteMask mask;
};

// The text may be a whole formula over the shape's own measures, not just digits. An empty one is
// false and leaves `value` alone.
bool Number(const std::string& text, const std::map<std::string, double>& variables, double* value) {
  return !text.empty() && EvaluateFormula(text, variables, value);
}

// A pair "a,b" (scale), or one number for both.
bool Pair(const std::string& text, const std::map<std::string, double>& variables, double* a, double* b) {
  const std::size_t comma = text.find(',');
  if (comma == std::string::npos) {
    if (!Number(text, variables, a)) return false;
    *b = *a;
    return true;
  }
  return Number(text.substr(0, comma), variables, a) && Number(text.substr(comma + 1), variables, b);
}

// The key times of an animate's values: its own where it gives one for each value, else spread evenly
// from 0 to 1.
std::vector<double> KeyTimes(const AnimationPrimitive& p) {
  // Three values without times of their own get 0, 0.5 and 1; a single value gets 0.
  const std::size_t n = p.values.size();
  if (p.keyTimes.size() == n) return p.keyTimes;
  std::vector<double> times;
  for (std::size_t i = 0; i < n; ++i) times.push_back(n == 1 ? 0 : double(i) / double(n - 1));
  return times;
}

// The value in force at `progress`: the last one whose key time it has reached, the first before any.
std::size_t ValueInForce(const std::vector<double>& times, double progress) {
  // Needs times in rising order, as it stops at the first one not reached. With 0, 0.5, 1 a
  // progress of exactly 0.5 already gives the second value.
  std::size_t i = 0;
  while (i + 1 < times.size() && progress >= times[i + 1]) ++i;
  return i;
}

// The value of an animate at `progress`: its values (at their key times) or from/to/by around
// `current`; then its formula with "$" as that value.
bool AnimatedValue(const AnimationPrimitive& p, double progress, double current,
                   std::map<std::string, double> variables, double* value) {
  // A list of values wins over from, to and by. Values 0, 10, 20 at times 0, 0.5, 1 and a progress
  // of 0.75 give the piece from 10 to 20, half done: 15.
  if (!p.values.empty()) {
    const std::size_t n = p.values.size();
    const std::vector<double> times = KeyTimes(p);
    const std::size_t i = ValueInForce(times, progress);
    double a = 0, b = 0;
    if (!Number(p.values[i], variables, &a)) return false;
    if (p.discrete || i + 1 >= n) {
      *value = a;
    } else {
      if (!Number(p.values[i + 1], variables, &b)) return false;
      // Before the first key time the share is negative and is clamped, so the first value stands.
      const double span = times[i + 1] - times[i];
      *value = a + (b - a) * (span > 0 ? Clamp01((progress - times[i]) / span) : 1);
    }
  } else {
    // A missing "from" starts at the attribute's present value, as earlier nodes left it. "to"
    // wins over "by", which is added to the start: from 0.5 by 0.2 ends at 0.7. With neither there
    // is no value. A discrete change keeps the start until the progress is 1.
    double from = current, to = 0, by = 0;
    if (!p.from.empty() && !Number(p.from, variables, &from)) return false;
    if (!p.to.empty()) {
      if (!Number(p.to, variables, &to)) return false;
    } else if (!p.by.empty() && Number(p.by, variables, &by)) {
      to = from + by;
    } else {
      return false;
    }
    *value = p.discrete ? (progress < 1 ? from : to) : from + (to - from) * progress;
  }
  if (!p.formula.empty()) {
    // `variables` is a copy, so "$" does not leak into the shape's own measures.
    variables["$"] = *value;
    return EvaluateFormula(p.formula, variables, value);
  }
  return true;
}

// Gives the field to change in place, or null for an attribute that has none. The names must match
// those that WhyNotDrawn accepts.
double* NumericAttribute(Attributes* a, const std::string& name) {
  if (name == "x") return &a->x;
  if (name == "y") return &a->y;
  if (name == "width") return &a->width;
  if (name == "height") return &a->height;
  if (name == "opacity") return &a->opacity;
  if (name == "rotate") return &a->rotate;
  return nullptr;
}

// A set or animate of a numeric attribute, or of the visibility ("hidden;visible" values, or a set to
// one of them).
void ApplyValue(const AnimationPrimitive& p, double progress, Attributes* a) {
  const std::map<std::string, double>& variables = a->base;
  if (p.attribute == "visibility") {
    std::string to = p.to;
    // Visibility jumps between its values: "hidden;visible" without key times has times 0 and 1,
    // so the shape appears when the progress reaches 1. A text that is neither word changes
    // nothing.
    if (!p.values.empty()) to = p.values[ValueInForce(KeyTimes(p), progress)];
    if (to == "visible" || to == "hidden") a->visible = to == "visible";
    return;
  }
  double* target = NumericAttribute(a, p.attribute);
  if (!target) return;
  double value = 0;
  // A set gives its full value for as long as it runs or holds, whatever the progress.
  if (p.kind == AnimationNodeKind::kSet) {
    if (Number(p.to, variables, &value)) *target = value;
    return;
  }
  // The present value goes in as the start for a missing "from"; where no value can be read the
  // attribute keeps it.
  if (AnimatedValue(p, progress, *target, variables, &value)) *target = value;
}

void ApplyMotion(const AnimationPrimitive& p, double progress, Attributes* a) {
  // A path read beforehand is used as it is; otherwise the text is parsed again for each moment
  // asked for. The offset replaces that of an earlier motion and is not added to it.
  const std::shared_ptr<const MotionPath> path = p.motion ? p.motion : ReadMotionPath(p.path);
  if (path) PathPoint(*path, progress, &a->moveX, &a->moveY);
}

// A scale's from and to factors; false when it gives none that can be read. Its by is a change of
// the factor, as the slide show plays it: by 0.5 grows the shape to 150%, by -0.95 shrinks it to 5%.
bool ScaleEnds(const AnimationPrimitive& p, const std::map<std::string, double>& variables, double* fromX,
               double* fromY, double* toX, double* toY) {
  // The caller sets the start factors to 1 beforehand, and they stay so without a "from". After
  // that "to" wins over "by", and "by" over the values, of which just the first and last count.
  if (!p.from.empty() && !Pair(p.from, variables, fromX, fromY)) return false;
  if (!p.to.empty()) return Pair(p.to, variables, toX, toY);
  if (!p.by.empty()) {
    if (!Pair(p.by, variables, toX, toY)) return false;
    *toX += *fromX;
    *toY += *fromY;
    return true;
  }
  if (p.values.size() >= 2)
    return Pair(p.values.front(), variables, fromX, fromY) && Pair(p.values.back(), variables, toX, toY);
  return false;
}

void ApplyTransform(const AnimationPrimitive& p, double progress, Attributes* a) {
  // A missing "from" means 0 here, not the turn that an earlier node left.
  if (p.attribute == "rotate") {
    double value = 0;
    if (AnimatedValue(p, progress, 0, a->base, &value)) a->turn = value;
    return;
  }
  if (p.attribute != "scale") return;
  double fromX = 1, fromY = 1, toX = 1, toY = 1;
  if (!ScaleEnds(p, a->base, &fromX, &fromY, &toX, &toY)) return;
  // A "by" of -0.95 runs from 1 to 0.05, so halfway the factor is 0.525.
  a->scaleX = fromX + (toX - fromX) * progress;
  a->scaleY = fromY + (toY - fromY) * progress;
}

void ApplyFilter(const AnimationPrimitive& p, double progress, Attributes* a) {
  // The share of the shape to be seen: an exit at progress 0.25 still shows 0.75 of it.
  const double shown = p.out ? 1 - progress : progress;
  if (!FilterIsDrawn(p.filterType, p.filterSubtype)) return;
  const MaskKind kind = FilterMask(p.filterType, p.filterSubtype, p.reverse);
  // A drawn filter without a mask shows its share as opacity. Each branch also resets what the
  // other one sets, so the latest filter replaces an earlier one whole.
  if (kind == MaskKind::kNone) {
    a->filterOpacity = shown;
    a->mask = {};
  } else {
    a->filterOpacity = 1;
    // A fully shown shape needs no mask. A share of 0 is kept in the mask, and EvaluateSprite
    // makes the shape invisible from it.
    a->mask = {shown >= 1 ? MaskKind::kNone : kind, shown};
  }
}

// What the primitive does to the attributes at `progress`.
void Apply(const AnimationPrimitive& p, double progress, Attributes* a) {
  switch (p.kind) {
    case AnimationNodeKind::kSet:
    case AnimationNodeKind::kAnimate:
      return ApplyValue(p, progress, a);
    case AnimationNodeKind::kMotion:
      return ApplyMotion(p, progress, a);
    case AnimationNodeKind::kTransform:
      return ApplyTransform(p, progress, a);
    case AnimationNodeKind::kFilter:
      return ApplyFilter(p, progress, a);
    default:
      return;
  }
}

// Where a repeating effect stands `local` seconds after its start, within the play that runs; after
// its last play, where that play ended.
double PlayedSeconds(const EffectAnimation& effect, double local) {
  // With a cycle of 2 seconds and 3 plays, second 5 is second 1 of the last play, and second 7
  // becomes 3, past the cycle, so its nodes have ended and hold as after a single play. With 2.5
  // plays the effect stops at second 5 and stays at second 1 of its play.
  const double cycle = EffectCycleSeconds(effect);
  const double repeat = effect.repeat;
  if (local < 0 || cycle <= 0 || !(repeat > 1)) return local;
  if (local < cycle * repeat) return std::fmod(local, cycle);
  const double whole = std::floor(repeat);
  return repeat > whole ? (repeat - whole) * cycle : local - cycle * (whole - 1);
}

}  // namespace

using namespace transitions;

// The time until the last primitive ends, a way back included: begin 0.5 with 1 second each way
// gives 2.5. Negative times count as 0. An effect without primitives gives 0, which PlayedSeconds
// treats as not repeating.
double EffectCycleSeconds(const EffectAnimation& effect) {
  double cycle = 0;
  for (const AnimationPrimitive& p : effect.primitives)
    cycle = std::max(cycle, std::max(0.0, p.begin) + std::max(0.0, p.seconds) * (p.autoReverse ? 2 : 1));
  return cycle;
}

bool EvaluateFormula(const std::string& text, const std::map<std::string, double>& variables, double* value) {
  return Formula(text, variables).Evaluate(value);
}

std::shared_ptr<const MotionPath> ReadMotionPath(const std::string& path) {
  auto read = std::make_shared<MotionPath>();
  read->points = PathPolyline(path);
  // Null stands for an unreadable path, so a path from here has at least one point, and PathPoint
  // may ask for its last length.
  if (read->points.empty()) return nullptr;
  double total = 0;
  // The length travelled up to each point, with one entry per point: (0,0), (3,4), (3,10) give 0,
  // 5, 11.
  read->along.push_back(0);
  for (std::size_t i = 1; i < read->points.size(); ++i) {
    total += std::hypot(read->points[i].first - read->points[i - 1].first,
                        read->points[i].second - read->points[i - 1].second);
    read->along.push_back(total);
  }
  return read;
}

void PathPoint(const MotionPath& path, double progress, double* x, double* y) {
  // Progress is measured in length, so the shape moves evenly however the points are spaced. For
  // lengths 0, 5, 11 half the way is 5.5: the third point is the first to reach it, and the place
  // is 0.5/6 along the second piece.
  const double left = Clamp01(progress) * path.along.back();
  // The first piece of some length that reaches `left`.
  const std::size_t i =
      std::size_t(std::lower_bound(path.along.begin() + 1, path.along.end(), left) - path.along.begin());
  // Doubled points make pieces of no length, which would divide by zero below; they are passed
  // over. Where no piece is left, as in a path of one point, the last point is the answer.
  std::size_t piece = i;
  while (piece < path.along.size() && path.along[piece] - path.along[piece - 1] <= 0) ++piece;
  if (piece >= path.along.size()) {
    *x = path.points.back().first;
    *y = path.points.back().second;
    return;
  }
  const double length = path.along[piece] - path.along[piece - 1];
  const double f = std::max(0.0, left - path.along[piece - 1]) / length;
  *x = path.points[piece - 1].first + (path.points[piece].first - path.points[piece - 1].first) * f;
  *y = path.points[piece - 1].second + (path.points[piece].second - path.points[piece - 1].second) * f;
}

// An unreadable path leaves `x` and `y` as they were.
bool PathPoint(const std::string& path, double progress, double* x, double* y) {
  const std::shared_ptr<const MotionPath> read = ReadMotionPath(path);
  if (!read) return false;
  PathPoint(*read, progress, x, y);
  return true;
}

// The three types named here are drawn as a change of opacity. The direction can be left out,
// because it changes which mask is used but not whether there is one.
bool FilterIsDrawn(int type, int subtype) {
  return type == kFade || type == kDissolve || type == kRandomBarWipe ||
         FilterMask(type, subtype, false) != MaskKind::kNone;
}

// An unlisted subtype mostly falls back to its type's usual shape. `reverse` swaps the direction
// for bars, barn doors, irises and ellipses, and for boxes whose subtype does not settle it;
// blinds, checkers, clock and slides ignore it.
MaskKind FilterMask(int type, int subtype, bool reverse) {
  switch (type) {
    case kBarWipe:
      if (subtype == kTopToBottom) return reverse ? MaskKind::kWipeUp : MaskKind::kWipeDown;
      return reverse ? MaskKind::kWipeLeft : MaskKind::kWipeRight;
    case kBarnDoorWipe:
      if (subtype == kHorizontal)
        return reverse ? MaskKind::kSplitInHorizontal : MaskKind::kSplitOutHorizontal;
      return reverse ? MaskKind::kSplitInVertical : MaskKind::kSplitOutVertical;
    case kBoxWipe:
    case kFourBoxWipe:
      if (subtype == kCornersIn) return MaskKind::kBoxIn;
      if (subtype == kCornersOut) return MaskKind::kBoxOut;
      return reverse ? MaskKind::kBoxIn : MaskKind::kBoxOut;
    case kIrisWipe:
      if (subtype == kDiamond) return reverse ? MaskKind::kDiamondIn : MaskKind::kDiamondOut;
      return reverse ? MaskKind::kBoxIn : MaskKind::kBoxOut;
    case kEllipseWipe:
      return reverse ? MaskKind::kCircleIn : MaskKind::kCircleOut;
    case kBlindsWipe:
      return subtype == kVertical ? MaskKind::kBlindsVertical : MaskKind::kBlindsHorizontal;
    case kCheckerBoardWipe:
      return subtype == kDown ? MaskKind::kCheckerDown : MaskKind::kCheckerAcross;
    case kClockWipe:
      return MaskKind::kClock;
    case kSlideWipe:
      switch (subtype) {
        case kFromLeft:
          return MaskKind::kSlideFromLeft;
        case kFromRight:
          return MaskKind::kSlideFromRight;
        case kFromTop:
          return MaskKind::kSlideFromTop;
        case kFromBottom:
          return MaskKind::kSlideFromBottom;
        default:
          // A slide without a known side has no fallback, so FilterIsDrawn refuses it.
          return MaskKind::kNone;
      }
    default:
      return MaskKind::kNone;
  }
}

// An empty text means that the primitive is drawn; otherwise it names what is left out.
// EvaluateSprite asks for each primitive at each moment and skips those with a reason.
std::string WhyNotDrawn(const AnimationPrimitive& p) {
  switch (p.kind) {
    case AnimationNodeKind::kSet:
    case AnimationNodeKind::kAnimate:
      // A new attribute must be added both here and in NumericAttribute: with one alone it is
      // skipped, or accepted without effect.
      if (p.attribute == "visibility" || p.attribute == "x" || p.attribute == "y" || p.attribute == "width" ||
          p.attribute == "height" || p.attribute == "opacity" || p.attribute == "rotate")
        return "";
      return std::string(p.kind == AnimationNodeKind::kSet ? "set" : "animate") + " of \"" + p.attribute +
             "\"";
    case AnimationNodeKind::kMotion:
      return p.motion || ReadMotionPath(p.path) ? "" : "animate motion along \"" + p.path + "\"";
    case AnimationNodeKind::kTransform:
      return p.attribute == "rotate" || p.attribute == "scale"
                 ? ""
                 : "animate transform of \"" + p.attribute + "\"";
    case AnimationNodeKind::kColor:
      return "animate colour of \"" + p.attribute + "\"";
    case AnimationNodeKind::kFilter:
      return FilterIsDrawn(p.filterType, p.filterSubtype)
                 ? ""
                 : "transition filter " + std::to_string(p.filterType) + "/" +
                       std::to_string(p.filterSubtype);
    default:
      return p.attribute.empty() ? "an unknown node" : p.attribute;
  }
}

SpriteFrame EvaluateSprite(const std::vector<EffectAnimation>& effects, const SpriteBox& box,
                           bool visibleAtStart, double seconds) {
  Attributes a;
  // Positions are those of the centre, while the box gives its corner.
  a.x = box.x + box.width / 2;
  a.y = box.y + box.height / 2;
  a.width = box.width;
  a.height = box.height;
  a.base = {{"x", a.x}, {"y", a.y}, {"width", a.width}, {"height", a.height}};
  a.visible = visibleAtStart;
  // Later nodes win over earlier ones on the same attribute: in order of their begin. Each node is
  // evaluated at its own time within the play of its effect that runs (`at`).
  struct Timed {
    // `begin` is on the same clock as `seconds` and serves the sorting; `at` is the primitive's
    // own time. For an effect that starts at 10 with 3 plays of 2 seconds, a primitive with begin
    // 0.5 is at 0.5 when `seconds` is 15.
    double begin;
    const AnimationPrimitive* p;
    double at;
  };
  std::vector<Timed> ordered;
  for (const EffectAnimation& effect : effects) {
    const double played = PlayedSeconds(effect, seconds - effect.start);
    for (const AnimationPrimitive& p : effect.primitives)
      ordered.push_back({effect.start + p.begin, &p, played - p.begin});
  }
  // Stable, so primitives that begin together keep the order of their effects and the later one
  // wins.
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const Timed& l, const Timed& r) { return l.begin < r.begin; });
  for (const Timed& timed : ordered) {
    double progress = 0;
    // A primitive that has not begun, or has ended without holding, is passed over, so the
    // attribute falls back to what the others or the shape itself give.
    if (WhyNotDrawn(*timed.p).empty() && Progress(*timed.p, timed.at, &progress))
      Apply(*timed.p, progress, &a);
  }
  SpriteFrame frame;
  frame.visible = a.visible && a.opacity * a.filterOpacity > 0 && a.mask.progress > 0;
  frame.centreX = a.x + a.moveX;
  frame.centreY = a.y + a.moveY;
  // An animated size becomes a factor on the shape's own: width 0.4 brought to 0.2, scaled by 1.5,
  // gives 0.75. A box without width, such as an upright line, has nothing to divide by and keeps
  // 1.
  frame.scaleX = (box.width > 0 ? a.width / box.width : 1) * a.scaleX;
  frame.scaleY = (box.height > 0 ? a.height / box.height : 1) * a.scaleY;
  frame.angle = a.rotate + a.turn;
  // Each part is clamped by itself, so a formula that overshoots 1 cannot make up for a fade.
  frame.opacity = Clamp01(a.opacity) * Clamp01(a.filterOpacity);
  frame.mask = a.mask;
  return frame;
}
