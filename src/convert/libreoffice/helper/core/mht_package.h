// A web page and its companion files as one MHT file: MIME multipart/related, the page first.
#pragma once

#include <string>
#include <vector>

namespace office {

struct WebPart {
  std::string name;     // the file name the page refers to it by ("img0.png"); the page's own name first
  std::string content;  // the bytes
};

// Base64 with lines of 76 characters, each ended by CRLF.
std::string Base64Lines(const std::string& bytes);
// The MIME type for a file name's extension; "application/octet-stream" for anything unknown.
std::string MimeTypeFor(const std::string& name);
// The whole MHT file; `parts` holds the page first.
std::string PackMht(const std::vector<WebPart>& parts);

}  // namespace office
