// XPS from a PDF through Ghostscript's xpswrite device. Ghostscript runs from an argument vector with
// -dSAFER, under a time limit, and writes to a scratch name that the caller publishes when complete.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace office {

// The Debian package that holds gs, named in the error for a machine without it.
constexpr char kGhostscriptPackage[] = "ghostscript";

// `path` as Ghostscript's OutputFile takes it: '%' starts a page-number format there, so it is doubled.
std::string GhostscriptOutputName(const std::string& path);

// The argument vector (program first) that converts `pdfPath` to `xpsPath`.
std::vector<std::string> XpsWriteArguments(const std::string& gs, const std::string& pdfPath,
                                           const std::string& xpsPath);

struct XpsJob {
  std::string program = "gs";  // looked up on PATH unless it holds a '/'
  std::string pdfPath;
  std::string xpsPath;  // a scratch name: the caller moves the file into place
  std::string logPath;  // Ghostscript's own messages
  std::chrono::milliseconds timeLimit{60000};
};

// Runs the conversion to its end; false with `error` set ("Ghostscript failed (exit code 1): ...")
// when gs is missing, fails, runs past the time limit (it is then killed) or writes no XPS. Nothing
// is left under `xpsPath` after a failure.
bool ConvertPdfToXps(const XpsJob& job, std::string* error);

}  // namespace office
