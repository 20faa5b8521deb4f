// What each save-as code becomes with LibreOffice.
#pragma once

enum class SaveRoute {
  kFilterReplace,  // one file written by a LibreOffice filter beside the target, then moved over it
  kFilterInPlace,  // written in place: companion files sit beside it and are named after it
  kMht,            // the HTML export packed as one MIME multipart/related file
  kRtfOutline,     // the slides' texts as an RTF outline
  kVideo,          // the video export
  kUnavailable,    // LibreOffice writes no such file and we have no sound route to one
};

struct SaveFormat {
  int code;
  const char* name;
  SaveRoute route;
  const char* filter;
};

// Null for a code that the conversion never passes.
const SaveFormat* FindSaveFormat(int code);
