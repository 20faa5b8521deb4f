#include "convert/convert.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "convert/automation.h"
#include "convert/office_settings.h"
#include "convert/platform_com.h"
#include "convert/process_sweep.h"
#include "convert/save_as_format.h"
#include "transcode/file_stamp.h"
#include "transcode/transcoder.h"
#include "util/debug_print.h"
#include "util/paths.h"
#include "util/printable_text.h"
#include "util/progress_line.h"
#include "util/temp_files.h"

namespace {

const char kImageName[] = "POWERPNT.EXE";
const char kProgId[] = "PowerPoint.Application";
const char* const kOfficeCommonKeys[] = {
    "Software\\Microsoft\\Office\\12.0\\Common",
    "Software\\Microsoft\\Office\\14.0\\Common",
    "Software\\Microsoft\\Office\\15.0\\Common",
};

// Raised inside the covered steps when a video export outlives kVideoWaitLimitSeconds.
struct VideoWaitTimeout {};

std::uint32_t SteadyTickCount() {
  auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void PrintApplicationInfo(PresentationApplication& app) {
  std::string build = app.GetBuild();
  std::string version = app.GetVersion();
  std::string system = app.GetOperatingSystem();
  std::string block = "!!!<Require MS PowerPoint 2010 or later version.>!!!\n";
  block += "MS PowerPoint Build: " + build + "\n";
  block += "MS PowerPoint Version: " + version + "\n";
  block += "Operating System: " + system + "\n";
  std::printf("=======================\n%s=======================\n", block.c_str());
}

// Polls the export every five seconds while the application reports it as working. A status call may
// draw the progress line (Linux, on a terminal): the regular lines go above it.
void WaitForVideoExport(PresentationDocument& document, const ConversionServices& services) {
  services.sleep(2000);
  const std::uint32_t start = services.tickCount();
  const int firstStatus = document.GetCreateVideoStatus();
  HideProgress();
  std::printf("CreateVideoStatus: %d\n", firstStatus);
  RestoreProgress();
  int counter = 0;
  while (document.GetCreateVideoStatus() == 1 || document.GetCreateVideoStatus() == 2) {
    std::uint32_t elapsed = (services.tickCount() - start) / 1000;
    if (elapsed >= kVideoWaitLimitSeconds) throw VideoWaitTimeout();
    HideProgress();
    std::printf("Waiting for conversion (%d), Time Elapsed: %d seconds...\n", counter,
                static_cast<int>(elapsed));
    std::fflush(stdout);
    RestoreProgress();
    ++counter;
    PumpMessages(nullptr);
    services.sleep(5000);
  }
}

// Opens, saves and closes the document. Any error ends the steps; the document and documents
// objects are released (in that order, by leaving the try block) before it is reported. Returns
// whether the steps ran to their end.
bool RunDocumentSteps(PresentationApplication& app, const char* inputPath, const char* targetPath,
                      SaveAsFormat format, const ConversionServices& services) {
  try {
    PrintApplicationInfo(app);
    app.PutVisible(1);
    app.PutDisplayAlerts(0);
    app.PutWindowState(2);
    std::unique_ptr<PresentationDocuments> documents = app.GetPresentations();
    if (!documents) throw COleException(static_cast<long>(0x80004003L));  // E_POINTER
    std::printf("Loading \"%s\" file...[20%%]\n", PrintableText(inputPath).c_str());
    std::fflush(stdout);
    std::unique_ptr<PresentationDocument> document = documents->Open(inputPath, 1, 1, 0);
    if (!document) throw COleException(static_cast<long>(0x80004003L));
    std::printf("Export file(s)...[50%%]\n");
    std::fflush(stdout);
    app.PutWindowState(2);
    document->SaveAs(targetPath, format, 0);
    if (format == kSaveAsVideo) WaitForVideoExport(*document, services);
    document->Close();
    return true;
  } catch (const COleException& error) {
    ReportError(&error);
  } catch (const COleDispatchException& error) {
    ReportError(&error);
  } catch (const VideoWaitTimeout&) {
    EraseProgress();
    std::printf("[FAILED] The video export did not finish within %u hours.\n",
                static_cast<unsigned>(kVideoWaitLimitSeconds / 3600));
  } catch (...) {
    EraseProgress();
    std::printf("[FAILED] ConvertPPT2AnyFormat, Something is wrong during Open and SaveAs PPT file.\n");
  }
  return false;
}

// The shutdown call; the application may already be gone, which is reported and goes no further.
void ShutDown(std::unique_ptr<PresentationApplication>& app) {
  EraseProgress();  // the export's, once it has ended
  std::printf("Shutdown PowerPoint Application...[60%%]\n");
  std::fflush(stdout);
  try {
    app->Quit();
  } catch (const COleError& error) {
    ReportError(&error);
  } catch (...) {
    std::printf("[FAILED] ConvertPPT2AnyFormat, Something is wrong during the shutdown of PowerPoint.\n");
  }
  app.reset();
}

}  // namespace

ConversionServices& GetConversionServices() {
  static ConversionServices services{
      [](unsigned milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); },
      SteadyTickCount,
  };
  return services;
}

int ReportError(const COleError* error) {
  if (!error) return 0;
  EraseProgress();
  char message[512] = "";
  unsigned helpContext = 0;
  if (error->GetErrorMessage(message, sizeof message, &helpContext))
    std::printf("ReportError: %s\n", PrintableMessage(message).c_str());
  else
    std::printf("ReportError: GetErrorMessage() throw an error.\n");
  std::fflush(stdout);
  return 0;
}

int ConvertPPT2AnyFormat(const char* inputPath, const char* outputPath) {
  if (!inputPath || !*inputPath) return kConvertNoInput;
  if (!outputPath || !*outputPath) return kConvertNoOutput;
  if (RefuseLongPath("input", inputPath) || RefuseLongPath("output", outputPath)) return kConvertPathTooLong;
  const ConversionServices& services = GetConversionServices();

  // An extension the application cannot write: it saves a temporary video that the transcoder turns
  // into the requested file afterwards.
  char requestedOutput[kMaxPathChars] = "";
  char temporaryName[kMaxPathChars] = "";
  const char* targetPath = outputPath;
  SaveAsFormat format = GetSaveAsFormat(outputPath);
  if (format < 0) {
    CopyString(requestedOutput, outputPath, sizeof requestedOutput);
    ZentGetTempFileName(sizeof temporaryName, temporaryName, ".wmv");
    if (!temporaryName[0]) {
      std::printf("[Error] No temporary file name is available for \"%s\".\n",
                  PrintableText(outputPath).c_str());
      return kConvertNoFormat;
    }
    targetPath = temporaryName;
    format = GetSaveAsFormat(temporaryName);
    if (format < 0) {
      std::printf("[Error] Unknow output format for \"%s\" filename.\n", temporaryName);
      return kConvertNoFormat;
    }
  }

  InitializeCom();
  KillProcessesByName(kImageName);
  for (const char* key : kOfficeCommonKeys) SetDisableHyperlinkWarning(key);
  DebugPrint("[Message] PPT2Any: \"%s\" ==> \"%s\"...\n", PrintableText(inputPath).c_str(),
             PrintableText(targetPath).c_str());

  const FileStamp targetBefore = StampFile(targetPath);
  std::unique_ptr<PresentationApplication> app = CreatePresentationApplication(kProgId);
  if (!app) {
    std::printf("[FAILED] Can't create an instance for PowerPoint.Application.\n");
    return kConvertNoApplication;
  }
  bool completed = RunDocumentSteps(*app, inputPath, targetPath, format, services);
  ShutDown(app);
  if (!completed) return kConvertAutomationError;

  KillProcessesByName(kImageName);
  // A file left by an earlier run is no proof: only a file this conversion wrote counts.
  if (!FileWrittenSince(targetBefore, targetPath)) return kConvertSaveMissing;
  if (requestedOutput[0]) {
    const FileStamp requestedBefore = StampFile(requestedOutput);
    std::string reason;
    ConvertWithTranscoder(targetPath, requestedOutput, &reason);
    if (FileWrittenSince(requestedBefore, requestedOutput)) return kConvertOk;
    // The transcoder's last line says why: an output type ffmpeg cannot write, a missing folder, a full disk.
    if (!reason.empty()) std::printf("[FAILED] %s\n", PrintableText(reason).c_str());
    return kConvertTranscodeMissing;
  }
  return kConvertOk;
}
