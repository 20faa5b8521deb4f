/*
 * Builds the command line that has Ghostscript turn a PDF into XPS, and rewrites the page markup
 * of the finished package. All of it is work on strings in memory; no program is started and no
 * file is touched. UsePlainImageSources picks the pages out of a package's entries and puts each
 * through PlainImageSources.
 */
#include "formats/ghostscript_xps.h"

namespace office {

std::string GhostscriptOutputName(const std::string& path) {
  std::string out;
  for (char c : path) {
    out += c;
    if (c == '%') out += '%';
  }
  return out;
}

std::vector<std::string> XpsWriteArguments(const std::string& gs, const std::string& pdfPath,
                                           const std::string& xpsPath) {
  // -f ends the options: the input is read as a file even where its name looks like one.
  return {gs,
          "-q",
          "-dSAFER",
          "-dBATCH",
          "-dNOPAUSE",
          "-sDEVICE=xpswrite",
          "-r" + std::to_string(kXpsResolutionDpi),
          "-sOutputFile=" + GhostscriptOutputName(xpsPath),
          "-f",
          pdfPath};
}

std::string PlainImageSources(const std::string& fixedPage) {
  static const std::string kWrapper = "{ColorConvertedBitmap ";
  std::string out;
  std::size_t from = 0;
  for (std::size_t at = fixedPage.find(kWrapper); at != std::string::npos; at = fixedPage.find(kWrapper, from)) {
    const std::size_t end = fixedPage.find('}', at);
    // A wrapper that is never closed ends the search; the final substr copies it and the rest
    // unchanged.
    if (end == std::string::npos) break;
    const std::size_t start = at + kWrapper.size();
    const std::size_t blank = fixedPage.find(' ', start);
    out.append(fixedPage, from, at - from);
    // The picture's name ends at the blank or at the brace, whichever is first, so a wrapper
    // without a profile works too: npos is greater than `end`. "{ColorConvertedBitmap /a.png
    // /p.icc}" becomes "/a.png".
    out.append(fixedPage, start, (blank < end ? blank : end) - start);
    from = end + 1;
  }
  return out + fixedPage.substr(from);
}

bool UsePlainImageSources(std::vector<PackageEntry>* entries) {
  bool changed = false;
  for (PackageEntry& entry : *entries) {
    const std::string suffix = ".fpage";
    if (entry.name.size() < suffix.size() ||
        entry.name.compare(entry.name.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    std::string plain = PlainImageSources(entry.content);
    if (plain == entry.content) continue;
    entry.content = std::move(plain);
    changed = true;
  }
  return changed;
}

}  // namespace office
