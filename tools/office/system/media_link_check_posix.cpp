#include <sys/stat.h>

#include <cerrno>

#include "system/media_link_check.h"
#include "util/path_text.h"

namespace {

// What a path names that is no regular file, in a word; "" for a regular file.
std::string KindOfNonFile(const struct stat& info) {
  if (S_ISREG(info.st_mode)) return "";
  if (S_ISFIFO(info.st_mode)) return "a FIFO";
  if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return "a device";
  if (S_ISDIR(info.st_mode)) return "a folder";
  if (S_ISSOCK(info.st_mode)) return "a socket";
  return "no regular file";
}

}  // namespace

std::string MediaLinkRefusal(const std::string& url, const std::string& localPath) {
  if (url.empty()) return "a media shape without a file";
  if (StartsWithNoCase(url, "vnd.sun.star.Package:")) return "";
  if (!StartsWithNoCase(url, "file:") || localPath.empty()) return "\"" + url + "\" is not a local file";
  struct stat info;
  // Followed where it is a symbolic link: what counts is what GStreamer would open.
  if (stat(localPath.c_str(), &info) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return "the linked file \"" + localPath + "\" is missing";
    return "the linked file \"" + localPath + "\" cannot be read";
  }
  const std::string kind = KindOfNonFile(info);
  return kind.empty() ? "" : "the linked file \"" + localPath + "\" is " + kind + ", not a file";
}

namespace {

// `text` with its %XX escapes replaced by the bytes they stand for.
std::string PercentDecoded(const std::string& text) {
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::string hex = text.substr(i + 1, 2);
    if (text[i] == '%' && hex.size() == 2 &&
        hex.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos) {
      decoded += char(std::stoi(hex, nullptr, 16));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

// Whether `link` begins with a URL scheme ("http:", "vnd.sun.star.Package:").
bool HasScheme(const std::string& link) {
  const std::size_t colon = link.find(':');
  return colon != std::string::npos && colon > 0 && link.find_first_of("/?#") > colon &&
         link.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-.") == colon;
}

}  // namespace

std::string DeckMediaLinkRefusal(const std::string& link, const std::string& deckFolder, bool inPackage) {
  if (link.empty()) return "";
  if (HasScheme(link)) {
    if (!StartsWithNoCase(link, "file:")) return MediaLinkRefusal(link, "");
    std::string rest = link.substr(5);
    if (rest.compare(0, 2, "//") == 0) {
      const std::size_t slash = rest.find('/', 2);
      const std::string host = rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
      if (!host.empty() && !EqualsNoCase(host, "localhost")) return MediaLinkRefusal(link, "");
      rest = slash == std::string::npos ? "" : rest.substr(slash);
    }
    return MediaLinkRefusal(link, rest.empty() || rest[0] != '/' ? "" : PercentDecoded(rest));
  }
  std::string path = PercentDecoded(link);
  // A package's relative links start inside the package, which stands as a folder beside the deck: a link
  // that stays inside names a part ("Media/a.mp4"), one that leaves it a file ("../a.mp4", and also
  // "Media/../../a.mp4").
  const std::string inside = deckFolder + "/.package";
  if (path.empty() || path[0] != '/') path = (inPackage ? inside : deckFolder) + "/" + path;
  const std::string resolved = "/" + WithoutDotSegments(path);
  const std::string part = "/" + WithoutDotSegments(inside) + "/";
  if (inPackage && resolved.compare(0, part.size(), part) == 0) return "";
  return MediaLinkRefusal("file://" + path, resolved);
}
