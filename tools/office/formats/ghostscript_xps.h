// XPS from a PDF through Ghostscript's xpswrite device. Ghostscript runs from an argument vector with
// -dSAFER, under a time limit, and writes to a scratch name that the caller publishes when complete.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "formats/flat_opc.h"

namespace office {

// The Debian package that holds gs, named in the error for a machine without it.
constexpr char kGhostscriptPackage[] = "ghostscript";

// `path` as Ghostscript's OutputFile takes it: '%' starts a page-number format there, so it is doubled.
std::string GhostscriptOutputName(const std::string& path);

// The resolution at which Ghostscript draws what it cannot keep as vector paths: pages with
// transparency become one picture each, and text is filled line by line at this resolution too.
constexpr int kXpsResolutionDpi = 200;

// The argument vector (program first) that converts `pdfPath` to `xpsPath`.
std::vector<std::string> XpsWriteArguments(const std::string& gs, const std::string& pdfPath,
                                           const std::string& xpsPath);

// A page of Ghostscript's XPS with its pictures as plain image sources: Ghostscript wraps each one as
// "{ColorConvertedBitmap <picture> <sRGB profile>}", which GNOME's viewer (libgxps) draws as nothing.
// Without the profile a viewer takes the picture as sRGB, which is what that profile is.
std::string PlainImageSources(const std::string& fixedPage);

// The package's pages (*.fpage) with PlainImageSources; false when no page changed.
bool UsePlainImageSources(std::vector<PackageEntry>* entries);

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
