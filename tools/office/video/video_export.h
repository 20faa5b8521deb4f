// The video export (save-as code 37): SaveAs starts it and returns; slidarex then polls its status
// until it is no longer 1 (working) or 2, and closes the document afterwards.
#pragma once

#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>

#include "util/video_settings.h"
#include "video/export_progress.h"

constexpr int kEverySlide = -1;

struct VideoExportJob {
  css::uno::Reference<css::uno::XComponentContext> context;  // the running instance's context
  css::uno::Reference<css::lang::XComponent> document;       // the loaded presentation
  std::string outputPath;                                    // the .wmv to write
  std::string deckPath;    // the deck file as opened, for reading its own slide timings
  // Where LibreOffice opened a copy of the deck in its sandbox (system/office_sandbox.h): the folder that
  // holds the copy at the deck's own path; "" where it opened the deck itself. The deck's linked
  // media and the names that messages show are the user's, found by taking this away.
  std::string stageRoot;
  std::string scratchDir;  // a private folder of the instance, removed with it
  ProgressReport progress;  // may be empty: nobody watches
  VideoSettings settings;   // the picture's height, the frame rate, a slide's default time
  // Slides whose pictures that leave paragraphs out each load a copy of the deck of their own
  // (video/deck_copies.h): those on which LibreOffice ended while a shared copy drew them;
  // kEverySlide for all.
  std::set<int> copyPerPicture;
  // Called before a picture is drawn from a shared copy, with the slide's index; may be empty. Tests
  // end LibreOffice there.
  std::function<void(int)> beforeSharedCopy;
};

// LibreOffice ended while a copy of the deck that serves several pictures drew one of `slide`'s: the
// export can be made again on a new instance, with that slide in `copyPerPicture`.
class SharedCopyLost : public std::runtime_error {
 public:
  explicit SharedCopyLost(int slide) : std::runtime_error("LibreOffice ended while it drew a build state"), slide(slide) {}
  int slide;
};

class VideoExport {
 public:
  // Must stop and wait for any background work: the document closes right after.
  virtual ~VideoExport() = default;
  // 1 while working, 3 once the file is complete, 4 when the export failed.
  virtual int Status() = 0;
};

// Starts the export; throws HelperError when it cannot start. Called under the save call's time
// limit, so slow work that needs LibreOffice belongs here, work that does not in the background.
std::unique_ptr<VideoExport> StartVideoExport(const VideoExportJob& job);
