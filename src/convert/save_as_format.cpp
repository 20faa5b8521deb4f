#include "convert/save_as_format.h"

#include <string>

#include "util/path_text.h"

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

}  // namespace

SaveAsFormat GetSaveAsFormat(const char* outputPath) {
  if (!outputPath) return kNoSaveAsFormat;
  const std::string extension = LowerExtension(outputPath);
  for (const FormatRow& row : kFormats)
    if (extension == row.extension) return row.code;
  return kNoSaveAsFormat;
}
