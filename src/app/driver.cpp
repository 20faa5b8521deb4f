#include "app/driver.h"

#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "app/batch_pool.h"
#include "app/command_line.h"
#include "app/input_expansion.h"
#include "app/video_settings_check.h"
#include "convert/convert.h"
#include "process/interrupt.h"
#include "util/debug_print.h"
#include "util/paths.h"
#include "util/printable_text.h"
#include "util/temp_files.h"

namespace {

constexpr int kExitStartupFailed = -2;

// Builds the job list; an empty list means the input matched nothing.
bool BuildJobs(const ProgramOptions& options, std::vector<ConversionJob>& jobs) {
  char workingInput[kMaxPathChars];
  if (!CopyString(workingInput, options.inputPath, sizeof workingInput)) {
    PrintPathTooLong("input");
    return false;
  }
  if (GetPathKind(workingInput) == kPathDirectory) {
    std::size_t length = std::strlen(workingInput);
    char last = length ? workingInput[length - 1] : '\0';
    bool fits = (last == '\\' || last == '/' ||
                 AppendString(workingInput, kPathSeparator == '/' ? "/" : "\\", sizeof workingInput)) &&
                AppendString(workingInput, "*.*", sizeof workingInput);
    if (!fits) {
      PrintPathTooLong("input folder", kMaxPathLength - 4);  // room for the separator and "*.*"
      return false;
    }
  }

  char fname[kMaxPathChars];
  SplitPath(workingInput, nullptr, nullptr, fname, nullptr, sizeof fname);
  if (std::strchr(fname, '*')) {
    std::vector<std::string> files;
    ExpandInputPattern(workingInput, files);
    // The presentation application resolves a relative path against its own folder, not ours.
    for (const std::string& file : files) {
      char full[kMaxPathChars];
      jobs.push_back({GetFullPath(full, file.c_str(), sizeof full) ? full : file, std::string()});
    }
  } else {
    jobs.push_back({workingInput, options.outputPath});
  }
  return true;
}

// Converts one job; the job's own paths stay what the lines show.
int ConvertJob(const ConversionJob& job) {
  const char* in = job.inputPath.c_str();
  const char* out = job.outputPath.c_str();
  std::printf("\"%s\" ==> \"%s\"\n", PrintableText(in).c_str(), PrintableText(out).c_str());
  std::fflush(stdout);

  char temporaryInput[kMaxPathChars] = "";
  const char* source = in;
  if (ComparePathsNoCase(in, out) == 0) {
    // Reading and writing one file would destroy the input before it is read: convert a copy.
    char ext[kMaxPathChars];
    SplitPath(in, nullptr, nullptr, nullptr, ext, sizeof ext);
    ZentGetTempFileName(sizeof temporaryInput, temporaryInput, ext);
    if (!temporaryInput[0]) {
      std::printf("[Error] No temporary file name is available for a copy of \"%s\".\n",
                  PrintableText(in).c_str());
      return kConvertNoInput;
    }
    CopyFileBytes(in, temporaryInput);
    source = temporaryInput;
  }
  return ConvertPPT2AnyFormat(source, out);
}

void PrintNow(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace

int CountOutputFiles(const std::string& outputPath) {
  // A job whose output could not be named has none; searching "" would list the current directory.
  if (outputPath.empty()) return 0;
  std::vector<std::string> files;
  ExpandInputPattern(outputPath.c_str(), files);
  for (std::size_t i = 0; i < files.size(); ++i)
    DebugLine("[File: %d] '%s'", static_cast<int>(i + 1), PrintableText(files[i]).c_str());
  return static_cast<int>(files.size());
}

std::string JobResultLine(int result, const std::string& outputPath) {
  int count = CountOutputFiles(outputPath);
  if (result == kConvertOk && count >= 1)
    return "[OK] Create \"" + PrintableText(outputPath) + "\" file(s) successful.\n";
  return "[Error] Failed to create \"" + PrintableText(outputPath) + "\" file(s).\n";
}

JobOutcome ConvertAndReport(const ConversionJob& job) {
  const std::size_t firstTempFile = TempFileList().size();
  const int result = ConvertJob(job);
  const std::string line = JobResultLine(result, job.outputPath);
  // A job's temporary files go when it ends, so that a long batch does not fill the disk.
  RemoveTempFilesFrom(firstTempFile);
  std::fputs(line.c_str(), stdout);
  std::fflush(stdout);
  return {result, line.compare(0, 4, "[OK]") == 0};
}

int RunSlidarex(int argc, char** argv) {
  InitProgramPath(argc > 0 ? argv[0] : "");
  if (StartedAsBatchWorker()) return RunBatchWorker();
  ProgramOptions options = {};
  if (!StartupAndParseCommandLine(&options, argc, argv)) return kExitStartupFailed;
  DebugPrint("Enter the application...\n");

  std::vector<ConversionJob> jobs;
  if (!BuildJobs(options, jobs) || jobs.empty()) return kExitStartupFailed;
  AssignOutputNames(options.outputPath, jobs);
  int workers = 1;
  if (!ChooseBatchWorkers(jobs, &workers) || !VideoSettingsAccepted()) return kExitStartupFailed;

  // Interrupted, the run stops its children and leaves none of its temporary files behind.
  HoldTempFilesLock();
  CleanUpOnInterrupt([] {
    RemoveTempFiles();
    ReleaseTempFilesLock();
  });
  RemoveDeadRunsTempFiles();

  BatchOrder order(
      std::move(jobs), options.skipExisting != 0,
      [](const std::string& path) { return GetPathKind(path.c_str()) != kPathMissing; },
      ComparePathsAsTheFileSystemDoes);
  const int result = workers > 1 ? RunBatchInPool(order, workers) : RunInTurn(order, ConvertAndReport, PrintNow);
  RemoveTempFiles();
  ReleaseTempFilesLock();
  return result;
}
