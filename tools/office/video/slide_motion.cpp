#include "video/slide_motion.h"

#include <algorithm>
#include <cmath>
#include <com/sun/star/animations/AnimationCalcMode.hpp>
#include <com/sun/star/animations/AnimationFill.hpp>
#include <com/sun/star/animations/AnimationNodeType.hpp>
#include <com/sun/star/animations/AnimationTransformType.hpp>
#include <com/sun/star/animations/Timing.hpp>
#include <com/sun/star/animations/TransitionType.hpp>
#include <com/sun/star/animations/ValuePair.hpp>
#include <com/sun/star/animations/XAnimate.hpp>
#include <com/sun/star/animations/XAnimateMotion.hpp>
#include <com/sun/star/animations/XAnimateTransform.hpp>
#include <com/sun/star/animations/XAnimationNode.hpp>
#include <com/sun/star/animations/XAnimationNodeSupplier.hpp>
#include <com/sun/star/animations/XAudio.hpp>
#include <com/sun/star/animations/XCommand.hpp>
#include <com/sun/star/animations/XTransitionFilter.hpp>
#include <com/sun/star/awt/Rectangle.hpp>
#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/beans/XPropertySetInfo.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/presentation/AnimationSpeed.hpp>
#include <com/sun/star/presentation/EffectCommands.hpp>
#include <com/sun/star/presentation/EffectNodeType.hpp>
#include <com/sun/star/presentation/EffectPresetClass.hpp>
#include <com/sun/star/presentation/ParagraphTarget.hpp>
#include <cppuhelper/exc_hlp.hxx>
#include <cstdio>

#include "uno/uno_text.h"

using namespace css;

namespace {

std::vector<uno::Reference<animations::XAnimationNode>> Children(
    const uno::Reference<animations::XAnimationNode>& node) {
  std::vector<uno::Reference<animations::XAnimationNode>> children;
  uno::Reference<container::XEnumerationAccess> access(node, uno::UNO_QUERY);
  if (!access.is()) return children;
  uno::Reference<container::XEnumeration> items = access->createEnumeration();
  while (items.is() && items->hasMoreElements()) {
    uno::Reference<animations::XAnimationNode> child(items->nextElement(), uno::UNO_QUERY);
    if (child.is()) children.push_back(child);
  }
  return children;
}

// A node's begin or duration in seconds; `fallback` where it is not a plain number (indefinite, an
// event, the media's own length).
double Seconds(const uno::Any& value, double fallback) {
  double seconds = 0;
  return (value >>= seconds) ? seconds : fallback;
}

// The node's user data entry `name` ("node-type", "preset-class", "preset-id").
uno::Any UserData(const uno::Reference<animations::XAnimationNode>& node, const char* name) {
  const uno::Sequence<beans::NamedValue> data = node->getUserData();
  for (sal_Int32 i = 0; i < data.getLength(); ++i) {
    if (data[i].Name.equalsAscii(name)) return data[i].Value;
  }
  return uno::Any();
}

sal_Int16 Int16Data(const uno::Reference<animations::XAnimationNode>& node, const char* name) {
  sal_Int16 value = -1;
  UserData(node, name) >>= value;
  return value;
}

// How long the effect's own animations run, from the effect's start.
double EffectSeconds(const uno::Reference<animations::XAnimationNode>& effect) {
  double longest = 0;
  for (const auto& child : Children(effect)) {
    longest = std::max(longest, Seconds(child->getBegin(), 0) + Seconds(child->getDuration(), 0));
  }
  return longest;
}

// A value of a node as the evaluator reads it: a number, a formula, "a,b" for a pair, "visible" or
// "hidden"; "" for anything else.
std::string ValueText(const uno::Any& value) {
  double number = 0;
  rtl::OUString text;
  bool flag = false;
  animations::ValuePair pair;
  char buffer[64];
  if (value >>= number) {
    std::snprintf(buffer, sizeof buffer, "%.10g", number);
    return buffer;
  }
  if (value >>= text) return Utf8(text);
  if (value >>= flag) return flag ? "visible" : "hidden";
  if (value >>= pair) return ValueText(pair.First) + "," + ValueText(pair.Second);
  return "";
}

// LibreOffice names the attributes as its shapes' properties ("X", "Width", "CharColor"); the
// evaluator knows the geometric ones by their SMIL names.
std::string AttributeName(const rtl::OUString& name) {
  const std::string utf8 = Utf8(name);
  for (const char* known : {"x", "y", "width", "height", "opacity", "rotate", "visibility"}) {
    if (rtl::OUString::createFromAscii(known).equalsIgnoreAsciiCase(name)) return known;
  }
  return utf8;
}

// The node's kind; false, with the attribute naming what it is, for a node that the evaluator does not
// play.
bool ReadNodeKind(const uno::Reference<animations::XAnimationNode>& node, AnimationPrimitive* p) {
  switch (node->getType()) {
    case animations::AnimationNodeType::SET:
      p->kind = AnimationNodeKind::kSet;
      return true;
    case animations::AnimationNodeType::ANIMATE:
      p->kind = AnimationNodeKind::kAnimate;
      return true;
    case animations::AnimationNodeType::ANIMATEMOTION:
      p->kind = AnimationNodeKind::kMotion;
      return true;
    case animations::AnimationNodeType::ANIMATECOLOR:
      p->kind = AnimationNodeKind::kColor;
      return true;
    case animations::AnimationNodeType::ANIMATETRANSFORM:
      p->kind = AnimationNodeKind::kTransform;
      return true;
    case animations::AnimationNodeType::TRANSITIONFILTER:
      p->kind = AnimationNodeKind::kFilter;
      return true;
    case animations::AnimationNodeType::ITERATE:
      p->attribute = "an iteration (text by word or letter)";
      return false;
    default:
      p->attribute = "a node of type " + std::to_string(node->getType());
      return false;
  }
}

// What an animate node animates and how: its attribute, values, motion path, transform, filter.
void ReadAnimate(const uno::Reference<animations::XAnimationNode>& node,
                 const uno::Reference<animations::XAnimate>& animate, AnimationPrimitive* p) {
  p->attribute = AttributeName(animate->getAttributeName());
  for (const uno::Any& value : animate->getValues()) p->values.push_back(ValueText(value));
  for (double time : animate->getKeyTimes()) p->keyTimes.push_back(time);
  p->from = ValueText(animate->getFrom());
  p->to = ValueText(animate->getTo());
  p->by = ValueText(animate->getBy());
  p->formula = Utf8(animate->getFormula());
  p->discrete = animate->getCalcMode() == animations::AnimationCalcMode::DISCRETE;
  uno::Reference<animations::XAnimateMotion> motion(node, uno::UNO_QUERY);
  if (motion.is()) p->path = ValueText(motion->getPath());
  uno::Reference<animations::XAnimateTransform> transform(node, uno::UNO_QUERY);
  if (transform.is()) {
    const sal_Int16 type = transform->getTransformType();
    p->attribute = type == animations::AnimationTransformType::SCALE       ? "scale"
                   : type == animations::AnimationTransformType::ROTATE    ? "rotate"
                   : type == animations::AnimationTransformType::TRANSLATE ? "translate"
                                                                           : "skew";
  }
  uno::Reference<animations::XTransitionFilter> filter(node, uno::UNO_QUERY);
  if (filter.is()) {
    p->filterType = filter->getTransition();
    p->filterSubtype = filter->getSubtype();
    p->out = !filter->getMode();
    p->reverse = !filter->getDirection();
  }
}

// One node of an effect as plain data.
AnimationPrimitive ReadPrimitive(const uno::Reference<animations::XAnimationNode>& node,
                                 sal_Int16 effectFill) {
  AnimationPrimitive p;
  p.begin = Seconds(node->getBegin(), 0);
  p.seconds = Seconds(node->getDuration(), 0);
  p.accelerate = node->getAcceleration();
  p.decelerate = node->getDecelerate();
  p.autoReverse = node->getAutoReverse();
  sal_Int16 fill = node->getFill();
  if (fill == animations::AnimationFill::DEFAULT) fill = effectFill;
  p.hold = fill != animations::AnimationFill::REMOVE;
  uno::Reference<animations::XAnimate> animate(node, uno::UNO_QUERY);
  if (ReadNodeKind(node, &p) && animate.is()) ReadAnimate(node, animate, &p);
  return p;
}

// How many times the effect plays: a number, or "indefinite" (until the slide ends; also "until the
// next click", which the video takes as the slide's end).
double RepeatCount(const uno::Reference<animations::XAnimationNode>& effect) {
  const uno::Any value = effect->getRepeatCount();
  double count = 1;
  animations::Timing timing = animations::Timing_MEDIA;
  if (value >>= count) return count;
  if ((value >>= timing) && timing == animations::Timing_INDEFINITE) return HUGE_VAL;
  return 1;
}

// The effect's nodes, but its sounds and commands (read as media).
EffectAnimation ReadAnimation(const uno::Reference<animations::XAnimationNode>& effect) {
  EffectAnimation animation;
  animation.repeat = RepeatCount(effect);
  sal_Int16 fill = effect->getFill();
  if (fill == animations::AnimationFill::DEFAULT) fill = animations::AnimationFill::HOLD;
  for (const auto& child : Children(effect)) {
    const sal_Int16 type = child->getType();
    if (type == animations::AnimationNodeType::AUDIO || type == animations::AnimationNodeType::COMMAND)
      continue;
    animation.primitives.push_back(ReadPrimitive(child, fill));
  }
  return animation;
}

// Whether the effect does more than show, hide or fade its target, with a node that can be drawn.
bool IsMovingEffect(const EffectAnimation& animation) {
  for (const AnimationPrimitive& p : animation.primitives) {
    if (!WhyNotDrawn(p).empty() || p.attribute == "visibility") continue;
    if (p.kind == AnimationNodeKind::kFilter && FilterIsDrawn(p.filterType, p.filterSubtype) &&
        FilterMask(p.filterType, p.filterSubtype, p.reverse) == MaskKind::kNone)
      continue;  // a fade: the pictures cross-fade
    return true;
  }
  return false;
}

// Whether the effect is of the fade or dissolve family: by its preset, or by the transition filter it runs.
bool IsFadeFamily(const uno::Reference<animations::XAnimationNode>& effect) {
  rtl::OUString preset;
  UserData(effect, "preset-id") >>= preset;
  if (preset.indexOf("fade") >= 0 || preset.indexOf("dissolve") >= 0) return true;
  for (const auto& child : Children(effect)) {
    uno::Reference<animations::XTransitionFilter> filter(child, uno::UNO_QUERY);
    if (filter.is() && (filter->getTransition() == animations::TransitionType::FADE ||
                        filter->getTransition() == animations::TransitionType::DISSOLVE))
      return true;
  }
  return false;
}

// The shape or paragraph that the effect's animations work on, into `target`; false when none names one.
bool EffectTarget(const uno::Reference<animations::XAnimationNode>& effect, MotionTarget* target) {
  for (const auto& child : Children(effect)) {
    uno::Reference<animations::XAnimate> animate(child, uno::UNO_QUERY);
    if (!animate.is()) continue;
    const uno::Any value = animate->getTarget();
    presentation::ParagraphTarget paragraph;
    if (value >>= paragraph) {
      target->shape = paragraph.Shape;
      target->paragraph = paragraph.Paragraph;
    } else {
      value >>= target->shape;
      target->paragraph = -1;
    }
    if (target->shape.is()) return true;
  }
  return false;
}

int TargetIndex(std::vector<MotionTarget>* targets, const MotionTarget& target) {
  for (std::size_t i = 0; i < targets->size(); ++i) {
    if ((*targets)[i].shape == target.shape && (*targets)[i].paragraph == target.paragraph)
      return static_cast<int>(i);
  }
  targets->push_back(target);
  return static_cast<int>(targets->size() - 1);
}

// The sounds that the effect starts: "play" commands on media shapes, and audio nodes (the effect's
// own sound), at the effect's start plus their own delay.
void ReadEffectMedia(const uno::Reference<animations::XAnimationNode>& effect, int step, double begin,
                     SlideMotion* motion) {
  std::vector<uno::Reference<animations::XAnimationNode>> nodes = Children(effect);
  nodes.insert(nodes.begin(), effect);
  for (const auto& node : nodes) {
    MediaStart media;
    media.step = step;
    media.begin = begin + (node == effect ? 0.0 : Seconds(node->getBegin(), 0));
    uno::Reference<animations::XCommand> command(node, uno::UNO_QUERY);
    uno::Reference<animations::XAudio> audio(node, uno::UNO_QUERY);
    if (command.is() && command->getCommand() == presentation::EffectCommands::PLAY) {
      command->getTarget() >>= media.shape;
    } else if (audio.is()) {
      const uno::Any source = audio->getSource();
      if (!(source >>= media.url)) source >>= media.shape;
      animations::Timing repeat = animations::Timing_MEDIA;
      media.loop = (audio->getRepeatCount() >>= repeat) && repeat == animations::Timing_INDEFINITE;
    }
    if (media.shape.is() || !media.url.isEmpty()) motion->media.push_back(media);
  }
}

// The main sequence: a list of click groups, each a list of parallel groups (after-previous chains,
// each starting at its own offset), each a list of effects with their own delays.
// A line for each node that the video does not draw, once per node and preset, and for an effect
// on a paragraph that moves (a paragraph is not drawn on its own: its state changes at the start).
void NoteUnrendered(const uno::Reference<animations::XAnimationNode>& effect, const BuildEffect& built,
                    const MotionTarget& target, std::vector<std::string>* notes) {
  rtl::OUString preset;
  UserData(effect, "preset-id") >>= preset;
  auto note = [notes](const std::string& line) {
    if (std::find(notes->begin(), notes->end(), line) == notes->end()) notes->push_back(line);
  };
  const std::string name = "the effect \"" + Utf8(preset) + "\"";
  for (const AnimationPrimitive& p : built.animation.primitives) {
    const std::string why = WhyNotDrawn(p);
    if (!why.empty()) note(name + " is not rendered in full: its " + why + " is left out");
  }
  if (built.moves && target.paragraph >= 0 && !target.onPage)
    note(name + " on a paragraph in a group is not rendered (" +
         (built.kind == EffectKind::kOther ? "the paragraph stays as it is" : "a cut at its start") + ")");
}

void ReadMainSequence(const uno::Reference<beans::XPropertySet>& page,
                      const uno::Reference<animations::XAnimationNode>& sequence, SlideMotion* motion,
                      std::vector<std::string>* notes) {
  int step = 0;
  for (const auto& click : Children(sequence)) {
    const auto groups = Children(click);
    bool clicked = false;
    for (const auto& group : groups) {
      for (const auto& effect : Children(group)) {
        clicked = Int16Data(effect, "node-type") == presentation::EffectNodeType::ON_CLICK;
        break;
      }
      break;
    }
    // Effects before the first click start with the slide; each click group after that is a step.
    if (clicked || step > 0) ++step;
    for (const auto& group : groups) {
      const double groupBegin = Seconds(group->getBegin(), 0);
      for (const auto& effect : Children(group)) {
        const double begin = groupBegin + Seconds(effect->getBegin(), 0);
        ReadEffectMedia(effect, step, begin, motion);
        MotionTarget target;
        if (!EffectTarget(effect, &target)) continue;
        target.onPage = PageShapeIndex(page, target.shape) >= 0;
        BuildEffect built;
        built.step = step;
        built.begin = begin;
        built.seconds = EffectSeconds(effect);
        const sal_Int16 presetClass = Int16Data(effect, "preset-class");
        built.kind = presetClass == presentation::EffectPresetClass::ENTRANCE ? EffectKind::kEntrance
                     : presetClass == presentation::EffectPresetClass::EXIT   ? EffectKind::kExit
                                                                              : EffectKind::kOther;
        built.fades = IsFadeFamily(effect);
        built.target = TargetIndex(&motion->targets, target);
        built.animation = ReadAnimation(effect);
        built.moves = IsMovingEffect(built.animation);
        NoteUnrendered(effect, built, target, notes);
        motion->plan.effects.push_back(built);
      }
    }
  }
  motion->plan.clickSteps = step;
}

double TransitionSeconds(const uno::Reference<beans::XPropertySet>& page) {
  const double seconds = OptionalProperty<double>(page, "TransitionDuration", -1);
  if (seconds > 0) return seconds;
  switch (
      OptionalProperty<presentation::AnimationSpeed>(page, "Speed", presentation::AnimationSpeed_MEDIUM)) {
    case presentation::AnimationSpeed_SLOW:
      return 3.0;
    case presentation::AnimationSpeed_FAST:
      return 1.0;
    default:
      return 2.0;
  }
}

std::string CaughtText() {
  const uno::Any caught = cppu::getCaughtException();
  uno::Exception e;
  caught >>= e;
  return Utf8(caught.getValueTypeName()) + (e.Message.isEmpty() ? "" : ": " + Utf8(e.Message));
}

// The transition into the slide and its sound; a cross-fade where it cannot be read.
void ReadTransition(const uno::Reference<beans::XPropertySet>& page, SlideMotion* motion,
                    std::vector<std::string>* notes) {
  try {
    const sal_Int16 type = OptionalProperty<sal_Int16>(page, "TransitionType", 0);
    motion->plan.transition = XfadeTransitionFor(
        type, OptionalProperty<sal_Int16>(page, "TransitionSubtype", 0),
        OptionalProperty<bool>(page, "TransitionDirection", true),
        static_cast<std::uint32_t>(OptionalProperty<sal_Int32>(page, "TransitionFadeColor", 0)));
    if (!motion->plan.transition.empty()) motion->plan.transitionSeconds = TransitionSeconds(page);
    // The transition sound: a URL, or a flag that stops the sounds before it (nothing to play).
    MediaStart sound;
    sound.withTransition = true;
    const rtl::OUString soundKey("Sound");
    if (page->getPropertySetInfo()->hasPropertyByName(soundKey) &&
        (page->getPropertyValue(soundKey) >>= sound.url)) {
      sound.loop = OptionalProperty<bool>(page, "LoopSound", false);
      if (!sound.url.isEmpty()) motion->media.push_back(sound);
    }
  } catch (const uno::Exception&) {
    notes->push_back("its transition cannot be read (" + CaughtText() + "); it cross-fades");
    motion->plan.transition = "fade";
    motion->plan.transitionSeconds = 1.0;
  }
}

// The slide's effects from its animation tree; none (a still, with its transition sound only) where
// the tree cannot be read.
void ReadAnimations(const uno::Reference<beans::XPropertySet>& page, SlideMotion* motion,
                    std::vector<std::string>* notes) {
  try {
    uno::Reference<animations::XAnimationNodeSupplier> supplier(page, uno::UNO_QUERY);
    const uno::Reference<animations::XAnimationNode> root =
        supplier.is() ? supplier->getAnimationNode() : uno::Reference<animations::XAnimationNode>();
    for (const auto& sequence : root.is() ? Children(root) : decltype(Children(root))()) {
      const sal_Int16 type = Int16Data(sequence, "node-type");
      if (type == presentation::EffectNodeType::MAIN_SEQUENCE) {
        ReadMainSequence(page, sequence, motion, notes);
      } else if (type == presentation::EffectNodeType::INTERACTIVE_SEQUENCE) {
        // Nobody clicks on a shape in a video: what a click on it starts never plays.
        const std::string note = "its effects started by a click on a shape (a trigger) are left out";
        if (std::find(notes->begin(), notes->end(), note) == notes->end()) notes->push_back(note);
      }
    }
  } catch (const uno::Exception&) {
    notes->push_back("its animations cannot be read (" + CaughtText() + "); it shows as a still");
    motion->plan.effects.clear();
    motion->plan.clickSteps = 0;
    motion->targets.clear();
    motion->media.erase(std::remove_if(motion->media.begin(), motion->media.end(),
                                       [](const MediaStart& m) { return !m.withTransition; }),
                        motion->media.end());
  }
}

// Each target's box in fractions of the page. A shape has a box; so has a paragraph, its shape's
// (drawn from a copy of the deck, which finds the shape only among the page's own).
void ReadTargetBoxes(const uno::Reference<beans::XPropertySet>& page, SlideMotion* motion) {
  const double width = OptionalProperty<sal_Int32>(page, "Width", 0),
               height = OptionalProperty<sal_Int32>(page, "Height", 0);
  for (const MotionTarget& target : motion->targets) {
    SpriteBox box;
    uno::Reference<beans::XPropertySet> shape(target.shape, uno::UNO_QUERY);
    awt::Rectangle bounds;
    if ((target.paragraph < 0 || target.onPage) && shape.is() && width > 0 && height > 0 &&
        shape->getPropertySetInfo()->hasPropertyByName("BoundRect") &&
        (shape->getPropertyValue("BoundRect") >>= bounds) && bounds.Width > 0 && bounds.Height > 0) {
      box = {bounds.X / width, bounds.Y / height, bounds.Width / width, bounds.Height / height};
    }
    motion->plan.targetBoxes.push_back(box);
  }
}

}  // namespace

SlideMotion ReadSlideMotion(const uno::Reference<beans::XPropertySet>& page,
                            std::vector<std::string>* notes) {
  SlideMotion motion;
  ReadTransition(page, &motion, notes);
  ReadAnimations(page, &motion, notes);
  motion.plan.targetCount = static_cast<int>(motion.targets.size());
  ReadTargetBoxes(page, &motion);
  return motion;
}

sal_Int32 PageShapeIndex(const uno::Reference<beans::XPropertySet>& page, const uno::Reference<drawing::XShape>& shape) {
  uno::Reference<container::XIndexAccess> shapes(page, uno::UNO_QUERY_THROW);
  for (sal_Int32 i = 0; i < shapes->getCount(); ++i) {
    uno::Reference<drawing::XShape> candidate(shapes->getByIndex(i), uno::UNO_QUERY);
    if (candidate == shape) return i;
  }
  return -1;
}

bool HidesParagraphs(const std::vector<MotionTarget>& targets, const std::vector<bool>& shown) {
  for (std::size_t i = 0; i < targets.size() && i < shown.size(); ++i)
    if (!shown[i] && targets[i].paragraph >= 0) return true;
  return false;
}

BuildState::BuildState(const std::vector<MotionTarget>& targets, const std::vector<bool>& shown) {
  for (std::size_t i = 0; i < targets.size() && i < shown.size(); ++i) {
    if (shown[i] || targets[i].paragraph >= 0) continue;
    uno::Reference<beans::XPropertySet> shape(targets[i].shape, uno::UNO_QUERY);
    const rtl::OUString key = "Visible";
    if (!shape.is() || !shape->getPropertySetInfo()->hasPropertyByName(key)) continue;
    saved_.push_back({shape, shape->getPropertyValue(key)});
    shape->setPropertyValue(key, uno::Any(false));
  }
}

BuildState::~BuildState() {
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
    try {
      it->shape->setPropertyValue("Visible", it->visible);
    } catch (const uno::Exception&) {
      // the document is only read and closes after the export: a value left changed harms nothing
    }
  }
}
