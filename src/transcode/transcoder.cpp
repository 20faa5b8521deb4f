#include "transcode/transcoder.h"

#include <cctype>
#include <cstdio>
#include <memory>
#include <string>

#include "transcode/ffmpeg_progress.h"
#include "transcode/file_stamp.h"
#include "process/process_runner.h"
#include "util/debug_print.h"
#include "util/path_text.h"
#include "util/paths.h"
#include "util/printable_text.h"
#include "util/progress_line.h"
#include "util/temp_files.h"
#include "util/text_lines.h"

namespace {

// The transcoder lies in the program's own folder; a program of that name elsewhere is never used.
bool LocateTranscoder(char (&transcoder)[kMaxPathChars]) {
  if (GetProgramPath(transcoder, sizeof transcoder) == 0) return false;
  char drive[kLongPathChars], dir[kLongPathChars], fname[kLongPathChars], ext[kLongPathChars];
  if (!SplitPath(transcoder, drive, dir, fname, ext, kLongPathChars)) return false;
  return MakePath(transcoder, drive, dir, "video.dll", "", sizeof transcoder) &&
         GetPathKind(transcoder) == kPathOther;
}

// Gives the transcoder a copy of the input to read when it is to write over the input itself. False
// when no name can be had or the copy fails: the transcoder must then not replace the input.
bool MakeInputCopy(const char* inputPath, char (&copy)[kMaxPathChars]) {
  char ext[kLongPathChars];
  if (!SplitPath(inputPath, nullptr, nullptr, nullptr, ext, kLongPathChars)) return false;
  if (ZentGetTempFileName(sizeof copy, copy, ext) == 0 || copy[0] == '\0') return false;
  return CopyFileBytes(inputPath, copy) == 1;
}

// Shows the transcoder's reports on the progress line as they come, named by the output's type.
OutputWatch ProgressWatch(const char* outputPath) {
  std::string type = LowerExtension(outputPath);
  if (!type.empty()) type.erase(0, 1);  // its dot
  for (char& c : type) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string what = "Converting the video" + (type.empty() ? "" : " to " + type);
  auto pending = std::make_shared<std::string>();
  return [what, pending](const std::string& text) {
    *pending += text;
    for (std::size_t end = pending->find('\n'); end != std::string::npos; end = pending->find('\n')) {
      double done = 0, total = 0;
      if (ParseTranscoderProgressLine(pending->substr(0, end), &done, &total))
        ShowProgress(TimeProgressText(what, done, total));
      pending->erase(0, end + 1);
    }
  };
}

}  // namespace

int ConvertWithTranscoder(const char* inputPath, const char* outputPath, std::string* reason) {
  if (!inputPath || !outputPath || GetPathKind(inputPath) == kPathMissing) return 0;
  char transcoder[kMaxPathChars];
  if (!LocateTranscoder(transcoder)) return 0;

  char copy[kMaxPathChars] = "";
  const char* source = inputPath;
  if (ComparePathsNoCase(inputPath, outputPath) == 0) {
    if (!MakeInputCopy(inputPath, copy)) return 0;
    source = copy;
  }

  char commandLine[kLongPathChars] = {};
  int length = std::snprintf(commandLine, sizeof commandLine, "\"%s\" -i \"%s\" \"%s\"", transcoder, source,
                             outputPath);
  if (length < 0 || static_cast<std::size_t>(length) >= sizeof commandLine) return 0;

  ChildCommand command{commandLine, {transcoder, "-i", source, outputPath}};
  FileStamp before = StampFile(outputPath);
  std::string output;
  if (ProgressLineWanted()) {
    command.environment = {std::string(kProgressVariable) + "=1"};
    RunProcessCaptureOutput(command, output, ProgressWatch(outputPath));
    EraseProgress();
    output = WithoutTranscoderProgress(output);
  } else {
    RunProcessCaptureOutput(command, output);
  }
  for (const std::string& line : NonBlankLines(output)) DebugLine("%s", PrintableText(line).c_str());
  if (reason) *reason = LastNonBlankLine(output);
  // Only a run that wrote the output counts: an output left from an earlier run proves nothing.
  return FileWrittenSince(before, outputPath) ? 1 : 0;
}
