#include "convert/libreoffice/helper/core/ghostscript_xps.h"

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
          "-sOutputFile=" + GhostscriptOutputName(xpsPath),
          "-f",
          pdfPath};
}

std::string GhostscriptFailureReason(const std::string& log) {
  std::size_t end = log.size();
  while (end > 0) {
    const std::size_t start = log.find_last_of('\n', end - 1);
    const std::size_t from = start == std::string::npos ? 0 : start + 1;
    std::string line = log.substr(from, end - from);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (!line.empty()) return line;
    if (start == std::string::npos) break;
    end = start;
  }
  return std::string();
}

}  // namespace office
