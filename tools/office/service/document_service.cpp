#include "service/document_service.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/document/UpdateDocMode.hpp>
#include <com/sun/star/drawing/XDrawPagesSupplier.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/task/PasswordRequest.hpp>
#include <com/sun/star/task/XInteractionAbort.hpp>
#include <com/sun/star/task/XInteractionApprove.hpp>
#include <com/sun/star/task/XInteractionHandler.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <cppuhelper/implbase1.hxx>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <osl/file.hxx>
#include <rtl/ref.hxx>
#include <vector>

#include "formats/flat_opc.h"
#include "formats/media_link_filter.h"
#include "formats/package_copy.h"
#include "formats/ghostscript_xps.h"
#include "formats/mht_package.h"
#include "formats/rtf_outline.h"
#include "formats/zip_writer.h"
#include "service/office_message.h"
#include "service/save_formats.h"
#include "system/publish_file.h"
#include "uno/deck_loading.h"
#include "uno/font_report.h"
#include "uno/helper_error.h"
#include "system/media_link_check.h"
#include "uno/slide_content.h"
#include "uno/uno_text.h"
#include "util/debug_print.h"
#include "util/path_text.h"
#include "util/paths.h"
#include "util/posix_support.h"
#include "util/printable_text.h"
#include "util/process_memory_posix.h"
#include "util/video_settings.h"

using namespace css;

namespace {

// About a second on an idle machine; far more on a crowded one.
constexpr std::int64_t kStartLimitMs = 120000;
// LibreOffice grows by a fraction of a megabyte per document; a fresh instance costs about a
// second, so renewing it now and then is cheap.
constexpr int kRenewAfterDocuments = 200;
constexpr auto kRenewAfterAge = std::chrono::minutes(30);

// Refuses, before LibreOffice sees it, what it would load wrongly: it opens an empty file as a new
// blank presentation.
void CheckDeckFile(const std::string& path, const std::string& prefix) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) {
    throw HelperError(prefix +
                      (errno == ENOENT ? "the file does not exist." : CallFailed("stat") + "."));
  }
  if (S_ISDIR(info.st_mode)) throw HelperError(prefix + "it is a folder, not a file.");
  if (info.st_size == 0) throw HelperError(prefix + "the file is empty.");
  std::ifstream in(path, std::ios::binary);
  char head[8] = {};
  if (!in.read(head, sizeof head) && in.gcount() <= 0)
    throw HelperError(prefix + CallFailed("read") + ".");
  static const char kCompoundFile[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
  std::string text(head, std::size_t(in.gcount()));
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  bool known = office::StartsAsZip(head, sizeof head) || std::memcmp(head, kCompoundFile, 8) == 0 ||
               text.compare(0, 5, "<?xml") == 0;
  if (!known) throw HelperError(prefix + "the file is not a presentation (unknown format).");
}

// A test can make LibreOffice hang on a given deck, to exercise the time limit for real.
// Stops the group and every process below its leader: in its sandbox, LibreOffice leads a session of
// its own.
void StopTree(pid_t group) {
  kill(-group, SIGSTOP);
  std::map<pid_t, pid_t> parents;
  if (DirHandle proc{opendir("/proc")}) {
    while (dirent* entry = readdir(proc.get())) {
      const pid_t pid = pid_t(std::atoi(entry->d_name));
      if (pid > 0) parents[pid] = ParentFromStat(ReadWholeFile("/proc/" + std::to_string(pid) + "/stat"));
    }
  }
  std::vector<pid_t> tree = {group};
  for (std::size_t i = 0; i < tree.size(); ++i) {
    for (const auto& [pid, parent] : parents) {
      if (parent == tree[i]) tree.push_back(pid);
    }
  }
  for (pid_t pid : tree) kill(pid, SIGSTOP);
}

void FreezeIfAsked(const std::string& path, pid_t group) {
  const char* name = std::getenv("SLIDAREX_OFFICE_FREEZE_ON");
  if (!name || !*name) return;
  std::size_t slash = path.rfind('/');
  if (path.substr(slash == std::string::npos ? 0 : slash + 1) == name) StopTree(group);
}

// Whether an OLE compound file names a stream that only encrypted Office documents have.
bool IsEncryptedOfficeFile(const std::string& path) {
  const std::string content = ReadWholeFile(path);
  if (content.compare(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") != 0) return false;
  for (const char* name : {"EncryptedPackage", "EncryptedSummary"}) {
    std::string wide;
    for (const char* c = name; *c; ++c) wide += std::string(1, *c) + '\0';
    if (content.find(wide) != std::string::npos) return true;
  }
  return false;
}

// Whether the file system of `folder` is out of space (less than a megabyte left).
bool IsOutOfSpace(const std::string& folder) {
  struct statvfs info;
  return statvfs(folder.c_str(), &info) == 0 && double(info.f_bavail) * double(info.f_frsize) < 1048576.0;
}

bool WriteAll(int fd, const std::string& data) {
  for (std::size_t done = 0; done < data.size();) {
    const ssize_t put = write(fd, data.data() + done, data.size() - done);
    if (put <= 0) return false;
    done += std::size_t(put);
  }
  return true;
}

// The flat XML deck `from` through `filter` into the new file `to`.
bool FilterFile(const std::string& from, const std::string& to, const office::PartFilter& filter,
                std::string* error) {
  std::ifstream in(from, std::ios::binary);
  ScopedFd out(open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!in || out.Get() < 0) return *error = CallFailed("open(\"" + (in ? to : from) + "\")"), false;
  char piece[1 << 16];
  std::string passed;
  bool more = true;
  while (more) {
    passed.clear();
    more = in.read(piece, sizeof piece) || in.gcount() > 0;
    if (more && !filter.pass(piece, std::size_t(in.gcount()), &passed))
      return *error = "a tag is larger than any presentation's", false;
    if (!more) filter.finish(&passed);
    if (!WriteAll(out.Get(), passed)) return *error = CallFailed("write(\"" + to + "\")"), false;
  }
  return true;
}

// What a .pptx part whose relationships are `name` is, for a reader: "Slide 3" for
// "ppt/slides/_rels/slide3.xml.rels" (PowerPoint and LibreOffice number a deck's slide parts in the
// deck's order), "Master page 1" for a slide master's, else the part's name in quotes.
std::string RelationshipsOwner(const std::string& name) {
  const std::size_t rels = name.rfind("_rels/");
  if (rels == std::string::npos || name.size() < rels + 6 + std::strlen(".rels")) return "\"" + name + "\"";
  const std::string part = name.substr(0, rels) + name.substr(rels + 6, name.size() - rels - 6 - std::strlen(".rels"));
  static const char* const kKinds[][2] = {{"ppt/slides/slide", "Slide "}, {"ppt/slideMasters/slideMaster", "Master page "}};
  for (const auto& kind : kKinds) {
    const std::size_t length = std::strlen(kind[0]);
    const std::string number = part.compare(0, length, kind[0]) == 0 ? part.substr(length) : std::string();
    if (number.size() > 4 && number.compare(number.size() - 4, 4, ".xml") == 0 &&
        number.find_first_not_of("0123456789") == number.size() - 4)
      return kind[1] + number.substr(0, number.size() - 4);
  }
  return "\"" + part + "\"";
}

// Copies the deck `from` to the new file `to` with every media link that LibreOffice must not be handed
// emptied (system/media_link_check.h): in an .odp's content and styles, a flat .fodp whole, and a
// .pptx's relationships. A .ppt names its media in binary records: it is copied as it is. False with
// `error` set where the deck cannot be read so.
bool CopyWithMediaLinksChecked(const std::string& from, const std::string& to, const std::string& deckFolder,
                               std::vector<office::EmptiedLink>* emptied, std::string* error) {
  std::vector<std::pair<std::shared_ptr<office::MediaLinkFilter>, std::string>> filters;
  auto filterFor = [&filters, &deckFolder](bool inPackage, office::LinkMarkup markup, const std::string& part) {
    auto filter = std::make_shared<office::MediaLinkFilter>(
        [deckFolder, inPackage](const std::string& link) { return DeckMediaLinkRefusal(link, deckFolder, inPackage); },
        markup);
    filters.emplace_back(filter, part);
    return office::PartFilter{
        [filter](const char* data, std::size_t size, std::string* out) { return filter->Pass(data, size, out); },
        [filter](std::string* out) { filter->Finish(out); }};
  };
  std::ifstream head(from, std::ios::binary);
  const int first = head.peek();
  bool copied;
  if (office::IsZipFile(from)) {
    copied = office::CopyPackage(
        from, to,
        [&filterFor](const std::string& name) {
          if (name == "content.xml" || name == "styles.xml")
            return filterFor(true, office::LinkMarkup::kOpenDocument, name);
          // An external relationship's relative target is taken from the deck's folder, as a flat deck's.
          if (name.size() > 5 && name.compare(name.size() - 5, 5, ".rels") == 0)
            return filterFor(false, office::LinkMarkup::kRelationships, RelationshipsOwner(name));
          return office::PartFilter();
        },
        error);
  } else if (first == '<' || first == 0xEF) {
    copied = FilterFile(from, to, filterFor(false, office::LinkMarkup::kOpenDocument, ""), error);
  } else {
    return CopyToNewFile(from, to, error);
  }
  for (const auto& [filter, part] : filters) {
    for (office::EmptiedLink link : filter->emptied()) {
      if (link.page.empty()) link.page = part.empty() ? "The deck" : part;
      // A .pptx names a movie twice (a video and a media relationship): it is told once.
      const bool told = std::any_of(emptied->begin(), emptied->end(), [&link](const office::EmptiedLink& e) {
        return e.page == link.page && e.reason == link.reason;
      });
      if (!told) emptied->push_back(link);
    }
  }
  return copied;
}

}  // namespace

DocumentService::DocumentService(bool diagnostics, ProgressReport progress)
    : programDir_(FindOfficeProgramDir()), diagnostics_(diagnostics), progress_(std::move(progress)) {}

DocumentService::~DocumentService() { Shutdown(); }

void DocumentService::EnsureInstance() {
  if (instance_ && !instance_->Running()) DropInstance();
  if (instance_ && documents_.empty() &&
      (instance_->documentsLoaded >= kRenewAfterDocuments || instance_->Age() > kRenewAfterAge)) {
    instance_->Stop();
    instance_.reset();
  }
  if (instance_) return;
  if (programDir_.empty()) {
    throw HelperError(
        "LibreOffice was not found (soffice on PATH, /usr/lib/libreoffice/program, /opt/libreoffice*)");
  }
  instance_ = std::make_unique<OfficeInstance>(programDir_, watchdog_);
  try {
    instance_->Start(kStartLimitMs);
  } catch (const cppu::BootstrapException& e) {
    instance_.reset();
    throw HelperError("LibreOffice's UNO runtime cannot start: " + Utf8(e.getMessage()));
  } catch (const uno::Exception& e) {
    instance_.reset();
    throw HelperError("LibreOffice cannot be driven: " + OfficeMessageText(Utf8(e.Message)));
  } catch (...) {
    instance_.reset();
    throw;
  }
}

void DocumentService::DropInstance() {
  documents_.clear();
  if (instance_) instance_->Discard();
  instance_.reset();
}

bool DocumentService::InstanceLost() {
  // UNO's exceptions are not polymorphic: the one being handled is told by throwing it again.
  try {
    throw;
  } catch (const lang::DisposedException&) {
    instance_->MarkLost();
  } catch (...) {
  }
  return watchdog_.Expired() || !instance_->Running();
}

std::string DocumentService::InstanceFailure(std::int64_t limitMs) {
  bool expired = watchdog_.Expired();
  DropInstance();
  if (expired) {
    return "LibreOffice did not finish within " + std::to_string((limitMs + 999) / 1000) +
           " s and was stopped.";
  }
  return "LibreOffice ended unexpectedly.";
}

void DocumentService::Hello(std::string* build, std::string* version) {
  EnsureInstance();
  *build = instance_->build();
  *version = instance_->version();
}

int DocumentService::Open(const std::string& path, std::int64_t limitMs, int* slideCount) {
  const std::string prefix = "Cannot open \"" + path + "\": ";
  CheckDeckFile(path, prefix);
  EnsureInstance();
  std::string stageRoot;
  const std::string loadPath = StageDeck(path, prefix, true, &stageRoot);
  LoadedDeck loaded;
  try {
    FreezeIfAsked(path, instance_->group());
    WatchdogScope guard(watchdog_, instance_->group(), limitMs);
    loaded = LoadDeck(instance_->desktop(), loadPath, stageRoot);
  } catch (const uno::Exception& e) {
    if (InstanceLost()) throw HelperError(prefix + InstanceFailure(limitMs));
    throw HelperError(prefix + "LibreOffice cannot load it (" + OfficeMessageText(Utf8(e.Message)) + ").");
  }
  const uno::Reference<lang::XComponent> component = loaded.document;
  instance_->documentsLoaded++;
  if (!component.is()) {
    if (loadPath != path) unlink(loadPath.c_str());
    if (watchdog_.Expired() || !instance_->Running()) throw HelperError(prefix + InstanceFailure(limitMs));
    if (loaded.passwordAsked || IsEncryptedOfficeFile(path))
      throw HelperError(prefix + "the file is password-protected.");
    throw HelperError(prefix +
                      "LibreOffice cannot load it; the file is damaged or not in a format it reads.");
  }
  for (const RefusedMedia& media : loaded.refusedMedia)
    DebugLine("%s: media skipped: %s.", media.page.c_str(), PrintableText(media.reason).c_str());
  Document doc;
  doc.component = component;
  doc.path = path;
  if (loadPath != path) doc.stagedPath = loadPath;
  doc.stageRoot = stageRoot;
  int id = nextId_++;
  documents_[id] = std::move(doc);
  try {
    WatchdogScope guard(watchdog_, instance_->group(), limitMs);
    uno::Reference<lang::XServiceInfo> info(component, uno::UNO_QUERY);
    if (!info.is() || !info->supportsService("com.sun.star.presentation.PresentationDocument")) {
      Close(id, limitMs);
      throw HelperError(prefix + "the file is not a presentation.");
    }
    uno::Reference<drawing::XDrawPagesSupplier> pages(component, uno::UNO_QUERY_THROW);
    *slideCount = pages->getDrawPages()->getCount();
    if (diagnostics_) {
      for (const std::string& line : FontReport(component, instance_->fontconfigFile()))
        DebugLine("\"%s\": %s.", PrintableText(path).c_str(), PrintableText(line).c_str());
    }
  } catch (const uno::Exception& e) {
    if (InstanceLost()) throw HelperError(prefix + InstanceFailure(limitMs));
    throw HelperError(prefix + OfficeMessageText(Utf8(e.Message)));
  }
  return id;
}

std::string DocumentService::StageDeck(const std::string& path, const std::string& prefix, bool report,
                                       std::string* stageRoot) {
  // In the sandbox every deck is a copy in it; without the sandbox only a deck whose media links had to
  // be emptied is (a copy in the scratch folder, at the same place below it).
  const bool sandboxed = !instance_->stageRoot().empty();
  const std::string root = sandboxed ? instance_->stageRoot() : instance_->scratchDir() + "/deck";
  std::string absolute = path;
  if (absolute.empty() || absolute[0] != '/') {
    char current[PATH_MAX];
    if (!getcwd(current, sizeof current)) throw HelperError(prefix + CallFailed("getcwd"));
    absolute = std::string(current) + "/" + path;
  }
  const std::string staged = StagedPath(root, absolute);
  // The folders of the deck's path, made one by one below the stage (a copy, never a link: what
  // LibreOffice may write in its sandbox must never reach the user's file).
  for (std::size_t slash = staged.find('/', root.size() + 1); slash != std::string::npos;
       slash = staged.find('/', slash + 1)) {
    const std::string folder = staged.substr(0, slash);
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) throw HelperError(prefix + CallFailed("mkdir"));
  }
  std::string error;
  unlink(staged.c_str());
  std::vector<office::EmptiedLink> emptied;
  const bool checked = CopyWithMediaLinksChecked(path, staged, FolderPart(absolute), &emptied, &error);
  if (!checked) {
    // A package that LibreOffice may still read (in the 64-bit zip format, a part compressed otherwise):
    // its shapes' links are checked once it is loaded.
    DebugLine("\"%s\": its media links cannot be checked before loading (%s).", PrintableText(path).c_str(),
              PrintableText(error).c_str());
    emptied.clear();
    unlink(staged.c_str());
    if (sandboxed && !CopyToNewFile(path, staged, &error))
      throw HelperError(prefix + "it cannot be copied for LibreOffice: " + error + ".");
  }
  for (const office::EmptiedLink& link : emptied) {
    if (report)
      DebugLine("%s: media skipped: %s.", PrintableText(link.page).c_str(), PrintableText(link.reason).c_str());
  }
  if (!sandboxed && emptied.empty()) {
    if (checked) unlink(staged.c_str());
    stageRoot->clear();
    return path;
  }
  *stageRoot = root;
  return staged;
}

DocumentService::Document& DocumentService::Find(int id) {
  auto found = documents_.find(id);
  if (found == documents_.end()) throw HelperError("The document is no longer open in LibreOffice.");
  return found->second;
}

void DocumentService::StoreWithFilter(Document& doc, const std::string& path, const char* filter,
                                      const uno::Sequence<beans::PropertyValue>& filterData) {
  beans::PropertyValue properties[] = {
      Property("FilterName", uno::Any(rtl::OUString::createFromAscii(filter))),
      Property("Overwrite", uno::Any(true)), Property("FilterData", uno::Any(filterData))};
  uno::Reference<frame::XStorable> storable(doc.component, uno::UNO_QUERY_THROW);
  storable->storeToURL(FileUrl(path),
                       uno::Sequence<beans::PropertyValue>(properties, filterData.hasElements() ? 3 : 2));
}

std::string DocumentService::ScratchPathFor(const std::string& path) {
  return instance_->scratchDir() + "/save-" + std::to_string(nextScratch_++) + LowerExtension(path);
}

void DocumentService::StoreReplacing(Document& doc, const std::string& path, const char* filter) {
  // LibreOffice writes inside our scratch folder, never beside the output (where it would leave its
  // own lock and temporary files when it dies); the complete file then replaces the output.
  const std::string scratch = ScratchPathFor(path);
  try {
    StoreWithFilter(doc, scratch, filter);
  } catch (...) {
    unlink(scratch.c_str());
    throw;
  }
  std::string error;
  if (!PublishFile(scratch, path, &error)) throw SaveError(error);
}

std::string DocumentService::PageWithPictures(Document& doc, const ScratchFolder& folder, bool inlinePictures,
                                              std::vector<std::string>* pictureNames) {
  const office::PictureSize size = WebPictureSize(doc.component);
  *pictureNames = RenderSlidePictures(instance_->context(), doc.component, folder.path(), size);
  const std::vector<std::vector<std::string>> texts = SlideTexts(doc.component);
  std::vector<office::PageSlide> slides;
  for (std::size_t i = 0; i < pictureNames->size(); ++i) {
    const std::string& name = (*pictureNames)[i];
    slides.push_back({inlinePictures ? office::DataUri("image/png", ReadWholeFile(folder.Join(name)))
                                     : "cid:" + name,
                      i < texts.size() ? texts[i] : std::vector<std::string>()});
  }
  std::string title = DeckTitle(doc.component);
  if (title.find_first_not_of(" \t\r\n") == std::string::npos) {
    title = doc.path.substr(FileNameStart(doc.path));
    title = title.substr(0, title.size() - LowerExtension(title).size());
  }
  return office::SlidePageHtml(title, slides, size);
}

void DocumentService::StoreWebPage(Document& doc, const std::string& path) {
  // The pictures travel inside the page, so that the page never writes companion files beside it.
  ScratchFolder folder(instance_->scratchDir(), "web-");
  std::vector<std::string> pictures;
  WriteReplacing(path, PageWithPictures(doc, folder, true, &pictures));
}

void DocumentService::StoreMht(Document& doc, const std::string& path) {
  ScratchFolder folder(instance_->scratchDir(), "web-");
  std::vector<std::string> pictures;
  std::vector<office::WebPart> parts = {{"index.html", PageWithPictures(doc, folder, false, &pictures)}};
  for (const std::string& name : pictures) parts.push_back({name, ReadWholeFile(folder.Join(name))});
  WriteReplacing(path, office::PackMht(parts));
}

void DocumentService::StoreFlatXml(Document& doc, const std::string& path) {
  ScratchFolder folder(instance_->scratchDir(), "xml-");
  const std::string package = folder.Join("deck.pptx");
  StoreWithFilter(doc, package, FindSaveFormat(34)->filter);
  std::string document, error;
  if (!office::FlatOpcDocument(ReadPackageEntries(instance_->context(), package), &document, &error))
    throw SaveError("LibreOffice's .pptx cannot be flattened (" + error + ")");
  WriteReplacing(path, document);
}

void DocumentService::ConvertXps(const ScratchFolder& folder, const std::string& path, std::int64_t limitMs) {
  office::XpsJob job;
  job.pdfPath = folder.Join("deck.pdf");
  job.xpsPath = folder.Join("deck.xps");
  job.logPath = folder.Join("gs.log");
  job.timeLimit = std::chrono::milliseconds(limitMs);
  std::string error;
  if (!office::ConvertPdfToXps(job, &error)) {
    if (IsOutOfSpace(folder.path())) error = ErrnoText(ENOSPC);
    throw SaveError(error);
  }
  std::vector<office::PackageEntry> entries = ReadPackageEntries(instance_->context(), job.xpsPath);
  if (office::UsePlainImageSources(&entries)) {
    const std::string package = office::StoredZip(entries);
    if (package.empty()) throw SaveError("Ghostscript's XPS is too large to rewrite");
    WriteReplacing(path, package);
    return;
  }
  if (!PublishFile(job.xpsPath, path, &error)) throw SaveError(error);
}

void DocumentService::WriteReplacing(const std::string& path, const std::string& content) {
  const std::string scratch = ScratchPathFor(path);
  std::ofstream out(scratch, std::ios::binary);
  out << content;
  out.close();
  if (!out) {
    const int failure = errno;
    unlink(scratch.c_str());
    throw SaveError(IsOutOfSpace(instance_->scratchDir()) ? ErrnoText(ENOSPC) : ErrnoText(failure));
  }
  std::string error;
  if (!PublishFile(scratch, path, &error)) throw SaveError(error);
}

void DocumentService::StoreRtf(Document& doc, const std::string& path) {
  WriteReplacing(path, office::RtfOutline(SlideTexts(doc.component)));
}

void DocumentService::Save(int id, const std::string& path, int format, std::int64_t limitMs) {
  Document& doc = Find(id);
  try {
    SaveTo(doc, path, format, limitMs);
  } catch (const SaveError& e) {
    throw HelperError(DeckFailureText("save", path, e.what()));
  }
}

void DocumentService::SaveTo(Document& doc, const std::string& path, int format, std::int64_t limitMs) {
  const SaveFormat* target = FindSaveFormat(format);
  if (!target) throw SaveError("unknown save-as format " + std::to_string(format));
  std::string dir = FolderPart(path);
  if (dir.empty()) dir = ".";
  if (access(dir.c_str(), W_OK) != 0) throw SaveError(CallFailed("access(\"" + dir + "\")"));
  // slidarex waits for the whole save, Ghostscript's part included, as long as the limit says.
  const auto started = std::chrono::steady_clock::now();
  const auto spentMs = [&started] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
  };
  std::unique_ptr<ScratchFolder> xpsWork;
  for (;;) {
    try {
      WatchdogScope guard(watchdog_, instance_->group(), std::max<std::int64_t>(limitMs - spentMs(), 1000));
      if (target->route == SaveRoute::kXps) {
        xpsWork = std::make_unique<ScratchFolder>(instance_->scratchDir(), "xps-");
        StorePdfForXps(doc, xpsWork->Join("deck.pdf"), target->filter);
      } else {
        StoreByRoute(doc, path, *target);
      }
      break;
    } catch (const SharedCopyLost& lost) {
      if (watchdog_.Expired() || doc.copyPerPicture.count(lost.slide)) throw SaveError(InstanceFailure(limitMs));
      DebugLine(
          "LibreOffice ended while it drew slide %d from a copy of the deck shared by several "
          "pictures; it starts again, and that slide's pictures each come from a copy of their own.",
          lost.slide + 1);
      doc.copyPerPicture.insert(lost.slide);
      Reopen(doc, std::max<std::int64_t>(limitMs - spentMs(), 1000));
    } catch (const uno::Exception& e) {
      if (InstanceLost()) throw SaveError(InstanceFailure(limitMs));
      if (IsOutOfSpace(instance_->scratchDir()) || IsOutOfSpace(dir)) throw SaveError(ErrnoText(ENOSPC));
      throw SaveError("LibreOffice could not write it (" + OfficeMessageText((Utf8(e.Message))) + ")");
    }
  }
  if (xpsWork) ConvertXps(*xpsWork, path, std::max<std::int64_t>(limitMs - spentMs(), 1000));
}

void DocumentService::Reopen(Document& doc, std::int64_t limitMs) {
  instance_->Discard();
  instance_.reset();
  EnsureInstance();
  const std::string prefix = "Cannot open \"" + doc.path + "\" again: ";
  const std::string loadPath = StageDeck(doc.path, prefix, false, &doc.stageRoot);
  doc.stagedPath = loadPath != doc.path ? loadPath : std::string();
  LoadedDeck loaded;
  try {
    WatchdogScope guard(watchdog_, instance_->group(), limitMs);
    loaded = LoadDeck(instance_->desktop(), loadPath, doc.stageRoot);
  } catch (const uno::Exception& e) {
    // Called from a handler, outside the save's own: the failure is told here.
    throw SaveError("LibreOffice could not load the deck again (" + OfficeMessageText(Utf8(e.Message)) + ")");
  }
  if (!loaded.document.is()) throw SaveError("LibreOffice could not load the deck again");
  doc.component = loaded.document;
  instance_->documentsLoaded++;
}

void DocumentService::StoreByRoute(Document& doc, const std::string& path, const SaveFormat& target) {
  switch (target.route) {
    case SaveRoute::kVideo: {
      // slidarex has checked the settings before the run; a wrong one here comes from elsewhere.
      VideoSettings settings;
      std::string refusal;
      if (!ReadVideoSettingsFromEnvironment(&settings, &refusal)) throw SaveError(refusal);
      VideoExportJob job{instance_->context(), doc.component, path,
                         doc.stagedPath.empty() ? doc.path : doc.stagedPath,
                         doc.stageRoot,
                         instance_->scratchDir(), progress_, settings, doc.copyPerPicture, nullptr};
      // A benchmark can draw every build state from a copy of its own, the way that needs no sharing.
      const char* perPicture = std::getenv("SLIDAREX_OFFICE_COPY_PER_PICTURE");
      if (perPicture && std::strcmp(perPicture, "1") == 0) job.copyPerPicture.insert(kEverySlide);
      // A test can make LibreOffice end while a shared copy of the deck draws a given slide.
      const char* endOn = std::getenv("SLIDAREX_OFFICE_END_IN_SHARED_COPY");
      if (endOn && *endOn) {
        const int slide = std::atoi(endOn) - 1;
        const pid_t group = instance_->group();
        job.beforeSharedCopy = [slide, group](int drawn) {
          if (drawn == slide) kill(-group, SIGKILL);
        };
      }
      doc.video = StartVideoExport(job);
      break;
    }
    case SaveRoute::kFlatXml:
      StoreFlatXml(doc, path);
      break;
    case SaveRoute::kWebPage:
      StoreWebPage(doc, path);
      break;
    case SaveRoute::kMht:
      StoreMht(doc, path);
      break;
    case SaveRoute::kRtfOutline:
      StoreRtf(doc, path);
      break;
    case SaveRoute::kFilterReplace:
      StoreReplacing(doc, path, target.filter);
      break;
    case SaveRoute::kXps:
      break;  // SaveTo writes its PDF, then Ghostscript the XPS
  }
}

void DocumentService::StorePdfForXps(Document& doc, const std::string& pdfPath, const char* filter) {
  // PDF/A-1 has no transparency: LibreOffice draws transparent shapes into pictures itself.
  // Ghostscript would otherwise turn each such page into one picture, with the transparent shapes in
  // the wrong colours. Pictures at the resolution of the XPS (Ghostscript stores them nearly
  // uncompressed: 300 dpi made 2.4 times the file of 200 on a deck of photos).
  beans::PropertyValue settings[] = {Property("SelectPdfVersion", uno::Any(sal_Int32(1))),
                                     Property("ReduceImageResolution", uno::Any(true)),
                                     Property("MaxImageResolution", uno::Any(sal_Int32(office::kXpsResolutionDpi)))};
  StoreWithFilter(doc, pdfPath, filter, uno::Sequence<beans::PropertyValue>(settings, 3));
}

int DocumentService::VideoStatus(int id) {
  Document& doc = Find(id);
  return doc.video ? doc.video->Status() : 0;
}

void DocumentService::Close(int id, std::int64_t limitMs) {
  Document& doc = Find(id);
  doc.video.reset();
  uno::Reference<lang::XComponent> component = doc.component;
  const std::string staged = doc.stagedPath;
  documents_.erase(id);
  // LibreOffice keeps what it has read of the copy; the name goes at once.
  if (!staged.empty()) unlink(staged.c_str());
  try {
    WatchdogScope guard(watchdog_, instance_->group(), limitMs);
    uno::Reference<util::XCloseable> closeable(component, uno::UNO_QUERY);
    if (closeable.is()) {
      closeable->close(true);
    } else {
      component->dispose();
    }
  } catch (const uno::Exception&) {
    if (InstanceLost()) {
      throw HelperError("Cannot close the document: " + InstanceFailure(limitMs));
    }
    // Closing a document that is already gone is not worth a failure.
  }
}

void DocumentService::Shutdown() {
  while (!documents_.empty()) {
    try {
      Close(documents_.begin()->first, 10000);
    } catch (const HelperError&) {
    }
  }
  if (instance_) instance_->Stop();
  instance_.reset();
}
