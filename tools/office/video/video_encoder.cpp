#include "video/video_encoder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <utility>

#include "transcode/ffmpeg_probe.h"
#include "util/text_lines.h"
#include "video/plan_gate.h"

namespace {

std::string FrameSeconds(std::int64_t frames, int framesPerSecond) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", static_cast<double>(frames) / framesPerSecond);
  return text;
}

// What a deck's medium is opened with: only audio and video containers, only as a local file. ffmpeg's
// other inputs would read whatever a link names: a text file drawn as pictures, a playlist or a
// concat list that pulls in further files, an image sequence.
std::vector<std::string> MediaInput(const std::string& file) {
  return {"-format_whitelist",
          "mov,asf,avi,matroska,mp3,wav,w64,ogg,flac,aac,ac3,mpeg,mpegts,aiff,caf,flv,amr",
          "-protocol_whitelist",
          "file",
          "-i",
          "file:" + file};
}

}  // namespace

std::vector<LinearPiece> FitLinearPieces(const std::vector<double>& values, double tolerance) {
  std::vector<LinearPiece> pieces;
  for (std::size_t i = 0; i < values.size();) {
    // The slopes of the lines from values[i] that pass within the tolerance of every value so far: an
    // interval that only narrows, so each value is looked at once.
    double low = -HUGE_VAL, high = HUGE_VAL, slope = 0;
    std::size_t j = i;
    while (j + 1 < values.size()) {
      const double frames = double(j + 1 - i);
      const double nextLow = std::max(low, (values[j + 1] - tolerance - values[i]) / frames);
      const double nextHigh = std::min(high, (values[j + 1] + tolerance - values[i]) / frames);
      if (nextLow > nextHigh) break;
      low = nextLow;
      high = nextHigh;
      // Through the last value where it can, as close to it as it can otherwise.
      slope = std::min(high, std::max(low, (values[j + 1] - values[i]) / frames));
      ++j;
    }
    pieces.push_back({i, j, values[i], slope});
    i = j + 1;
  }
  return pieces;
}

VideoFrameSize VideoFrameSizeFor(double pageWidth, double pageHeight, int lines) {
  if (!(pageWidth > 0) || !(pageHeight > 0)) return VideoFrameSizeFor(16, 9, lines);
  // Very narrow or very wide pages are held to sizes that the codec and players accept.
  const double width = std::min(std::max(lines * pageWidth / pageHeight, 16.0), 4096.0);
  return {2 * static_cast<int>(std::lround(width / 2)), lines};
}

SpritePixels SpritePixelsFor(const SpriteBox& box, VideoFrameSize size) {
  return {std::max(2, static_cast<int>(std::lround(box.width * size.width))),
          std::max(2, static_cast<int>(std::lround(box.height * size.height)))};
}

namespace {

// The pictures' part of the graph: each use of a picture is one frame of the pictures' input, split off
// into a stream of its own ("[u<n>]"); each timeline item becomes a stream "[s<i>]", a still held for
// its frames or a join whose two pictures cross over.
struct PictureChains {
  std::vector<int> order;  // the picture of each use, in the order the encoder reads them
  std::string chains;
  std::string joined;  // "[s0][s1]...", the items in order
  int uses = 0;
};

// A join's two pictures, each already held for its frames (a frame per frame time), cross over. The
// plain cross-fade, the commonest join, is the incoming picture laid over the outgoing one with a
// rising opacity (IncomingFade on its stream): the same blend as xfade's fade at a quarter of its cost.
std::string JoinBlend(const TimelineItem& item, const std::string& a, const std::string& b,
                      const std::string& label, int framesPerSecond) {
  if (item.transition == "fade") return a + b + "overlay=format=yuv420:eof_action=pass" + label + ";\n";
  return a + b + "xfade=transition=" + item.transition + ":duration=" + FrameSeconds(item.frames, framesPerSecond) +
         ":offset=0" + label + ";\n";
}

std::string IncomingFade(const TimelineItem& item, int framesPerSecond) {
  if (item.transition != "fade") return "";
  return ",format=yuva420p,fade=t=in:st=0:d=" + FrameSeconds(item.frames, framesPerSecond) + ":alpha=1";
}

// A value per frame as an expression of the frame number `n`: the straight pieces that fit the values
// within `tolerance`, chosen by a balanced tree of comparisons.
std::string FramesExpression(const std::vector<double>& values, const std::string& n, double tolerance) {
  const std::vector<LinearPiece> pieces = FitLinearPieces(values, tolerance);
  auto number = [](double v) {
    char text[32];
    // Enough digits that a slope stays within a tolerance over a million frames.
    std::snprintf(text, sizeof text, "%.10g", v);
    return std::string(text);
  };
  std::function<std::string(std::size_t, std::size_t)> tree = [&](std::size_t from, std::size_t to) {
    if (from + 1 == to) {
      const LinearPiece& p = pieces[from];
      if (p.slope == 0) return number(p.start);
      return "(" + number(p.start) + "+" + number(p.slope) + "*(" + n + "-" + std::to_string(p.first) + "))";
    }
    const std::size_t middle = (from + to) / 2;
    return "if(lt(" + n + "," + std::to_string(pieces[middle].first) + ")," + tree(from, middle) + "," +
           tree(middle, to) + ")";
  };
  return pieces.empty() ? "0" : tree(0, pieces.size());
}

// How closely each series of a sprite is drawn: places and sizes to a quarter of a pixel, angles to a
// tenth of a degree, opacity and mask progress to a step of an 8-bit alpha plane.
constexpr double kPixelTolerance = 0.25;
constexpr double kAngleTolerance = 0.1;
constexpr double kFractionTolerance = 1.0 / 255;

// The shown part of a mask as an expression of the pixel (X, Y of W x H) and the progress P.
std::string MaskExpression(MaskKind kind, const std::string& P) {
  const std::string u = "(X/W)", v = "(Y/H)";
  const std::string du = "abs(X/W-0.5)", dv = "abs(Y/H-0.5)";
  switch (kind) {
    case MaskKind::kWipeRight:
      return "lte(" + u + "," + P + ")";
    case MaskKind::kWipeLeft:
      return "gte(" + u + ",1-" + P + ")";
    case MaskKind::kWipeDown:
      return "lte(" + v + "," + P + ")";
    case MaskKind::kWipeUp:
      return "gte(" + v + ",1-" + P + ")";
    case MaskKind::kSplitOutVertical:
      return "lte(" + du + "," + P + "/2)";
    case MaskKind::kSplitInVertical:
      return "gte(" + du + ",(1-" + P + ")/2)";
    case MaskKind::kSplitOutHorizontal:
      return "lte(" + dv + "," + P + "/2)";
    case MaskKind::kSplitInHorizontal:
      return "gte(" + dv + ",(1-" + P + ")/2)";
    case MaskKind::kBoxOut:
      return "lte(max(" + du + "," + dv + ")," + P + "/2)";
    case MaskKind::kBoxIn:
      return "gte(max(" + du + "," + dv + "),(1-" + P + ")/2)";
    case MaskKind::kDiamondOut:
      return "lte(" + du + "+" + dv + "," + P + ")";
    case MaskKind::kDiamondIn:
      return "gte(" + du + "+" + dv + ",1-" + P + ")";
    case MaskKind::kCircleOut:
      return "lte(hypot(X/W-0.5,Y/H-0.5)," + P + "*0.7072)";
    case MaskKind::kCircleIn:
      return "gte(hypot(X/W-0.5,Y/H-0.5),(1-" + P + ")*0.7072)";
    case MaskKind::kBlindsHorizontal:
      return "lte(mod(" + v + "*6,1)," + P + ")";
    case MaskKind::kBlindsVertical:
      return "lte(mod(" + u + "*6,1)," + P + ")";
    case MaskKind::kCheckerAcross:
      return "lte(mod(" + u + "*8+0.5*mod(floor(" + v + "*8),2),1)," + P + ")";
    case MaskKind::kCheckerDown:
      return "lte(mod(" + v + "*8+0.5*mod(floor(" + u + "*8),2),1)," + P + ")";
    case MaskKind::kClock:
      return "lte(mod(atan2(X/W-0.5,0.5-Y/H)+2*PI,2*PI)/(2*PI)," + P + ")";
    default:
      return "1";
  }
}

bool IsSlideMask(MaskKind kind) {
  return kind == MaskKind::kSlideFromLeft || kind == MaskKind::kSlideFromRight ||
         kind == MaskKind::kSlideFromTop || kind == MaskKind::kSlideFromBottom;
}

// One picture held as a stream in the time base 1/(2 fps): `copies` more of its frame, the n-th at
// n * `step` ticks.
std::string HoldChain(const std::string& timeBase, std::int64_t copies, std::int64_t step) {
  return timeBase + ",loop=loop=" + std::to_string(copies) + ":size=1,setpts=N*" + std::to_string(step);
}

// Held a frame per frame time for `frames` frames: under or in something that moves.
std::string MovingHold(const std::string& timeBase, std::int64_t frames) {
  return HoldChain(timeBase, frames - 1, 2);
}

// A still of `frames` frame times as two frames: the second at half its length, where the concat
// filter needs it to hold the still for its whole length, or, closing the video, ending exactly at its end.
std::string StillHold(const std::string& timeBase, std::int64_t frames, bool last) {
  return HoldChain(timeBase, 1, last ? 2 * frames - 1 : frames);
}

// What the frames of one use of a sprite ask of its chain, series by series.
struct SpriteSeries {
  SpritePixels pixels;
  std::vector<double> opacity, angle, x, y, w, h;
  std::vector<MaskKind> masks;       // drawn on the alpha plane, in the order they first come
  MaskKind slide = MaskKind::kNone;  // the first mask that slides the content in from a side
  bool turns = false;                // turned in some frame: drawn on a square canvas that holds any angle
  bool scales = false;               // grown or shrunk in some frame
  int canvas = 0;                    // the side of that square
};

// Opacity, angle and masks of each frame.
void ReadLooks(const SpriteUse& use, SpriteSeries* series) {
  for (const SpriteFrame& f : use.frames) {
    series->opacity.push_back(f.opacity);
    series->angle.push_back(f.angle);
    series->turns = series->turns || std::fabs(std::remainder(f.angle, 360.0)) > 0.01;
    std::vector<MaskKind>& masks = series->masks;
    if (f.mask.kind != MaskKind::kNone && std::find(masks.begin(), masks.end(), f.mask.kind) == masks.end()) {
      if (!IsSlideMask(f.mask.kind))
        masks.push_back(f.mask.kind);
      else if (series->slide == MaskKind::kNone)
        series->slide = f.mask.kind;
    }
  }
}

// The size each frame draws the picture at, and where its top left corner stands.
void ReadPlaces(const SpriteUse& use, VideoFrameSize size, SpriteSeries* series) {
  const SpritePixels& pixels = series->pixels;
  series->canvas = 2 * static_cast<int>(std::ceil(std::hypot(pixels.width, pixels.height) / 2));
  const int canvasW = series->turns ? series->canvas : pixels.width;
  const int canvasH = series->turns ? series->canvas : pixels.height;
  for (const SpriteFrame& f : use.frames)
    series->scales = series->scales || std::fabs(f.scaleX - 1) > 1e-3 || std::fabs(f.scaleY - 1) > 1e-3;
  for (const SpriteFrame& f : use.frames) {
    const double sw = canvasW * std::fabs(f.scaleX), sh = canvasH * std::fabs(f.scaleY);
    const bool shown = f.visible && f.opacity > 0 && pixels.width * std::fabs(f.scaleX) >= 1 &&
                       pixels.height * std::fabs(f.scaleY) >= 1;
    // A scaled picture is held to four times the frame: a deck may ask for any scale, and the work
    // grows with the picture's size. The picture is placed by the size it is drawn at.
    series->w.push_back(series->scales ? std::min(4.0 * size.width, std::max(2.0, std::round(sw))) : canvasW);
    series->h.push_back(series->scales ? std::min(4.0 * size.height, std::max(2.0, std::round(sh)))
                                       : canvasH);
    // Far outside the frame is as good as hidden; a deck's far-away place is held there.
    const bool near = std::fabs(f.centreX) < 100 && std::fabs(f.centreY) < 100;
    series->x.push_back(shown && near ? f.centreX * size.width - series->w.back() / 2 : -100000);
    series->y.push_back(near ? f.centreY * size.height - series->h.back() / 2 : -100000);
  }
}

// The progress of mask `kind` in each frame; 2 (all shown) where another one or none holds.
std::vector<double> MaskProgress(const SpriteUse& use, MaskKind kind) {
  std::vector<double> p;
  for (const SpriteFrame& f : use.frames) p.push_back(f.mask.kind == kind ? f.mask.progress : 2);
  return p;
}

// The content slides in from a side, cut to its box: a window over the picture and a transparent
// twin beside it. `progress` is an expression of the frame number.
std::string SlideWindow(MaskKind slide, const std::string& progress, const SpritePixels& pixels) {
  const std::string W = std::to_string(pixels.width), H = std::to_string(pixels.height);
  const std::string& P = progress;
  switch (slide) {
    case MaskKind::kSlideFromBottom:
      return ",pad=" + W + ":2*" + H + ":0:" + H + ":color=black@0,crop=" + W + ":" + H + ":0:'" + H + "*" +
             P + "'";
    case MaskKind::kSlideFromTop:
      return ",pad=" + W + ":2*" + H + ":0:0:color=black@0,crop=" + W + ":" + H + ":0:'" + H + "*(1-" + P +
             ")'";
    case MaskKind::kSlideFromRight:
      return ",pad=2*" + W + ":" + H + ":" + W + ":0:color=black@0,crop=" + W + ":" + H + ":'" + W + "*" + P +
             "':0";
    default:
      return ",pad=2*" + W + ":" + H + ":0:0:color=black@0,crop=" + W + ":" + H + ":'" + W + "*(1-" + P +
             ")':0";
  }
}

// Opacity and masks change the alpha plane alone: the stream split into colour and alpha, the alpha
// multiplied, merged again. Nothing where no frame fades or is masked.
std::string AlphaSteps(const SpriteUse& use, const SpriteSeries& series, const std::string& tag) {
  const bool fades =
      std::any_of(series.opacity.begin(), series.opacity.end(), [](double o) { return o < 0.999; });
  if (!fades && series.masks.empty()) return "";
  std::string alpha = "lum(X,Y)";
  if (fades) alpha += "*(" + FramesExpression(series.opacity, "N", kFractionTolerance) + ")";
  for (MaskKind kind : series.masks)
    alpha += "*" + MaskExpression(
                       kind, "(" + FramesExpression(MaskProgress(use, kind), "N", kFractionTolerance) + ")");
  const std::string colour = "[" + tag + "c]", plane = "[" + tag + "a]", masked = "[" + tag + "m]";
  return ",split" + colour + plane + ";\n" + plane + "alphaextract,geq=lum='" + alpha + "'" + masked + ";\n" +
         colour + masked + "alphamerge";
}

// The turn and the scale of each frame; nothing for what no frame needs.
std::string TurnAndScale(const SpriteSeries& series) {
  std::string text;
  if (series.turns) {
    text += ",rotate=a='(" + FramesExpression(series.angle, "n", kAngleTolerance) +
            ")*PI/180':ow=" + std::to_string(series.canvas) + ":oh=" + std::to_string(series.canvas) +
            ":c=black@0";
  }
  if (series.scales) {
    text += ",scale=w='" + FramesExpression(series.w, "n", kPixelTolerance) + "':h='" +
            FramesExpression(series.h, "n", kPixelTolerance) + "':eval=frame";
  }
  return text;
}

// The chain that draws one use of a sprite over the stream `base`, giving `out`: the sprite's picture
// held for the stretch's frames, slid, masked and faded, turned, scaled, and laid over the base where
// its centre stands in each frame. Steps that no frame needs are left out.
std::string SpriteChain(const SpriteUse& use, const TimelineSprite& sprite, const std::string& in,
                        const std::string& base, const std::string& out, const std::string& tag,
                        VideoFrameSize size, const std::string& hold) {
  SpriteSeries series;
  series.pixels = SpritePixelsFor(sprite.box, size);
  ReadLooks(use, &series);
  ReadPlaces(use, size, &series);
  // The fifo holds the sprite's picture until its stretch asks for it: passed on at once, it would
  // make the overlay ask for its base at the start, and so every picture be read before the first
  // frame is encoded (and held in memory until its use).
  std::string text = in + "fifo,format=rgba," + hold;
  if (series.slide != MaskKind::kNone) {
    const std::string progress =
        "min(1," + FramesExpression(MaskProgress(use, series.slide), "n", kFractionTolerance) + ")";
    text += SlideWindow(series.slide, progress, series.pixels);
  }
  text += AlphaSteps(use, series, tag) + TurnAndScale(series);
  const std::string spriteLabel = "[" + tag + "]";
  text += spriteLabel + ";\n" + base + spriteLabel + "overlay=x='" +
          FramesExpression(series.x, "n", kPixelTolerance) + "':y='" +
          FramesExpression(series.y, "n", kPixelTolerance) + "':eval=frame:format=yuv420" + out + ";\n";
  return text;
}

bool IsSameFrame(const SpriteFrame& a, const SpriteFrame& b) {
  return a.visible == b.visible && a.centreX == b.centreX && a.centreY == b.centreY && a.scaleX == b.scaleX &&
         a.scaleY == b.scaleY && a.angle == b.angle && a.opacity == b.opacity && a.mask.kind == b.mask.kind &&
         a.mask.progress == b.mask.progress;
}

// Whether every sprite over the stretch stands still all through it.
bool IsStatic(const TimelineItem& item) {
  for (const SpriteUse& use : item.sprites)
    for (const SpriteFrame& frame : use.frames)
      if (!IsSameFrame(frame, use.frames.front())) return false;
  return true;
}

// Writes the pictures' part of the graph, item by item.
class PictureChainWriter {
 public:
  PictureChainWriter(const VideoTimeline& timeline, VideoFrameSize size, int framesPerSecond)
      : timeline_(timeline),
        size_(size),
        framesPerSecond_(framesPerSecond),
        // Time base 1/(2 fps): a still's second frame can then stand at half its length, which is where
        // the concat filter needs it to hold the still for its whole length.
        timeBase_("settb=1/" + std::to_string(2 * framesPerSecond)),
        spriteUsed_(timeline.sprites.size(), 0) {}

  PictureChains Write() {
    SplitSprites();
    for (std::size_t i = 0; i < timeline_.items.size(); ++i) WriteItem(i);
    return part_;
  }

 private:
  // Each sprite's picture is an input of its own, split into one stream per use.
  void SplitSprites() {
    const std::size_t firstSprite = timeline_.media.size() + 2;
    std::vector<int> spriteUses(timeline_.sprites.size(), 0);
    for (const TimelineItem& item : timeline_.items)
      for (const SpriteUse& use : item.sprites) ++spriteUses[static_cast<std::size_t>(use.sprite)];
    for (std::size_t s = 0; s < spriteUses.size(); ++s) {
      if (spriteUses[s] == 0) continue;
      part_.chains += "[" + std::to_string(firstSprite + s) + ":v]split=" + std::to_string(spriteUses[s]);
      for (int u = 0; u < spriteUses[s]; ++u)
        part_.chains += "[q" + std::to_string(s) + "u" + std::to_string(u) + "]";
      part_.chains += ";\n";
    }
  }

  // The next use of `picture`: a frame of the pictures' input, as the stream it is split into.
  std::string Use(int picture) {
    part_.order.push_back(picture);
    return "[u" + std::to_string(part_.uses++) + "]";
  }

  // `uses` drawn one over the other, from stream `first` to stream `last`.
  void DrawSprites(const std::vector<const SpriteUse*>& uses, const std::string& prefix,
                   const std::string& first, const std::string& last, const std::string& hold) {
    for (std::size_t k = 0; k < uses.size(); ++k) {
      const std::size_t s = static_cast<std::size_t>(uses[k]->sprite);
      const std::string in = "[q" + std::to_string(s) + "u" + std::to_string(spriteUsed_[s]++) + "]";
      const std::string base = k == 0 ? first : "[" + prefix + std::to_string(k) + "]";
      const std::string out = k + 1 == uses.size() ? last : "[" + prefix + std::to_string(k + 1) + "]";
      part_.chains += SpriteChain(*uses[k], timeline_.sprites[s], in, base, out,
                                  prefix + "k" + std::to_string(k), size_, hold);
    }
  }

  void WriteItem(std::size_t i) {
    const TimelineItem& item = timeline_.items[i];
    const std::string label = "[s" + std::to_string(i) + "]";
    std::vector<const SpriteUse*> over, outgoing;
    for (const SpriteUse& sprite : item.sprites) (sprite.outgoing && item.join ? outgoing : over).push_back(&sprite);
    const std::string under = over.empty() ? label : "[s" + std::to_string(i) + "b0]";
    // A sprite is held like its stretch: a frame per frame time, or the still's two frames.
    const bool last = i + 1 == timeline_.items.size();
    const bool still = !item.join && IsStatic(item);
    const std::string hold =
        still ? StillHold(timeBase_, item.frames, last) : MovingHold(timeBase_, item.frames);
    if (item.join) {
      WriteJoin(i, item, outgoing, under, hold);
    } else if (!item.sprites.empty() && !IsStatic(item)) {
      // Under a moving sprite a still has a frame per frame time.
      part_.chains += Use(item.picture) + MovingHold(timeBase_, item.frames) + under + ";\n";
    } else {
      // The last still closes the video with a frame that ends exactly at its end.
      part_.chains += Use(item.picture) + StillHold(timeBase_, item.frames, last) + under + ";\n";
    }
    DrawSprites(over, "s" + std::to_string(i) + "b", under, label, hold);
    part_.joined += label;
  }

  // The pictures are held for the join's frames, one frame per frame time, and cross over; a shape
  // that the outgoing slide leaves moved is drawn on its picture first.
  void WriteJoin(std::size_t i, const TimelineItem& item, const std::vector<const SpriteUse*>& outgoing,
                 const std::string& under, const std::string& hold) {
    const std::string held = MovingHold(timeBase_, item.frames);
    const std::string a = "[j" + std::to_string(i) + "a]", b = "[j" + std::to_string(i) + "b]";
    const std::string prefix = "j" + std::to_string(i) + "o";
    const std::string from = Use(item.from), to = Use(item.to);
    part_.chains += from + held + (outgoing.empty() ? a : "[" + prefix + "0]") + ";\n";
    DrawSprites(outgoing, prefix, "[" + prefix + "0]", a, hold);
    part_.chains += to + held + IncomingFade(item, framesPerSecond_) + b + ";\n" +
                    JoinBlend(item, a, b, under, framesPerSecond_);
  }

  const VideoTimeline& timeline_;
  VideoFrameSize size_;
  int framesPerSecond_;
  std::string timeBase_;
  std::vector<int> spriteUsed_;  // each sprite's uses drawn so far
  PictureChains part_;
};

PictureChains PictureChainsFor(const VideoTimeline& timeline, VideoFrameSize size, int framesPerSecond) {
  return PictureChainWriter(timeline, size, framesPerSecond).Write();
}

// The pictures' input scaled to the frame and cut into one stream per use.
std::string InputChain(VideoFrameSize size, int uses) {
  std::string head = "[0:v]scale=" + std::to_string(size.width) + ":" + std::to_string(size.height) +
                     ",setsar=1,format=yuv420p";
  if (uses <= 1) return head + "[u0];\n";
  head += ",segment=frames=";
  for (int u = 1; u < uses; ++u) head += (u > 1 ? "|" : "") + std::to_string(u);
  for (int u = 0; u < uses; ++u) head += "[u" + std::to_string(u) + "]";
  return head + ";\n";
}

// Inputs 2 and on are the media, in the timeline's order.
std::string MediaInputLabel(std::size_t media, const char* stream) {
  return "[" + std::to_string(media + 2) + ":" + stream + ":0]";
}

// Each movie laid over the video in its rectangle, scaled to fit and centred, from its start on the
// timeline: "[b0]" in, `out` out.
std::string MovieOverlays(const VideoTimeline& timeline, VideoFrameSize size, int framesPerSecond,
                          const std::string& out) {
  std::vector<std::size_t> movies;
  for (std::size_t i = 0; i < timeline.media.size(); ++i)
    if (timeline.media[i].picture) movies.push_back(i);
  auto pixels = [](double fraction, int whole) {
    return std::to_string(std::max(2L, 2 * std::lround(fraction * whole / 2)));
  };
  std::string text;
  for (std::size_t n = 0; n < movies.size(); ++n) {
    const TimelineMedia& movie = timeline.media[movies[n]];
    const std::string w = pixels(movie.area.width, size.width), h = pixels(movie.area.height, size.height);
    const std::string x = std::to_string(std::lround(movie.area.x * size.width));
    const std::string y = std::to_string(std::lround(movie.area.y * size.height));
    const std::string picture = "[p" + std::to_string(movies[n]) + "]";
    const std::string base = "[b" + std::to_string(n) + "]";
    const std::string next = n + 1 == movies.size() ? out : "[b" + std::to_string(n + 1) + "]";
    text += MediaInputLabel(movies[n], "v") + "scale=" + w + ":" + h +
            ":force_original_aspect_ratio=decrease,setsar=1,fps=" + std::to_string(framesPerSecond) +
            ",trim=duration=" + FrameSeconds(movie.frames, framesPerSecond) + ",setpts=PTS-STARTPTS+" +
            FrameSeconds(movie.startFrame, framesPerSecond) + "/TB" + picture + ";\n" + base + picture +
            "overlay=x=" + x + "+(" + w + "-overlay_w)/2:y=" + y + "+(" + h +
            "-overlay_h)/2:eof_action=pass:format=yuv420" + next + ";\n";
  }
  return text;
}

bool HasMovies(const VideoTimeline& timeline) {
  for (const TimelineMedia& media : timeline.media)
    if (media.picture) return true;
  return false;
}

// Each sound at its time, mixed with the silent track "[1:a]" (which sets the mix's length) into
// "[a]"; "" where the video has no sound.
std::string SoundMix(const VideoTimeline& timeline, int framesPerSecond) {
  std::string text, mixed = "[1:a]";
  int sounds = 0;
  for (std::size_t i = 0; i < timeline.media.size(); ++i) {
    const TimelineMedia& sound = timeline.media[i];
    if (!sound.sound) continue;
    const std::string label = "[m" + std::to_string(i) + "]";
    const std::int64_t delayMs = sound.startFrame * 1000 / framesPerSecond;
    text += MediaInputLabel(i, "a") +
            "aformat=sample_fmts=fltp:sample_rates=44100:channel_layouts=stereo,atrim=duration=" +
            FrameSeconds(sound.frames, framesPerSecond) +
            ",asetpts=PTS-STARTPTS,adelay=delays=" + std::to_string(delayMs) + ":all=1" + label + ";\n";
    mixed += label;
    ++sounds;
  }
  if (sounds == 0) return "";
  return text + mixed + "amix=inputs=" + std::to_string(sounds + 1) +
         ":duration=first:dropout_transition=0:normalize=0,alimiter=limit=1:level=0:latency=1[a];\n";
}

}  // namespace

EncoderScripts EncoderScriptsFor(const VideoTimeline& timeline, VideoFrameSize size, int framesPerSecond) {
  const PictureChains pictures = PictureChainsFor(timeline, size, framesPerSecond);
  const std::string concat = "concat=n=" + std::to_string(timeline.items.size()) + ":v=1:a=0";
  std::string filter = InputChain(size, pictures.uses) + pictures.chains + pictures.joined + concat;
  if (HasMovies(timeline)) {
    // A movie needs a frame per frame time under it: only then does the still picture get them (up to
    // the video's end: the last still's frame would otherwise be held once more for its length).
    filter += ",fps=" + std::to_string(framesPerSecond) +
              ",trim=end_frame=" + std::to_string(timeline.totalFrames) + "[b0];\n" +
              MovieOverlays(timeline, size, framesPerSecond, "[v]");
  } else {
    filter += "[v];\n";
  }
  filter += SoundMix(timeline, framesPerSecond);
  // Chains are separated by ";", the last one ends the graph.
  while (!filter.empty() && (filter.back() == '\n' || filter.back() == ';')) filter.pop_back();
  return {filter + "\n", pictures.order};
}

std::vector<std::string> EncoderArguments(const std::string& ffmpeg, const std::string& filterPath,
                                          const std::string& outputPath, std::int64_t totalFrames,
                                          int framesPerSecond, const std::vector<TimelineMedia>& media,
                                          const std::vector<std::string>& sprites) {
  // -xerror: a picture that cannot be decoded ends the run at once (the graph would wait for it forever)
  std::vector<std::string> args = {ffmpeg, "-nostdin", "-y", "-hide_banner", "-loglevel", "error", "-xerror",
                                   // the pictures, one PNG after another on standard input, each
                                   // encoded as it comes (the input's usual probe would first read
                                   // megabytes of them), then silence for the audio track
                                   "-probesize", "32", "-f", "png_pipe", "-i", "pipe:0", "-f", "lavfi", "-t",
                                   FrameSeconds(totalFrames, framesPerSecond), "-i",
                                   "anullsrc=channel_layout=stereo:sample_rate=44100"};
  bool mixed = false;
  for (const TimelineMedia& file : media) {
    // a looping one is read over and over; the graph cuts it to its stretch
    if (file.loop) args.insert(args.end(), {"-stream_loop", "-1"});
    const std::vector<std::string> input = MediaInput(file.file);
    args.insert(args.end(), input.begin(), input.end());
    mixed = mixed || file.sound;
  }
  // each sprite's picture, read as one PNG (a name is never taken for a pattern of several)
  for (const std::string& sprite : sprites)
    args.insert(args.end(), {"-f", "png_pipe", "-i", "file:" + sprite});
  const std::vector<std::string> rest = {
      "-filter_complex_script", filterPath, "-map", "[v]", "-map", mixed ? "[a]" : "1:a",
      // every frame where the graph puts it: a still is a frame, not a frame per frame time
      "-fps_mode", "passthrough", "-enc_time_base", "1/" + std::to_string(2 * framesPerSecond),
      // the audio encoder's lead-in would otherwise push the first picture late by a frame
      "-avoid_negative_ts", "disabled", "-c:v", "wmv2", "-q:v", "3", "-g", std::to_string(framesPerSecond),
      "-c:a", "wmav2", "-b:a", "64k", "-f", "asf", outputPath};
  args.insert(args.end(), rest.begin(), rest.end());
  return args;
}

PictureFeed::PictureFeed(std::vector<std::string> files, std::vector<int> uses)
    : files_(std::move(files)), uses_(std::move(uses)), drawn_(files_.size(), false) {}

void PictureFeed::Drawn(std::size_t picture) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (picture < drawn_.size()) drawn_[picture] = true;
  }
  changed_.notify_all();
}

void PictureFeed::Abandon() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    abandoned_ = true;
  }
  changed_.notify_all();
}

bool PictureFeed::Abandoned() {
  std::lock_guard<std::mutex> lock(mutex_);
  return abandoned_;
}

std::string PictureFeed::WaitFor(std::size_t k) {
  const std::size_t picture = k < uses_.size() ? static_cast<std::size_t>(uses_[k]) : files_.size();
  if (picture >= files_.size()) return "";
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return abandoned_ || drawn_[picture]; });
  return abandoned_ ? "" : files_[picture];
}

std::vector<std::string> InkBoundsArguments(const std::string& ffmpeg, const std::string& png) {
  // cropdetect on the alpha plane: its log names the first and last rows and columns above 0
  return {ffmpeg, "-nostdin", "-hide_banner", "-loglevel", "info", "-f", "png_pipe", "-i", "file:" + png,
          "-vf", "alphaextract,cropdetect=limit=0:round=2:skip=0:reset=0", "-f", "null", "-"};
}

bool ParseInkBounds(const std::string& log, InkBounds* bounds) {
  const std::size_t at = log.rfind(" x1:");
  if (at == std::string::npos) return false;
  InkBounds read;
  if (std::sscanf(log.c_str() + at, " x1:%d x2:%d y1:%d y2:%d", &read.left, &read.right, &read.top,
                  &read.bottom) != 4 ||
      read.IsEmpty())
    return false;
  *bounds = read;
  return true;
}

std::vector<std::string> MediaProbeArguments(const std::string& file) {
  std::vector<std::string> args = {"-v",
                                   "error",
                                   "-show_entries",
                                   "stream=codec_type:stream_disposition=attached_pic:format=duration",
                                   "-of",
                                   "default=noprint_wrappers=1"};
  const std::vector<std::string> input = MediaInput(file);
  args.insert(args.end(), input.begin(), input.end());
  return args;
}

std::vector<std::string> MediaDecodeArguments(const std::string& ffmpeg, const std::string& file) {
  std::vector<std::string> args = {ffmpeg, "-nostdin", "-hide_banner", "-loglevel", "error", "-xerror"};
  const std::vector<std::string> input = MediaInput(file);
  args.insert(args.end(), input.begin(), input.end());
  // The streams that the encode reads: the first picture and the first sound.
  args.insert(args.end(), {"-map", "0:v:0?", "-map", "0:a:0?", "-f", "null", "-"});
  return args;
}

MediaProbe ParseMediaProbe(const std::string& text) {
  MediaProbe probe;
  std::string type;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.compare(0, 11, "codec_type=") == 0) {
      type = line.substr(11);
      probe.sound = probe.sound || type == "audio";
    } else if (line == "DISPOSITION:attached_pic=0" && type == "video") {
      probe.picture = true;
    } else if (line.compare(0, 9, "duration=") == 0) {
      probe.seconds = ParseProbedDuration(line.substr(9));
    }
  }
  return probe;
}

std::string EncoderFailureReason(const std::string& log) {
  const std::string space = NoSpaceReason(log);
  return space.empty() ? LastNonBlankLine(log) : space;
}

std::chrono::milliseconds EncodeTimeLimit(std::int64_t totalFrames, int framesPerSecond,
                                          VideoFrameSize size) {
  // In seconds first: a frame count from any deck cannot overflow it.
  const double videoSeconds = double(totalFrames) / (framesPerSecond > 0 ? framesPerSecond : 1);
  const double scale = std::max(1.0, double(size.width) * size.height / (1280.0 * 720.0));
  return MillisecondsOf(120 + 4 * scale * videoSeconds);
}
