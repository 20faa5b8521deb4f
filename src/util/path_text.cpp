/*
 * Takes paths apart, compares them and rewrites them purely as text. FileNameStart draws the line
 * between folder and name, and FolderPart, LowerExtension and ScratchNameBeside all build on it,
 * so they agree on where a name begins. ScratchNameBeside and IsScratchName share kScratchMark and
 * must change together. FileUrlOfPath and WithoutDotSegments stand apart and treat only '/' as a
 * separator.
 */
#include "util/path_text.h"

#include <vector>

#include "util/whole_number.h"

namespace {

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

std::size_t FileNameStart(const std::string& path) {
  std::size_t last = path.find_last_of("\\/");
  if (last != std::string::npos) return last + 1;
  // "D:a.txt" gives 2, as the name follows the colon; "ab:c" gives 0, as no single drive letter
  // precedes it.
  return path.size() >= 2 && path[1] == ':' && IsDriveLetter(path[0]) ? 2 : 0;
}

std::string FolderPart(const std::string& path) {
  std::string folder = path.substr(0, FileNameStart(path));
  // Length 1 is a lone separator and length 3 with a colon is "C:\"; both would change meaning
  // without their separator. "/out/a.mp4" gives "/out/", which is no root and becomes "/out".
  const bool root = folder.size() == 1 || (folder.size() == 3 && folder[1] == ':');
  if (!folder.empty() && IsSeparator(folder.back()) && !root) folder.pop_back();
  return folder;
}

std::string LowerExtension(const std::string& path) {
  const std::size_t nameStart = FileNameStart(path);
  const std::size_t dot = path.rfind('.');
  // Covers a dot in a folder name too: in "/a.b/c" the dot is at 2 and the name begins at 5, so
  // there is no extension.
  if (dot == std::string::npos || dot <= nameStart) return std::string();
  std::string extension = path.substr(dot);
  for (char& c : extension)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return extension;
}

bool EqualsNoCase(const std::string& a, const std::string& b) {
  // With equal lengths, a matching prefix is the whole text.
  return a.size() == b.size() && StartsWithNoCase(a, b);
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (UpperAscii(text[i]) != UpperAscii(prefix[i])) return false;
  }
  return true;
}

namespace {
const char kScratchMark[] = ".slidarex-part-";
}

std::string ScratchNameBeside(const std::string& path, unsigned long processId) {
  const std::size_t nameStart = FileNameStart(path);
  // Without an extension nothing follows the number: "/out/talk" and 123 give
  // "/out/.talk.slidarex-part-123".
  return path.substr(0, nameStart) + "." + path.substr(nameStart) + kScratchMark + std::to_string(processId) +
         LowerExtension(path);
}

bool IsScratchName(const std::string& name, unsigned long* processId) {
  // The last mark counts, since the output's own name may contain the same text.
  const std::size_t mark = name.rfind(kScratchMark);
  if (name.empty() || name[0] != '.' || mark == std::string::npos) return false;
  // sizeof includes the terminating NUL, hence the 1 taken off.
  const std::size_t digits = mark + sizeof kScratchMark - 1;
  const DigitRun number = ReadDigits(name, digits);
  const std::size_t end = number.end;
  // At least one digit must follow the mark, and then the end or an extension: "-part-12x" is
  // refused, "-part-12.mp4" accepted.
  if (end == digits || (end < name.size() && name[end] != '.')) return false;
  if (processId) *processId = static_cast<unsigned long>(number.value);
  return true;
}

std::string FileUrlOfPath(const std::string& absolutePath) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string url = "file://";
  for (char c : absolutePath) {
    // Plain char may be signed; a byte such as 0xE9 must be non-negative for the table lookups
    // below, which give "%E9".
    const unsigned char byte = static_cast<unsigned char>(c);
    const bool digit = byte >= '0' && byte <= '9';
    // '%' is not in this list, so a file named "a%20b" becomes "a%2520b" and decodes to its real
    // name.
    if (digit || IsDriveLetter(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      url += c;
    } else {
      url += '%';
      url += kDigits[byte >> 4];
      url += kDigits[byte & 0x0F];
    }
  }
  return url;
}

std::string WithoutDotSegments(const std::string& path) {
  std::vector<std::string> segments;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string segment = path.substr(start, end - start);
    if (segment == "..") {
      // Takes back the last name kept; with none left, the ".." vanishes, so "../a" gives "a".
      if (!segments.empty()) segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    start = end + 1;
  }
  std::string joined;
  for (const std::string& segment : segments) joined += (joined.empty() ? "" : "/") + segment;
  return joined;
}
