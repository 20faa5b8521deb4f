// The helper's work: the instance's life over the run, and the documents it has open.
#pragma once

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "uno/office_instance.h"
#include "service/save_formats.h"
#include "video/video_export.h"
#include "system/watchdog.h"

class DocumentService {
 public:
  // `diagnostics`: slidarex shows what the helper prints (-debug), so the reports that cost time are
  // worth making (the fonts of each deck). `progress` (may be empty): hears how far a video export has
  // come, while slidarex waits for it.
  explicit DocumentService(bool diagnostics = false, ProgressReport progress = nullptr);
  ~DocumentService();

  // Makes sure an instance runs; gives its build and version texts. Throws HelperError.
  void Hello(std::string* build, std::string* version);
  // Loads a deck read-only and hidden, macros off; gives the document id and its slide count.
  int Open(const std::string& path, std::int64_t limitMs, int* slideCount);
  void Save(int id, const std::string& path, int format, std::int64_t limitMs);
  int VideoStatus(int id);
  void Close(int id, std::int64_t limitMs);
  // Closes every document and ends the instance.
  void Shutdown();

 private:
  struct Document {
    css::uno::Reference<css::lang::XComponent> component;
    std::string path;
    std::string stagedPath;  // the copy that LibreOffice opened; "" for none
    std::string stageRoot;   // where that copy was staged (office_sandbox.h: StagedPath); "" for none
    std::unique_ptr<VideoExport> video;
    // Slides whose build states each take a copy of the deck of their own (video_export.h).
    std::set<int> copyPerPicture;
  };

  void EnsureInstance();
  // The deck as LibreOffice is to open it: a copy in its sandbox (office_sandbox.h) with the media links
  // that LibreOffice must not be handed emptied (said under -debug where `report`); without the sandbox
  // such a copy in the scratch folder where a link was emptied, else `path`. Sets `stageRoot` to the
  // folder below which the copy was staged, "" for none.
  std::string StageDeck(const std::string& path, const std::string& prefix, bool report, std::string* stageRoot);
  Document& Find(int id);
  // After a failed call: the instance timed out or died, so it goes, with every document.
  // Within a handler of a UNO exception: whether it came of the instance's end (its time limit, a
  // crash, a kill) rather than of the deck.
  bool InstanceLost();
  std::string InstanceFailure(std::int64_t limitMs);
  void DropInstance();
  // After LibreOffice ended in the middle of a save: a new instance, and `doc` loaded into it again.
  void Reopen(Document& doc, std::int64_t limitMs);
  void SaveTo(Document& doc, const std::string& path, int format, std::int64_t limitMs);
  void StoreByRoute(Document& doc, const std::string& path, const SaveFormat& target);
  void StorePdfForXps(Document& doc, const std::string& pdfPath, const char* filter);
  void StoreWithFilter(Document& doc, const std::string& path, const char* filter,
                       const css::uno::Sequence<css::beans::PropertyValue>& filterData = {});
  void StoreReplacing(Document& doc, const std::string& path, const char* filter);
  // The web page and its pictures; the pictures are rendered into `folder`.
  std::string PageWithPictures(Document& doc, const ScratchFolder& folder, bool inlinePictures,
                               std::vector<std::string>* pictureNames);
  void StoreWebPage(Document& doc, const std::string& path);
  void StoreMht(Document& doc, const std::string& path);
  void StoreRtf(Document& doc, const std::string& path);
  void StoreFlatXml(Document& doc, const std::string& path);
  // Ghostscript's XPS from the PDF in `folder`, in place of `path` once complete. Runs without
  // LibreOffice, so it has its own time limit.
  void ConvertXps(const ScratchFolder& folder, const std::string& path, std::int64_t limitMs);
  void WriteReplacing(const std::string& path, const std::string& content);
  // A fresh name in the instance's scratch folder with `path`'s extension.
  std::string ScratchPathFor(const std::string& path);

  Watchdog watchdog_;
  std::string programDir_;
  bool diagnostics_;
  ProgressReport progress_;
  std::unique_ptr<OfficeInstance> instance_;
  std::map<int, Document> documents_;
  int nextId_ = 1;
  int nextScratch_ = 1;
};
