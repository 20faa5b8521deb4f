// Path and file helpers: taking paths apart and joining them, making a path absolute, asking what a
// path names, copying and reading a file, comparing paths without regard to ASCII letter case, and the
// program's own path. Paths are NUL-terminated narrow strings in caller-owned fixed buffers.
#pragma once

#include <cstddef>
#include <string>

// The buffer sizes that the program uses for paths, terminator included.
constexpr std::size_t kMaxPathChars = 260;      // a file path
constexpr std::size_t kLongPathChars = 1024;    // the program's own path, command lines, path parts
constexpr std::size_t kArgumentPathChars = 2048; // the two command-line paths
// The longest file path the program accepts, in characters.
constexpr std::size_t kMaxPathLength = kMaxPathChars - 1;

// The separator that the program inserts when it builds a path for the local file system.
#ifdef _WIN32
constexpr char kPathSeparator = '\\';
#else
constexpr char kPathSeparator = '/';
#endif

// GetPathKind results.
constexpr int kPathMissing = -1;
constexpr int kPathDirectory = 16;
constexpr int kPathOther = 128;

// Splits `path` into drive, directory (with its leading and trailing separator), file name and
// extension (with its dot). Each output may be null; each that is not null must hold `partCapacity`
// characters. Returns false, with every output emptied, when a part does not fit.
bool SplitPath(const char* path, char* drive, char* dir, char* fname, char* ext,
               std::size_t partCapacity = kLongPathChars);

// Joins the parts into `dest` (capacity `destCapacity`). A null `ext` strips trailing dots; an empty
// one adds nothing. Returns false, with `dest` emptied, when the result does not fit.
bool MakePath(char* dest, const char* drive, const char* dir, const char* fname, const char* ext,
              std::size_t destCapacity = kMaxPathChars);

// Makes `path` absolute against the current directory into `dest` (capacity `size`). A path with a
// ':' anywhere or a leading '/' is copied unchanged. Returns `dest`, or null when an argument is null,
// the current directory cannot be read, or the result does not fit; `dest` is then left unchanged.
char* GetFullPath(char* dest, const char* path, std::size_t size);

// kPathMissing, kPathDirectory or kPathOther. Wildcards and a bare drive ("D:") never exist.
int GetPathKind(const char* path);

// Records the absolute path of the running executable as the system reports it (on Linux
// /proc/self/exe, symbolic links resolved; on Windows the module's file name), so that a program
// started through a link finds its companions beside the real file. argv[0] counts only where the
// system cannot tell: it may name a link, or anything the caller chose.
const char* InitProgramPath(const char* argv0);
// Records `path`, made absolute, as the program path (tests point it at a folder of their own).
const char* SetProgramPath(const char* path);
// Copies the recorded program path into `buffer`; returns its length (0 when it does not fit).
std::size_t GetProgramPath(char* buffer, std::size_t size);

// Copies `source` to `target` byte for byte. 1 when the whole source was copied, 0 when either file
// cannot be opened or a read or write fails.
int CopyFileBytes(const char* source, const char* target);

// The whole content of the file at `path`; empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);

// 0 when equal with the ASCII letters folded; else the difference of the first differing folded bytes.
int ComparePathsNoCase(const char* a, const char* b);
// The comparison of this platform's file system: ComparePathsNoCase on Windows; byte for byte on
// Linux, where "A.pptx" and "a.pptx" are two files.
int ComparePathsAsTheFileSystemDoes(const char* a, const char* b);

// Prints the one line that refuses a path too long for the program's buffers: "[Error] The <which>
// path is longer than <limit> characters."
void PrintPathTooLong(const char* which, std::size_t limit = kMaxPathLength);
// PrintPathTooLong and true when `path` is longer than `limit`; false otherwise.
bool RefuseLongPath(const char* which, const char* path, std::size_t limit = kMaxPathLength);

// Copies `src` into `dest` of capacity `size`; false (dest emptied) when it does not fit.
bool CopyString(char* dest, const char* src, std::size_t size);
// Appends `src` to the text in `dest` of capacity `size`; false (dest unchanged) when it does not fit.
bool AppendString(char* dest, const char* src, std::size_t size);
