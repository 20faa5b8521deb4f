/*
 * Splits, joins, completes, compares and checks paths in fixed buffers, and copies and reads
 * files. System questions go through the functions of paths_platform.h; the text work stays here.
 * SplitPath and MakePath both choose the separator by a leading '/', so parts taken from a path
 * are joined in its own style. The program path lives in one static buffer: InitProgramPath or
 * SetProgramPath fills it, and GetProgramPath copies it out, so one of the former must run first.
 */
#include "util/paths.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "util/debug_print.h"
#include "util/paths_platform.h"

namespace {

// Empty until a path is recorded, and again after SetProgramPath fails.
char g_programPath[kLongPathChars];

bool IsSeparatorChar(char c) { return c == '\\' || c == '/'; }

// A null output counts as stored, so callers can leave out parts they don't need. The text must be
// shorter than the capacity to leave room for the NUL: capacity 4 holds 3 characters.
bool StoreText(char* out, const char* begin, std::size_t length, std::size_t capacity) {
  if (!out) return true;
  if (length >= capacity) return false;
  std::memcpy(out, begin, length);
  out[length] = '\0';
  return true;
}

// Appends `text` to `out`, writing `collapse` only where it does not follow a `collapse` that this
// same call wrote (at or after `partStart`).
void AppendCollapsed(std::string& out, const char* text, char collapse, std::size_t partStart) {
  for (const char* p = text; *p; ++p) {
    if (*p == collapse && out.size() > partStart && out.back() == collapse) continue;
    out.push_back(*p);
  }
}

}  // namespace

void PrintPathTooLong(const char* which, std::size_t limit) {
  std::printf("[Error] The %s path is longer than %u characters.\n", which, static_cast<unsigned>(limit));
  std::fflush(stdout);
}

bool RefuseLongPath(const char* which, const char* path, std::size_t limit) {
  // The limit leaves out the terminator, so a path of exactly that length passes.
  if (std::strlen(path) <= limit) return false;
  PrintPathTooLong(which, limit);
  return true;
}

bool CopyString(char* dest, const char* src, std::size_t size) {
  if (!dest || size == 0) return false;
  // Measured before anything is copied, so the text arrives whole or not at all, never cut short.
  std::size_t length = std::strlen(src);
  if (length >= size) {
    dest[0] = '\0';
    return false;
  }
  std::memcpy(dest, src, length + 1);
  return true;
}

bool AppendString(char* dest, const char* src, std::size_t size) {
  std::size_t have = std::strlen(dest);
  std::size_t add = std::strlen(src);
  // Equality is refused as well, because the terminator needs a place: 3 + 4 characters need a
  // capacity of 8.
  if (have + add >= size) return false;
  std::memcpy(dest + have, src, add + 1);
  return true;
}

// The drive is what precedes the first backslash, or for a path with a leading '/', its first
// component. "/home/u/a.txt" gives "/home", "/u/", "a" and ".txt"; "C:\x\a.txt" gives "C:", "\x\",
// "a" and ".txt".
bool SplitPath(const char* path, char* drive, char* dir, char* fname, char* ext, std::size_t partCapacity) {
  for (char* out : {drive, dir, fname, ext})
    if (out && partCapacity > 0) out[0] = '\0';
  if (!path) return true;

  const char sep = path[0] == '/' ? '/' : '\\';
  const char* firstEnd = sep == '/' ? std::strchr(path + 1, '/') : std::strchr(path, '\\');
  const char* rest = path;
  const char* driveEnd = path;
  // Without such a separator, "/home" goes into the drive whole, while "a.txt" has neither drive
  // nor directory and is split as a name below.
  if (!firstEnd) {
    if (sep == '/') {
      if (StoreText(drive, path, std::strlen(path), partCapacity)) return true;
      // A null path makes the call only empty the outputs.
      SplitPath(nullptr, drive, dir, fname, ext, partCapacity);
      return false;
    }
  } else {
    driveEnd = firstEnd;
    rest = firstEnd;
  }

  const char* name = rest;
  const char* dirEnd = rest;
  for (const char* p = rest + (*rest ? 1 : 0); *p; ++p)
    if (*p == sep) dirEnd = name = p + 1;

  const char* nameEnd = name + std::strlen(name);
  const char* dot = nullptr;
  // Begins after the first character, so ".profile" is all name. The last dot wins: "a.tar.gz"
  // gives "a.tar" and ".gz".
  for (const char* p = name + (*name ? 1 : 0); p < nameEnd; ++p)
    if (*p == '.') dot = p;
  const char* fnameEnd = dot ? dot : nameEnd;

  bool fits = StoreText(drive, path, driveEnd - path, partCapacity) &&
              StoreText(dir, rest, dirEnd - rest, partCapacity) &&
              StoreText(fname, name, fnameEnd - name, partCapacity) &&
              StoreText(ext, fnameEnd, nameEnd - fnameEnd, partCapacity);
  if (!fits) {
    for (char* out : {drive, dir, fname, ext})
      if (out && partCapacity > 0) out[0] = '\0';
  }
  return fits;
}

// Puts exactly one separator between drive and directory and after the directory, whether or not
// the parts bring their own: "/home", "/u/", "a" and "txt" give "/home/u/a.txt". The result grows
// in a string, so its length is checked once, at the end.
bool MakePath(char* dest, const char* drive, const char* dir, const char* fname, const char* ext,
              std::size_t destCapacity) {
  if (!dest) return true;
  if (destCapacity > 0) dest[0] = '\0';
  const char sep = drive && drive[0] == '/' ? '/' : '\\';
  std::string out;

  if (drive && *drive) {
    AppendCollapsed(out, drive, sep, 0);
    if (out.back() != sep) out.push_back(sep);
  }
  if (dir && *dir) {
    const char* p = dir;
    if (out.empty()) {
      out.push_back(sep);
      // A network path (\\server\share\) keeps its double separator.
      if (p[0] == sep && p[1] == sep && p[2] && p[2] != sep) out.push_back(sep);
    }
    while (*p == sep) ++p;
    AppendCollapsed(out, p, sep, out.size());
    if (out.empty() || out.back() != sep) out.push_back(sep);
  }
  if (fname && *fname) AppendCollapsed(out, fname, '.', out.size());

  if (!ext) {
    while (out.size() > 1 && out.back() == '.') out.pop_back();
  } else if (*ext) {
    const char* p = ext;
    std::size_t start = out.size();
    // A missing dot is supplied, and dots the extension brings are skipped. A name that already
    // ends in a dot keeps the extension's own, so the parts "a." and ".txt" give "a..txt", the
    // text SplitPath took them from.
    if (!out.empty() && out.back() != '.') {
      out.push_back('.');
      while (*p == '.') ++p;
    }
    AppendCollapsed(out, p, '.', start);
  }

  return CopyString(dest, out.c_str(), destCapacity);
}

// Joins as text and resolves nothing: in /tmp, "./a" gives "/tmp/a", but "../a" gives "/tmp/../a".
// Only one leading "./" is dropped.
char* GetFullPath(char* dest, const char* path, std::size_t size) {
  if (!dest || !path) return nullptr;
  if (std::strchr(path, ':') || path[0] == '/') {
    if (std::strlen(path) >= size) return nullptr;
    return std::strcpy(dest, path);
  }

  char directory[kMaxPathChars];
  std::size_t limit = size < kMaxPathChars ? size : kMaxPathChars;
  if (!ReadCurrentDirectory(directory, limit)) return nullptr;
  std::string full = directory;
  if (full.empty() || full.back() != kPathSeparator) full.push_back(kPathSeparator);
  if (std::strncmp(path, "./", 2) == 0) path += 2;
  DebugPrint("getcwd()='%s'\n", full.c_str());
  full += path;
  // dest is written only after this check, so a result that is too long leaves it as it was.
  if (full.size() >= size) return nullptr;
  std::memcpy(dest, full.c_str(), full.size() + 1);
  return dest;
}

int GetPathKind(const char* path) {
  if (!path || !*path) return kPathMissing;
  // POSIX allows these characters in file names, yet such a path counts as missing there too.
  if (std::strpbrk(path, "*?")) return kPathMissing;
  std::size_t length = std::strlen(path);
  if (length == 2 && path[1] == ':') return kPathMissing;
  if (IsSeparatorChar(path[length - 1])) {
    // A folder typed with a trailing separator is still a folder; a file is not.
    int kind = QueryPathKind(path);
    return kind == kPathDirectory ? kind : kPathMissing;
  }
  return QueryPathKind(path);
}

const char* InitProgramPath(const char* argv0) {
  // A failed read may leave a cut path in the buffer; the fallback below replaces or empties it.
  if (ReadExecutablePath(g_programPath, sizeof g_programPath)) return g_programPath;
  return SetProgramPath(argv0);
}

const char* SetProgramPath(const char* path) {
  // GetFullPath leaves its target alone on failure, so the buffer is emptied here or an earlier
  // path would still be reported.
  if (!path || !GetFullPath(g_programPath, path, sizeof g_programPath)) g_programPath[0] = '\0';
  return g_programPath;
}

std::size_t GetProgramPath(char* buffer, std::size_t size) {
  // 0 therefore stands for a path that was never recorded as well as for a buffer that is too
  // small.
  if (!CopyString(buffer, g_programPath, size)) return 0;
  return std::strlen(buffer);
}

// Opening the target empties it, and a failure later on leaves it behind with whatever was
// written; removing it is up to the caller.
int CopyFileBytes(const char* source, const char* target) {
  std::FILE* in = std::fopen(source, "rb");
  if (!in) return 0;
  std::FILE* out = std::fopen(target, "wb");
  if (!out) {
    std::fclose(in);
    return 0;
  }
  char buffer[2048];
  bool ok = true;
  // End of file shows only after a read has met it, so an empty source takes one pass with nothing
  // read and still counts as copied.
  while (!std::feof(in)) {
    std::size_t got = std::fread(buffer, 1, 1024, in);
    if (got > 0 && std::fwrite(buffer, 1, got, out) != got) ok = false;
    if (std::ferror(in)) {
      ok = false;
      break;
    }
  }
  std::fclose(in);
  // Closing writes out buffered bytes, so a full disk may show only here.
  if (std::fclose(out) != 0) ok = false;
  return ok ? 1 : 0;
}

std::string ReadWholeFile(const std::string& path) {
  // istream::read turns a failing read into a state; an istreambuf_iterator would throw it (a folder, or
  // a file of /proc whose process ends while it is read).
  std::ifstream in(path, std::ios::binary);
  std::string content;
  char chunk[65536];
  // The last read usually comes up short and fails, but gcount still tells what arrived: 70000
  // bytes come as 65536 and then 4464.
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    content.append(chunk, std::size_t(in.gcount()));
    if (!in) break;
  }
  // A read error discards the part already read, so callers never get a cut file as content; an
  // empty result may also be an empty file.
  return in.bad() ? std::string() : content;
}

int ComparePathsNoCase(const char* a, const char* b) {
  // Folding to lower case decides the order too: '_' (0x5F) sorts before the letters, where upper
  // case would put it after them.
  auto fold = [](unsigned char c) -> int { return (c >= 'A' && c <= 'Z') ? c + 0x20 : c; };
  for (;; ++a, ++b) {
    int fa = fold(static_cast<unsigned char>(*a));
    int fb = fold(static_cast<unsigned char>(*b));
    if (fa != fb) return fa - fb;
    // Both bytes are equal here, so both texts end together; a shorter text already differed at
    // its NUL.
    if (*a == '\0') return 0;
  }
}
