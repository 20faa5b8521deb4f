// A web page and its companion files as one MHT file: MIME multipart/related, the page first.
#pragma once

#include <string>
#include <vector>

namespace office {

struct WebPart {
  // The name the page refers to it by: "cid:<name>" or the plain name ("slide1.png"); the page's own
  // name first.
  std::string name;
  std::string content;  // the bytes
};

// The MIME type for a file name's extension; "application/octet-stream" for anything unknown.
std::string MimeTypeFor(const std::string& name);
// The whole MHT file; `parts` holds the page first.
std::string PackMht(const std::vector<WebPart>& parts);

}  // namespace office
