// Pure text work on paths, the same on every platform: both '\' and '/' end a component, so Windows
// and POSIX paths are read alike. Nothing here touches the file system.
#pragma once

#include <cstddef>
#include <string>

// Where the last component of `path` begins: after its last '\' or '/', or after a drive such as
// "D:" that no separator follows.
std::size_t FileNameStart(const std::string& path);

// Everything before the last component, without the separator that ends it, except for a root
// ("/", "C:\"), which keeps it. "" when the path has no folder part.
std::string FolderPart(const std::string& path);

// The extension of the last component, dot included, ASCII letters in lower case; "" when there is
// none. A dot that begins the name does not start one (".profile").
std::string LowerExtension(const std::string& path);

// ASCII letters compared without regard to case; other bytes as they are.
bool EqualsNoCase(const std::string& a, const std::string& b);
bool StartsWithNoCase(const std::string& text, const std::string& prefix);

// Where an output is written before it replaces `path`: a hidden name in the same folder that tells
// whose it is ("/out/.talk.mp4.slidarex-part-123.mp4" for process 123), keeping the extension for
// programs that choose a format by it.
std::string ScratchNameBeside(const std::string& path, unsigned long processId);

// Whether `name` (a file name, not a path) was made by ScratchNameBeside; gives its process number.
bool IsScratchName(const std::string& name, unsigned long* processId);

// The file: URL of an absolute POSIX path, made from its bytes as they are: every byte other than an
// ASCII letter, digit, '/', '-', '.', '_' or '~' is percent-encoded, so that a name that is not
// UTF-8 (a Latin-1 "r\xE9sum\xE9.pptx") names that very file instead of one with U+FFFD in it.
std::string FileUrlOfPath(const std::string& absolutePath);

// `path`'s names joined by '/' with "." and ".." taken out as text ("a/./b/../c" gives "a/c"; a ".."
// above the first name is dropped); no leading or trailing '/'.
std::string WithoutDotSegments(const std::string& path);
