/*
 * Packs a page and its companion files into one MIME message held in memory. PackMht writes a
 * header, then each part in the order given with the type that MimeTypeFor finds for its name,
 * then the closing boundary.
 */
#include "formats/mht_package.h"

#include "formats/base64.h"
#include "util/path_text.h"

namespace office {

std::string MimeTypeFor(const std::string& name) {
  const std::string ext = LowerExtension(name);
  static const std::pair<const char*, const char*> kTypes[] = {
      {".html", "text/html"},    {".htm", "text/html"}, {".css", "text/css"},   {".js", "text/javascript"},
      {".png", "image/png"},     {".gif", "image/gif"}, {".jpg", "image/jpeg"}, {".jpeg", "image/jpeg"},
      {".svg", "image/svg+xml"}, {".xml", "text/xml"}};
  for (const auto& type : kTypes) {
    if (ext == type.first) return type.second;
  }
  return "application/octet-stream";
}

std::string PackMht(const std::vector<WebPart>& parts) {
  // Every part is base64, whose alphabet has no '-': no part can contain the boundary.
  const std::string boundary = "----=_NextPart_Slidarex";
  std::string out =
      "MIME-Version: 1.0\r\n"
      "Content-Type: multipart/related; boundary=\"" +
      boundary +
      "\"; type=\"text/html\"\r\n"
      "\r\n"
      "This is a multi-part message in MIME format.\r\n";
  for (const WebPart& part : parts) {
    std::string type = MimeTypeFor(part.name);
    // The parts labelled as text are declared to be UTF-8; their bytes are not converted here.
    if (type.compare(0, 5, "text/") == 0) type += "; charset=\"utf-8\"";
    out += "\r\n--" + boundary + "\r\n";
    out += "Content-Type: " + type + "\r\n";
    out += "Content-Transfer-Encoding: base64\r\n";
    // The part is named twice so that both ways of referring to it work: Content-ID answers "cid:"
    // references, Content-Location plain names.
    out += "Content-ID: <" + part.name + ">\r\n";
    out += "Content-Location: " + part.name + "\r\n\r\n";
    out += Base64Lines(part.content);
  }
  // The two dashes after the boundary mark the end of the last part.
  out += "\r\n--" + boundary + "--\r\n";
  return out;
}

}  // namespace office
