// LibreOffice's numbers of the transitions, for slides and for shapes alike
// (css::animations::TransitionType and TransitionSubType): the ones this program draws.
#pragma once

namespace transitions {

enum Type {
  kBarWipe = 1,
  kBoxWipe = 2,
  kFourBoxWipe = 3,
  kBarnDoorWipe = 4,
  kDiagonalWipe = 5,
  kMiscDiagonalWipe = 7,
  kIrisWipe = 12,
  kEllipseWipe = 17,
  kClockWipe = 22,
  kPinWheelWipe = 23,
  kSingleSweepWipe = 24,
  kFanWipe = 25,
  kDoubleFanWipe = 26,
  kPushWipe = 35,
  kSlideWipe = 36,
  kFade = 37,
  kRandomBarWipe = 38,
  kCheckerBoardWipe = 39,
  kDissolve = 40,
  kBlindsWipe = 41,
  kZoom = 43,
};

enum Subtype {
  kLeftToRight = 1,
  kTopToBottom = 2,
  kTopLeft = 3,
  kTopRight = 4,
  kBottomRight = 5,
  kBottomLeft = 6,
  kCornersIn = 11,
  kCornersOut = 12,
  kVertical = 13,
  kHorizontal = 14,
  kDown = 19,
  kRectangle = 25,
  kDiamond = 26,
  kCircle = 27,
  kFromLeft = 97,
  kFromTop = 98,
  kFromRight = 99,
  kFromBottom = 100,
  kFadeToColor = 102,
  kFadeFromColor = 103,
  kFadeOverColor = 104,
  kAcross = 108,
};

}  // namespace transitions
