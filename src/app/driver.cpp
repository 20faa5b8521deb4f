#include "app/driver.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "app/command_line.h"
#include "app/input_expansion.h"
#include "convert/convert.h"
#include "transcode/interrupt.h"
#include "util/debug_print.h"
#include "util/paths.h"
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
  std::printf("\"%s\" ==> \"%s\"\n", in, out);
  std::fflush(stdout);

  char temporaryInput[kMaxPathChars] = "";
  const char* source = in;
  if (ComparePathsNoCase(in, out) == 0) {
    // Reading and writing one file would destroy the input before it is read: convert a copy.
    char ext[kMaxPathChars];
    SplitPath(in, nullptr, nullptr, nullptr, ext, sizeof ext);
    ZentGetTempFileName(sizeof temporaryInput, temporaryInput, ext);
    if (!temporaryInput[0]) {
      std::printf("[Error] No temporary file name is available for a copy of \"%s\".\n", in);
      return kConvertNoInput;
    }
    CopyFileBytes(in, temporaryInput);
    source = temporaryInput;
  }
  return ConvertPPT2AnyFormat(source, out);
}

}  // namespace

const ConversionJob* EarlierJobWithOutput(const ConversionJob& job,
                                          const std::vector<ConversionJob>& written) {
  for (const ConversionJob& earlier : written) {
    if (ComparePathsNoCase(earlier.outputPath.c_str(), job.outputPath.c_str()) == 0) return &earlier;
  }
  return nullptr;
}

int CountOutputFiles(const std::string& outputPath) {
  // A job whose output could not be named has none; searching "" would list the current directory.
  if (outputPath.empty()) return 0;
  std::vector<std::string> files;
  ExpandInputPattern(outputPath.c_str(), files);
  for (std::size_t i = 0; i < files.size(); ++i)
    DebugPrint("[DEBUG] [File: %d] '%s'\n", static_cast<int>(i + 1), files[i].c_str());
  return static_cast<int>(files.size());
}

std::string JobResultLine(int result, const std::string& outputPath) {
  int count = CountOutputFiles(outputPath);
  if (result == kConvertOk && count >= 1) return "[OK] Create \"" + outputPath + "\" file(s) successful.\n";
  return "[Error] Failed to create \"" + outputPath + "\" file(s).\n";
}

int RunSlidarex(int argc, char** argv) {
  InitProgramPath(argc > 0 ? argv[0] : "");
  ProgramOptions options = {};
  if (!StartupAndParseCommandLine(&options, argc, argv)) return kExitStartupFailed;
  DebugPrint("Enter the application...\n");

  std::vector<ConversionJob> jobs;
  if (!BuildJobs(options, jobs) || jobs.empty()) return kExitStartupFailed;
  AssignOutputNames(options.outputPath, jobs);

  // Interrupted, the run stops its children and leaves none of its temporary files behind.
  CleanUpOnInterrupt(RemoveTempFiles);
  RemoveDeadRunsTempFiles();

  int result = 0;
  std::vector<ConversionJob> written;
  for (const ConversionJob& job : jobs) {
    if (options.skipExisting && GetPathKind(job.outputPath.c_str()) != kPathMissing) {
      std::printf("[skip] %s ==> %s\n", job.inputPath.c_str(), job.outputPath.c_str());
      std::fflush(stdout);
      continue;
    }
    if (const ConversionJob* twin = EarlierJobWithOutput(job, written)) {
      // Two inputs of one name (talk.ppt, talk.pptx) would give one output: the second would
      // silently replace the first.
      std::printf("\"%s\" ==> \"%s\"\n", job.inputPath.c_str(), job.outputPath.c_str());
      std::printf("[Error] \"%s\" is not converted: its output \"%s\" was written from \"%s\" in this run.\n",
                  job.inputPath.c_str(), job.outputPath.c_str(), twin->inputPath.c_str());
      std::fflush(stdout);
      result = kConvertAutomationError;
      continue;
    }
    const std::size_t firstTempFile = TempFileList().size();
    result = ConvertJob(job);
    const std::string line = JobResultLine(result, job.outputPath);
    // A job's temporary files go when it ends, so that a long batch does not fill the disk.
    RemoveTempFilesFrom(firstTempFile);
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
    if (line.compare(0, 4, "[OK]") == 0) written.push_back(job);
  }
  RemoveTempFiles();
  return result;
}
