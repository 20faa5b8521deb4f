#include "convert/save_as_format.h"

#include <cstring>
#include <string>

namespace {

struct FormatRow {
  const char* extension;
  SaveAsFormat code;
};

// Searched in this order; an extension matches a key only when the two are equal.
constexpr FormatRow kFormats[] = {
    {".pptx", 24}, {".ppt", 1},    {".pdf", 32}, {".xps", 33},           {".ppsx", 28},
    {".pps", 7},   {".mhtml", 20}, {".mht", 20}, {".html", 13},          {".htm", 13},
    {".rtf", 6},   {".xml", 34},   {".odp", 35}, {".wmv", kSaveAsVideo},
};

// The extension of the path's last component, dot included and lower-cased (A to Z only); a dot
// that begins the name does not start one. Both '\' and '/' end a component, so a file in the root
// of a Linux file system ("/talk.pdf") keeps its extension.
std::string LowerExtension(const char* path) {
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/') name = p + 1;
  const char* dot = std::strrchr(name, '.');
  if (!dot || dot == name) return std::string();
  std::string extension = dot;
  for (char& c : extension)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return extension;
}

}  // namespace

SaveAsFormat GetSaveAsFormat(const char* outputPath) {
  if (!outputPath) return kNoSaveAsFormat;
  std::string extension = LowerExtension(outputPath);
  for (const FormatRow& row : kFormats)
    if (extension == row.extension) return row.code;
  return kNoSaveAsFormat;
}
