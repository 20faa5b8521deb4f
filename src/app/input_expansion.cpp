#include "app/input_expansion.h"

#include <cstdio>
#include <string>
#include <utility>

#include "app/directory_search.h"
#include "util/path_text.h"
#include "util/paths.h"
#include "util/printable_text.h"

namespace {

constexpr const char* kDefaultOutputExtension = ".pdf";

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Where the extension (with its dot) of the name at `nameStart` begins: its last dot after the
// name's first character, so ".profile" has none. path.size() when there is none.
std::size_t ExtensionStart(const std::string& path, std::size_t nameStart) {
  std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot <= nameStart) return path.size();
  return dot;
}

// The file name of `path` without its extension.
std::string BareFileName(const std::string& path) {
  std::size_t nameStart = FileNameStart(path);
  return path.substr(nameStart, ExtensionStart(path, nameStart) - nameStart);
}

// Runs of separators after the first character collapse to one; a leading pair ("\\server") stays.
std::string CollapseSeparators(const std::string& path) {
  std::string out;
  for (std::size_t i = 0; i < path.size(); ++i) {
    bool repeated = i > 1 && IsSeparator(path[i]) && IsSeparator(out.back());
    if (!repeated) out.push_back(path[i]);
  }
  return out;
}

// The folder that receives the outputs: the output argument itself when it names a folder, else its
// folder part. No folder part at all (an empty argument) means the current directory; empty when
// that cannot be read.
std::string OutputBase(const std::string& outputArgument) {
  std::string base = GetPathKind(outputArgument.c_str()) == kPathDirectory
                         ? outputArgument
                         : outputArgument.substr(0, FileNameStart(outputArgument));
  if (base.empty()) {
    char current[kMaxPathChars] = "";
    if (GetFullPath(current, "", sizeof current)) base = current;
  }
  base = CollapseSeparators(base);
  if (!base.empty() && !IsSeparator(base.back()) && base.back() != ':') {
    std::size_t last = base.find_last_of("\\/");
    base.push_back(last != std::string::npos ? base[last] : kPathSeparator);
  }
  return base;
}

// The extension of the output argument's last part, or the default when it has none.
std::string OutputExtension(const std::string& outputArgument) {
  std::size_t extStart = ExtensionStart(outputArgument, FileNameStart(outputArgument));
  if (extStart == outputArgument.size()) return kDefaultOutputExtension;
  return outputArgument.substr(extStart);
}

bool AnyJobWithoutOutput(const std::vector<ConversionJob>& jobs) {
  for (const ConversionJob& job : jobs)
    if (job.outputPath.empty()) return true;
  return false;
}

}  // namespace

int FileExists(const char* path) {
  if (!path || !*path) return 0;
  // fopen opens a folder on some systems; a folder is never a file here.
  if (GetPathKind(path) == kPathDirectory) return 0;
  std::FILE* file = std::fopen(path, "r");
  if (!file) return 0;
  std::fclose(file);
  return 1;
}

int ExpandInputPattern(const char* path, std::vector<std::string>& files) {
  if (!path) return static_cast<int>(files.size());
  if (FileExists(path)) {
    // An existing file is taken literally, even when its name holds "%", "*" or "?".
    files.emplace_back(path);
    return static_cast<int>(files.size());
  }
  // The pattern keeps the path as written and changes only the file name: cut at the first "%" (a
  // numbered-name template such as "slide%03d") and ended with "*" unless it has one already.
  const std::string text = path;
  std::size_t nameStart = FileNameStart(text);
  std::size_t extStart = ExtensionStart(text, nameStart);
  std::string name = text.substr(nameStart, extStart - nameStart);
  std::size_t percent = name.find('%');
  if (percent != std::string::npos) name.resize(percent);
  if (name.find('*') == std::string::npos) name.push_back('*');
  const std::string pattern = text.substr(0, nameStart) + name + text.substr(extStart);
  ListDirectoryFiles(pattern.c_str(), files);
  return static_cast<int>(files.size());
}

int ListDirectoryFiles(const char* pattern, std::vector<std::string>& files) {
  if (!pattern || !*pattern) return 0;
  files.clear();
  const std::string text = pattern;
  std::size_t nameStart = FileNameStart(text);
  const std::string folder = text.substr(0, nameStart);
  std::vector<std::string> names;
  FindMatchingFiles(folder, text.substr(nameStart), names);
  // The found name joins the folder part verbatim: a name such as "a..b.pptx" must stay that file.
  for (const std::string& name : names) files.push_back(folder + name);
  return static_cast<int>(files.size());
}

void AssignOutputNames(const char* outputArgument, std::vector<ConversionJob>& jobs) {
  if (!AnyJobWithoutOutput(jobs)) return;
  const std::string argument = outputArgument ? outputArgument : "";
  const std::string base = OutputBase(argument);
  if (base.empty() || base.size() > kMaxPathLength) {
    PrintPathTooLong("output folder");
    return;
  }
  const std::string extension = OutputExtension(argument);
  for (ConversionJob& job : jobs) {
    if (!job.outputPath.empty()) continue;
    std::string candidate = base + BareFileName(job.inputPath) + extension;
    if (candidate.size() > kMaxPathLength) {
      std::printf("[Error] The output path for \"%s\" would be longer than %u characters.\n",
                  PrintableText(job.inputPath).c_str(), static_cast<unsigned>(kMaxPathLength));
      std::fflush(stdout);
      continue;
    }
    job.outputPath = std::move(candidate);
  }
}
