#include "video/video_export.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <com/sun/star/awt/Point.hpp>
#include <com/sun/star/awt/Size.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/beans/XPropertySetInfo.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XIndexReplace.hpp>
#include <com/sun/star/document/XStorageBasedDocument.hpp>
#include <com/sun/star/drawing/FillStyle.hpp>
#include <com/sun/star/drawing/LineStyle.hpp>
#include <com/sun/star/drawing/XDrawPages.hpp>
#include <com/sun/star/drawing/XDrawPagesSupplier.hpp>
#include <com/sun/star/drawing/XShape.hpp>
#include <com/sun/star/embed/ElementModes.hpp>
#include <com/sun/star/embed/XStorage.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/io/XInputStream.hpp>
#include <com/sun/star/io/XStream.hpp>
#include <com/sun/star/packages/zip/ZipFileAccess.hpp>
#include <com/sun/star/style/NumberingType.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <cstdio>
#include <fstream>
#include <map>
#include <vector>

#include "formats/zip_writer.h"
#include "system/office_sandbox.h"
#include "uno/deck_loading.h"
#include "uno/helper_error.h"
#include "uno/office_instance.h"
#include "uno/slide_content.h"
#include "uno/uno_text.h"
#include "util/debug_print.h"
#include "util/paths.h"
#include "util/printable_text.h"
#include "video/deck_copies.h"
#include "video/export_progress.h"
#include "video/plan_gate.h"
#include "video/slide_motion.h"
#include "video/slide_timings.h"
#include "video/video_chapters.h"
#include "video/video_encoder.h"

using namespace css;

namespace {

bool IsPackage(const std::string& deckPath) { return office::IsZipFile(deckPath); }

// Hands what is left in `stream` to `take` piece by piece, until it ends or `take` wants no more; the
// stream is closed after.
void PassStream(const uno::Reference<io::XInputStream>& stream, const PartPieces& take) {
  uno::Sequence<sal_Int8> chunk;
  while (stream->readBytes(chunk, 1 << 16) > 0 &&
         take(reinterpret_cast<const char*>(chunk.getConstArray()), std::size_t(chunk.getLength()))) {
  }
  stream->closeInput();
}

// The deck's parts through LibreOffice's own zip reader, as they inflate; throws uno::Exception for a
// package that it cannot open.
PackagePartStreamer PackageStreamer(const uno::Reference<uno::XComponentContext>& context,
                                    const std::string& deckPath) {
  uno::Reference<packages::zip::XZipFileAccess2> zip =
      packages::zip::ZipFileAccess::createWithURL(context, FileUrl(deckPath));
  return [zip](const std::string& name, const PartPieces& take) {
    const rtl::OUString key = rtl::OUString::fromUtf8(name.c_str());
    uno::Reference<io::XInputStream> stream;
    if (!zip->hasByName(key) || !(zip->getByName(key) >>= stream) || !stream.is()) return false;
    PassStream(stream, take);
    return true;
  };
}

// One part whole: for media, which is copied into a file.
PackagePartReader PackageReader(const uno::Reference<uno::XComponentContext>& context,
                                const std::string& deckPath) {
  const PackagePartStreamer streamPart = PackageStreamer(context, deckPath);
  return [streamPart](const std::string& name, std::string* content) {
    content->clear();
    return streamPart(name, [content](const char* data, std::size_t size) {
      content->append(data, size);
      return true;
    });
  };
}

// The deck's own slide timings; a flat XML deck is its own content, read as it comes from the file.
std::vector<SlideTiming> DeckTimings(const uno::Reference<uno::XComponentContext>& context,
                                     const std::string& deckPath) {
  if (!IsPackage(deckPath)) {
    std::ifstream in(deckPath, std::ios::binary);
    const int first = in.peek();
    if (first != '<' && first != 0xEF) return {};           // neither XML nor a package: a .ppt
    return OdpSlideTimings([&in](const PartPieces& take) {  // nothing for XML that is no flat presentation
      char piece[1 << 16];
      while (in.read(piece, sizeof piece) || in.gcount() > 0) {
        if (!take(piece, std::size_t(in.gcount()))) return;
      }
    });
  }
  try {
    const PackagePartStreamer streamPart = PackageStreamer(context, deckPath);
    std::vector<SlideTiming> timings = ReadPptxSlideTimings(streamPart);
    return timings.empty() ? ReadOdpSlideTimings(streamPart) : timings;
  } catch (const uno::Exception& e) {
    DebugLine("\"%s\" is no package that can be read (%s): LibreOffice's slide times are used",
              PrintableText(deckPath).c_str(), PrintableText(Utf8(e.Message)).c_str());
    return {};
  }
}

// LibreOffice's own view of a page's advance: whole seconds only, and nothing for a slide that
// advances "on click or after" a time. Used where the deck itself cannot be read (.ppt).
SlideTiming OfficeTiming(const uno::Reference<beans::XPropertySet>& page) {
  SlideTiming timing;
  timing.hidden = !OptionalProperty<bool>(page, "Visible", true);
  if (OptionalProperty<sal_Int32>(page, "Change", 0) == 1) {  // 2 runs the effects alone, the page waits
    const double precise = OptionalProperty<double>(page, "HighResDuration", -1);
    timing.advanceSeconds = precise >= 0 ? precise : OptionalProperty<sal_Int32>(page, "Duration", 0);
  }
  return timing;
}

class SlideVideoExport : public VideoExport {
 public:
  SlideVideoExport(std::unique_ptr<ScratchFolder> folder, std::unique_ptr<VideoEncoding> encoding,
                   ExportProgress progress)
      : folder_(std::move(folder)), encoding_(std::move(encoding)), progress_(std::move(progress)) {}
  ~SlideVideoExport() override { encoding_.reset(); }  // stops the encoder before its folder goes
  int Status() override {
    const int status = encoding_->Status();
    if (status == kVideoStatusWorking) progress_.ReportEncoding();
    if (status == kVideoStatusDone) progress_.ReportEncoded();
    // slidarex shows the helper's diagnostics under -debug only.
    if (status == kVideoStatusFailed && !reported_) {
      DebugLine("The video export failed: %s", encoding_->FailureText().c_str());
      reported_ = true;
    }
    return status;
  }

 private:
  std::unique_ptr<ScratchFolder> folder_;
  std::unique_ptr<VideoEncoding> encoding_;
  ExportProgress progress_;
  bool reported_ = false;
};


// Each page's advance time and visibility, transition and build effects. The deck's own timings are
// used where its package has them (LibreOffice keeps whole seconds only), else LibreOffice's.
std::vector<SlideMotion> ReadDeckMotion(const VideoExportJob& job,
                                        const std::vector<uno::Reference<beans::XPropertySet>>& pages) {
  std::vector<SlideTiming> timings = DeckTimings(job.context, job.deckPath);
  if (timings.size() != pages.size()) timings.clear();
  std::vector<SlideMotion> motions;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    std::vector<std::string> notes;
    SlideMotion motion = ReadSlideMotion(pages[i], &notes);
    for (const std::string& note : notes) {
      DebugLine("Slide %zu of \"%s\": %s.", i + 1,
                PrintableText(UserPath(job.stageRoot, job.deckPath)).c_str(), PrintableText(note).c_str());
    }
    if (!motion.plan.transition.empty() || !motion.plan.effects.empty()) {
      DebugLine("Slide %zu: transition %s (%.2f s), %d click steps, %zu effects on %d targets.", i + 1,
                motion.plan.transition.empty() ? "none" : motion.plan.transition.c_str(),
                motion.plan.transitionSeconds, motion.plan.clickSteps, motion.plan.effects.size(),
                motion.plan.targetCount);
    }
    const SlideTiming office = OfficeTiming(pages[i]);
    const SlideTiming& timing = timings.empty() ? office : timings[i];
    motion.plan.hidden = timing.hidden || office.hidden;
    motion.plan.advanceSeconds = timing.advanceSeconds;
    motions.push_back(std::move(motion));
  }
  return motions;
}

// The file of each picture of the timeline: "picture-<n>.png" in `folder`.
std::vector<std::string> PictureFiles(const VideoTimeline& timeline, const ScratchFolder& folder) {
  std::vector<std::string> files;
  for (std::size_t i = 1; i <= timeline.pictures.size(); ++i)
    files.push_back(folder.Join("picture-" + std::to_string(i) + ".png"));
  return files;
}

// One picture of each state of the timeline into `files`, slide by slide, each handed to `feed` as
// it is done (the encoder reads them in the timeline's order, beside the drawing). A slide's states
// that leave paragraphs out come from copies of the deck after its other states, drawn from what hides
// least to what hides most, so that one copy serves a slide's states one after another.
void RenderPictures(const VideoExportJob& job, const std::vector<uno::Reference<beans::XPropertySet>>& pages,
                    const std::vector<SlideMotion>& motions, const VideoTimeline& timeline,
                    const std::vector<std::string>& files, VideoFrameSize size, const ExportProgress& progress,
                    DeckCopies* copies, PictureFeed* feed) {
  const auto hides = [&timeline](std::size_t i) {
    const std::vector<bool>& shown = timeline.pictures[i].shown;
    return std::count(shown.begin(), shown.end(), false);
  };
  std::size_t done = 0;
  for (std::size_t first = 0, end; first < files.size(); first = end) {
    const int slideNumber = timeline.pictures[first].slide;
    for (end = first; end < files.size() && timeline.pictures[end].slide == slideNumber;) ++end;
    const std::size_t slide = static_cast<std::size_t>(slideNumber);
    std::vector<std::size_t> fromCopies;
    for (std::size_t i = first; i < end; ++i) {
      if (HidesParagraphs(motions[slide].targets, timeline.pictures[i].shown)) {
        fromCopies.push_back(i);
        continue;
      }
      BuildState state(motions[slide].targets, timeline.pictures[i].shown);
      uno::Reference<lang::XComponent> page(pages[slide], uno::UNO_QUERY_THROW);
      if (!RenderPagePicture(job.context, page, files[i], size.width, size.height,
                             PictureUse::kVideoFrame))
        throw SaveError("LibreOffice could not render slide " + std::to_string(slide + 1) + " as a picture");
      feed->Drawn(i);
      progress.PictureRendered(++done, files.size());
    }
    std::stable_sort(fromCopies.begin(), fromCopies.end(),
                     [&hides](std::size_t a, std::size_t b) { return hides(a) < hides(b); });
    for (std::size_t i : fromCopies) {
      copies->RenderState(pages, slide, motions[slide].targets, timeline.pictures[i].shown,
                          files[i], size);
      feed->Drawn(i);
      progress.PictureRendered(++done, files.size());
    }
  }
}

// A moving paragraph's picture, made before the plan, by its slide and target.
using ParagraphPictures = std::map<std::pair<int, int>, std::string>;

// Each moving paragraph drawn alone, cut to its own lines: the slide show moves, masks and scales a
// paragraph by its own bounds, not by its text box's. Its box in the plan becomes those bounds.
ParagraphPictures MeasureParagraphs(const std::vector<uno::Reference<beans::XPropertySet>>& pages,
                                    std::vector<SlideMotion>* motions, const ScratchFolder& folder,
                                    VideoFrameSize size, DeckCopies* copies) {
  ParagraphPictures pictures;
  for (std::size_t slide = 0; slide < motions->size(); ++slide) {
    SlideMotion& motion = (*motions)[slide];
    if (motion.plan.hidden) continue;
    for (const BuildEffect& effect : motion.plan.effects) {
      const std::size_t t = static_cast<std::size_t>(effect.target);
      if (!effect.moves || t >= motion.targets.size() || motion.targets[t].paragraph < 0 ||
          motion.plan.targetBoxes[t].width <= 0 || pictures.count({int(slide), int(t)}))
        continue;
      SpriteBox& box = motion.plan.targetBoxes[t];
      const SpritePixels pixels = SpritePixelsFor(box, size);
      const std::string path =
          folder.Join("paragraph-" + std::to_string(slide + 1) + "-" + std::to_string(t + 1) + ".png");
      if (!copies->RenderParagraph(pages[slide], slide, motion.targets[t], path, pixels)) continue;
      pictures[{int(slide), int(t)}] = path;
      InkBounds ink;
      if (!CropToInk("ffmpeg", path, &ink)) continue;
      const double across = box.width / pixels.width, down = box.height / pixels.height;
      box = {box.x + ink.left * across, box.y + ink.top * down, (ink.right - ink.left + 1) * across,
             (ink.bottom - ink.top + 1) * down};
    }
  }
  return pictures;
}

// Each sprite's picture: the shape alone, transparent around it, at the video's scale, named
// "sprite-<n>.png" in `folder`.
std::vector<std::string> RenderSprites(const VideoExportJob& job,
                                       const std::vector<uno::Reference<beans::XPropertySet>>& pages,
                                       const std::vector<SlideMotion>& motions, const VideoTimeline& timeline,
                                       const ScratchFolder& folder, VideoFrameSize size,
                                       const ParagraphPictures& paragraphs, DeckCopies* copies) {
  std::vector<std::string> paths;
  for (const TimelineSprite& sprite : timeline.sprites) {
    paths.push_back(folder.Join("sprite-" + std::to_string(paths.size() + 1) + ".png"));
    const MotionTarget& target =
        motions[static_cast<std::size_t>(sprite.slide)].targets[static_cast<std::size_t>(sprite.target)];
    const SpritePixels pixels = SpritePixelsFor(sprite.box, size);
    const std::size_t slide = static_cast<std::size_t>(sprite.slide);
    uno::Reference<lang::XComponent> shape(target.shape, uno::UNO_QUERY_THROW);
    const auto measured = paragraphs.find({sprite.slide, sprite.target});
    if (measured != paragraphs.end() && std::rename(measured->second.c_str(), paths.back().c_str()) == 0) continue;
    if (target.paragraph >= 0 ? !copies->RenderParagraph(pages[slide], slide, target, paths.back(), pixels)
                              : !RenderPagePicture(job.context, shape, paths.back(), pixels.width, pixels.height,
                                                   PictureUse::kSprite))
      throw SaveError("LibreOffice could not render a shape of slide " + std::to_string(sprite.slide + 1) +
                      " as a picture");
  }
  return paths;
}

// Where the deck's media is found: local files as they are, embedded parts through LibreOffice's own
// copy of them or the deck's package (copied into the scratch folder). Nothing but a local file is
// ever opened.
class MediaFiles {
 public:
  MediaFiles(const VideoExportJob& job, const ScratchFolder& folder) : job_(job), folder_(folder) {}

  // The file of the media; empty, with `why` set, when it has none that can be played.
  std::string Find(const MediaStart& media, std::string* why) {
    rtl::OUString url = media.url;
    uno::Reference<beans::XPropertySet> shape(media.shape, uno::UNO_QUERY);
    if (shape.is()) {
      url = OptionalProperty<rtl::OUString>(shape, "MediaURL", rtl::OUString());
      const std::string copy =
          LocalPath(OptionalProperty<rtl::OUString>(shape, "PrivateTempFileURL", rtl::OUString()));
      if (!copy.empty() && IsFile(copy)) return copy;
    }
    const std::string name = Utf8(url);
    if (name.empty()) {
      *why = "a media shape without a file";
      return "";
    }
    const std::string packagePrefix = "vnd.sun.star.Package:";
    if (name.compare(0, packagePrefix.size(), packagePrefix) == 0)
      return FromPackage(name.substr(packagePrefix.size()), why);
    // A link as LibreOffice resolved it against its copy of the deck names the user's file.
    const std::string path = UserPath(job_.stageRoot, LocalPath(url));
    if (path.empty()) {
      *why = "\"" + name + "\" is not a local file";
      return "";
    }
    if (!IsFile(path)) {
      *why = "the linked file \"" + path + "\" is missing";
      return "";
    }
    return path;
  }

 private:
  static bool IsFile(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
  }

  // The path of a file: URL; empty for any other URL.
  static std::string LocalPath(const rtl::OUString& url) {
    if (!url.startsWithIgnoreAsciiCase("file:")) return "";
    rtl::OUString path;
    if (osl::FileBase::getSystemPathFromFileURL(url, path) != osl::FileBase::E_None) return "";
    return rtl::OUStringToOString(path, osl_getThreadTextEncoding()).getStr();
  }

  // A part of the loaded document's own storage: what LibreOffice imported from a .pptx or .ppt lives
  // there (under its own names), not in the file as stored.
  bool FromDocumentStorage(const std::string& part, std::string* content) {
    std::vector<uno::Reference<lang::XComponent>> opened;  // the folders opened on the way, closed after
    bool found = false;
    try {
      uno::Reference<document::XStorageBasedDocument> based(job_.document, uno::UNO_QUERY);
      uno::Reference<embed::XStorage> storage = based.is() ? based->getDocumentStorage() : nullptr;
      std::size_t start = 0;
      for (std::size_t slash = part.find('/'); storage.is() && slash != std::string::npos;
           start = slash + 1, slash = part.find('/', start)) {
        const rtl::OUString name = rtl::OUString::fromUtf8(part.substr(start, slash - start).c_str());
        storage = storage->hasByName(name) && storage->isStorageElement(name)
                      ? storage->openStorageElement(name, embed::ElementModes::READ)
                      : nullptr;
        if (storage.is()) opened.emplace_back(storage, uno::UNO_QUERY);
      }
      const rtl::OUString name = rtl::OUString::fromUtf8(part.substr(start).c_str());
      if (storage.is() && storage->hasByName(name) && storage->isStreamElement(name)) {
        uno::Reference<io::XStream> stream = storage->openStreamElement(name, embed::ElementModes::READ);
        *content = stream.is() ? ReadStream(stream->getInputStream()) : std::string();
        found = !content->empty();
      }
    } catch (const uno::Exception&) {
      found = false;
    }
    for (auto it = opened.rbegin(); it != opened.rend(); ++it) {
      try {
        if (it->is()) (*it)->dispose();
      } catch (const uno::Exception&) {
      }
    }
    return found;
  }

  std::string FromPackage(const std::string& part, std::string* why) {
    std::string content;
    try {
      if (!FromDocumentStorage(part, &content) &&
          (!IsPackage(job_.deckPath) || !PackageReader(job_.context, job_.deckPath)(part, &content)))
        content.clear();
    } catch (const uno::Exception&) {
      content.clear();
    }
    if (content.empty()) {
      *why = "the deck has no part \"" + part + "\"";
      return "";
    }
    const std::size_t dot = part.find_last_of('.');
    std::string suffix =
        dot == std::string::npos || part.find('/', dot) != std::string::npos ? "" : part.substr(dot);
    if (suffix.size() > 6 ||
        suffix.find_first_not_of(".abcdefghijklmnopqrstuvwxyz0123456789") != std::string::npos)
      suffix.clear();
    const std::string path = folder_.Join("media-" + std::to_string(++copies_) + suffix);
    std::ofstream out(path, std::ios::binary);
    out << content;
    out.close();
    if (!out) {
      *why = CallFailed("write(\"" + path + "\")");
      return "";
    }
    return path;
  }

  const VideoExportJob& job_;
  const ScratchFolder& folder_;
  int copies_ = 0;
};

// Where a shape stands on its page, in fractions of the page.
MediaArea ShapeArea(const uno::Reference<drawing::XShape>& shape,
                    const uno::Reference<beans::XPropertySet>& page) {
  const double width = OptionalProperty<sal_Int32>(page, "Width", 0),
               height = OptionalProperty<sal_Int32>(page, "Height", 0);
  MediaArea area;
  if (!shape.is() || width <= 0 || height <= 0) return area;
  const awt::Point at = shape->getPosition();
  const awt::Size size = shape->getSize();
  area.x = at.X / width;
  area.y = at.Y / height;
  area.width = size.Width / width;
  area.height = size.Height / height;
  return area;
}

// Decoding runs many times faster than playing; a medium that takes longer is as good as damaged. Its
// header's length is only a claim here: no longer than the longest video counts.
std::chrono::milliseconds MediaDecodeTimeLimit(double claimedSeconds) {
  return MillisecondsOf(30 + 2 * std::min(UsableSeconds(claimedSeconds, 0), kLongestVideoSeconds));
}

// Each slide's sounds and movies, found and measured; those that cannot be played are left out with
// a line (a movie then shows as the still picture that LibreOffice draws for it).
void FindMedia(const VideoExportJob& job, const ScratchFolder& folder,
               const std::vector<uno::Reference<beans::XPropertySet>>& pages,
               std::vector<SlideMotion>* motions) {
  MediaFiles files(job, folder);
  for (std::size_t i = 0; i < motions->size(); ++i) {
    SlideMotion& motion = (*motions)[i];
    if (motion.plan.hidden) continue;
    for (const MediaStart& start : motion.media) {
      std::string why;
      const std::string file = files.Find(start, &why);
      const MediaProbe probe = file.empty() ? MediaProbe() : ProbeMedia("ffmpeg", file);
      // Only a media shape has a place for its pictures.
      const bool picture = probe.picture && start.shape.is();
      // Its length is what decodes (a header may claim weeks for a file of seconds).
      double seconds = -1;
      if (!file.empty() && (probe.seconds <= 0 || !(probe.sound || picture)))
        why = "\"" + file + "\" has no sound or pictures that ffmpeg can read";
      else if (!file.empty() &&
               (seconds = DecodedSeconds("ffmpeg", file, MediaDecodeTimeLimit(probe.seconds))) < 0)
        why = "\"" + file + "\" is damaged: ffmpeg cannot decode it to its end";
      else if (!file.empty() && seconds == 0)
        why = "\"" + file + "\" has nothing that plays";
      if (!why.empty()) {
        DebugLine("Slide %zu: media skipped: %s.", i + 1, PrintableText(why).c_str());
        continue;
      }
      const uno::Reference<beans::XPropertySet> shape(start.shape, uno::UNO_QUERY);
      SlideMedia media;
      media.file = file;
      media.seconds = seconds;
      if (std::fabs(probe.seconds - seconds) > 1)
        DebugLine("Slide %zu: \"%s\" claims %.2f s and plays %.2f s.", i + 1, file.c_str(), probe.seconds,
                  seconds);
      media.sound = probe.sound;
      media.picture = picture;
      if (picture) media.area = ShapeArea(start.shape, pages[i]);
      media.step = start.step;
      media.begin = start.begin;
      media.withTransition = start.withTransition;
      media.loop = start.loop || (shape.is() && OptionalProperty<bool>(shape, "Loop", false));
      const std::string when = media.withTransition ? "with the transition"
                               : media.step == 0    ? "with the slide"
                                                    : "on click step " + std::to_string(media.step);
      DebugLine("Slide %zu: %s \"%s\" (%.2f s)%s, %s.", i + 1, picture ? "movie" : "sound",
                PrintableText(file).c_str(), media.seconds, media.loop ? " looping" : "", when.c_str());
      motion.plan.media.push_back(media);
    }
  }
}

// When each slide plays and where its clicks fall, for a reader who lines the video up with the slide
// show (the show waits for each click, and for the move to a slide without a time of its own).
void PrintSchedule(const VideoTimeline& timeline, const std::string& deckPath) {
  for (const TimelineSlide& slide : timeline.schedule) {
    for (const TimelineSlide::CutMedia& cut : slide.cut) {
      // The slide show would play it on while nobody clicks; the video moves on by the timing rule.
      DebugLine("Slide %d of \"%s\": \"%s\" is cut where the slide ends (%.2f s of its %.2f s).",
                slide.slide + 1, PrintableText(deckPath).c_str(), PrintableText(cut.file).c_str(), cut.played,
                cut.seconds);
    }
    std::string clicks;
    for (double click : slide.clicks) {
      char text[32];
      std::snprintf(text, sizeof text, "%s%.3f s", clicks.empty() ? "" : ", ", click);
      clicks += text;
    }
    DebugLine("Slide %d plays from %.3f s to %.3f s, its transition from %.3f s; clicks at: %s; %s.",
              slide.slide + 1, slide.start, slide.end, slide.transitionStart,
              clicks.empty() ? "none" : clicks.c_str(),
              slide.advancesByItself ? "it moves on by itself" : "it moves on at a click");
  }
}

// The slides' plans past the gate: its notes as lines, its refusal as the save's failure.
std::vector<SlidePlan> GatedPlans(const std::vector<SlideMotion>& motions, double defaultSlideSeconds) {
  std::vector<SlidePlan> plans;
  for (const SlideMotion& motion : motions) plans.push_back(motion.plan);
  const GateResult gate = PassThroughGate(&plans, defaultSlideSeconds);
  for (const std::string& note : gate.notes) DebugLine("%s.", note.c_str());
  if (!gate.refusal.empty()) throw SaveError(gate.refusal);
  return plans;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The files that the encoder reads: the filter graph and the chapters; and the order in which it
// reads the pictures.
struct EncoderFiles {
  std::string filter, chapters;
  std::vector<int> uses;
};

EncoderFiles WriteEncoderFiles(const VideoExportJob& job, const ScratchFolder& folder,
                               const VideoTimeline& timeline, VideoFrameSize size) {
  const int fps = job.settings.framesPerSecond;
  const EncoderScripts scripts = EncoderScriptsFor(timeline, size, fps);
  const EncoderFiles files{folder.Join("graph.txt"), folder.Join("chapters.txt"), scripts.uses};
  const std::string chapters = FfmetadataText(ChaptersFor(timeline, SlideTitles(job.document)), fps);
  for (const auto& [path, text] :
       {std::make_pair(files.filter, scripts.filter), std::make_pair(files.chapters, chapters)}) {
    std::ofstream out(path);
    out << text;
    out.close();
    if (!out) throw SaveError(CallFailed("write(\"" + path + "\")"));
  }
  return files;
}

// The one ffmpeg run that makes the video from the files and the pictures that `feed` hands it as they
// are drawn, watched for its progress.
std::unique_ptr<VideoEncoding> StartEncoding(const VideoExportJob& job, const ScratchFolder& folder,
                                             const VideoTimeline& timeline, const EncoderFiles& files,
                                             const std::vector<std::string>& sprites, VideoFrameSize size,
                                             ExportProgress* progress, std::shared_ptr<PictureFeed> feed) {
  const int fps = job.settings.framesPerSecond;
  VideoEncoding::Job encode;
  encode.partPath = folder.Join("video.part");
  encode.outputPath = job.outputPath;
  encode.logPath = folder.Join("encoder.log");
  encode.arguments = WithChapters(EncoderArguments("ffmpeg", files.filter, encode.partPath,
                                                   timeline.totalFrames, fps, timeline.media, sprites),
                                  files.chapters);
  progress->WatchEncoder(&encode.arguments, folder.Join("progress.txt"), double(timeline.totalFrames) / fps);
  encode.timeLimit = EncodeTimeLimit(timeline.totalFrames, fps, size);
  // A video that falls short by more than a frame per slide was cut off (a full disk, a killed encoder).
  encode.expectedSeconds = double(timeline.totalFrames) / fps;
  encode.toleranceSeconds = double(timeline.shownSlides + 1) / fps;
  encode.feed = std::move(feed);
  std::string error;
  std::unique_ptr<VideoEncoding> encoding = VideoEncoding::Start(encode, &error);
  if (!encoding) throw SaveError(error);
  return encoding;
}

}  // namespace

std::unique_ptr<VideoExport> StartVideoExport(const VideoExportJob& job) {
  const std::vector<uno::Reference<beans::XPropertySet>> pages = DeckPages(job.document);
  if (pages.empty()) throw SaveError("the presentation has no slides");

  std::vector<SlideMotion> motions = ReadDeckMotion(job, pages);
  auto folder = std::make_unique<ScratchFolder>(job.scratchDir, "video-");
  FindMedia(job, *folder, pages, &motions);
  const VideoFrameSize size =
      VideoFrameSizeFor(OptionalProperty<sal_Int32>(pages[0], "Width", 0),
                        OptionalProperty<sal_Int32>(pages[0], "Height", 0), job.settings.lines);
  const auto planStart = std::chrono::steady_clock::now();
  std::vector<SlidePlan> plans = GatedPlans(motions, job.settings.defaultSlideSeconds);
  // Only now is anything drawn: the moving paragraphs, cut to their lines, give their boxes to the plan.
  DeckCopies copies(job);
  const ParagraphPictures paragraphs = MeasureParagraphs(pages, &motions, *folder, size, &copies);
  for (std::size_t i = 0; i < plans.size(); ++i) plans[i].targetBoxes = motions[i].plan.targetBoxes;
  const VideoTimeline timeline =
      PlanVideoTimeline(plans, job.settings.defaultSlideSeconds, job.settings.framesPerSecond);
  if (timeline.totalFrames == 0) throw SaveError("no slide of the presentation is shown for any time");
  DebugLine("The video is planned in %.2f s: %lld frames, %zu pictures, %zu sprites.",
            SecondsSince(planStart), static_cast<long long>(timeline.totalFrames), timeline.pictures.size(),
            timeline.sprites.size());
  PrintSchedule(timeline, UserPath(job.stageRoot, job.deckPath));

  const auto renderStart = std::chrono::steady_clock::now();
  ExportProgress progress(job.progress);
  // The sprites first: the encoder opens them as it starts, and then reads the pictures as they come.
  const std::vector<std::string> sprites =
      RenderSprites(job, pages, motions, timeline, *folder, size, paragraphs, &copies);
  const EncoderFiles files = WriteEncoderFiles(job, *folder, timeline, size);
  const std::vector<std::string> pictureFiles = PictureFiles(timeline, *folder);
  auto feed = std::make_shared<PictureFeed>(pictureFiles, files.uses);
  std::unique_ptr<VideoEncoding> encoding =
      StartEncoding(job, *folder, timeline, files, sprites, size, &progress, feed);
  RenderPictures(job, pages, motions, timeline, pictureFiles, size, progress, &copies, feed.get());
  DebugLine(
      "%zu pictures and %zu sprites rendered in %.2f s; %d copies of the deck loaded in %.2f s, "
      "their paragraphs hidden in %.2f s, drawn from in %.2f s.",
      timeline.pictures.size(), sprites.size(), SecondsSince(renderStart), copies.loads(),
      copies.loadSeconds(), copies.changeSeconds(), copies.drawSeconds());
  return std::make_unique<SlideVideoExport>(std::move(folder), std::move(encoding), std::move(progress));
}
