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

}  // namespace office
