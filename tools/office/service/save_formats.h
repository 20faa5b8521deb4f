// What each save-as code becomes with LibreOffice.
#pragma once

enum class SaveRoute {
  kFilterReplace,  // one file written by a LibreOffice filter in the scratch folder, then moved over it
  kXps,            // LibreOffice's PDF, turned into XPS by Ghostscript
  kFlatXml,        // LibreOffice's .pptx, flattened into one XML document
  kWebPage,        // one self-contained page: each slide a picture inside the page, with its text
  kMht,            // the same page as MIME multipart/related, each picture a part of its own
  kRtfOutline,     // the slides' texts as an RTF outline
  kVideo,          // the video export
};

struct SaveFormat {
  int code;
  const char* name;
  SaveRoute route;
  const char* filter;
};

// Null for a code that the conversion never passes.
const SaveFormat* FindSaveFormat(int code);
