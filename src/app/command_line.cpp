/*
 * Turns argv into the two paths and the flags of ProgramOptions. Options are matched against one
 * static table whose entries point at the ints they set; each recognised word is cut out of argv,
 * so what remains is the program name, the input and perhaps the output.
 * StartupAndParseCommandLine drives the steps in a fixed order: bind the table, parse, check the
 * remaining count, copy the paths, derive a default output, make both absolute. A 0 from it makes
 * RunSlidarex end before any job is built.
 */
#include "app/command_line.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "util/debug_print.h"
#include "util/paths.h"
#include "util/printable_text.h"

namespace {

constexpr std::size_t kProgramNameChars = 200;

// InitArgTable fills the null targets by index, so adding or moving a row means changing the
// indices there too. The row with the null name ends every walk over the table.
ArgTableEntry g_argTable[] = {
    {"-debug", ArgFlag, &g_debug, 0, "Print debug information"},
    {"-skip", ArgFlag, nullptr, 0, "Skip existing output files, don't overwrite it"},
    {"-v", ArgFlag, nullptr, 0, "Print copyright and version info"},
    {"-h", ArgFlag, nullptr, 0, "Print usage information"},
    {"-help", ArgFlag, nullptr, 0, "Print usage information"},
    {"--help", ArgFlag, nullptr, 0, "Print usage information"},
    {"-?", ArgFlag, nullptr, 0, "Print usage information"},
    {nullptr, 0, nullptr, 0, nullptr},
};
bool g_argTableBound = false;

const char* KindTag(int kind) {
  // Folds the listing-only kinds onto the parsed ones: kind 5 becomes 1 and shows " <int>".
  switch (kind >= 4 && kind <= 7 ? kind - 4 : kind) {
    case ArgInt:
      return " <int>";
    case ArgFloat:
      return " <fp>";
    case ArgString:
      return " <string>";
    default:
      return "";
  }
}

// Closes the gap left by `count` words and keeps argv null-terminated. With argc 4, index 1 and
// count 2, argv[3] moves to argv[1], argc becomes 2 and argv[2] becomes null.
void RemoveArgs(int index, int count, int* argc, char** argv) {
  for (int i = index; i + count < *argc; ++i) argv[i] = argv[i + count];
  *argc -= count;
  argv[*argc] = nullptr;
}

// A plain range test takes any char value, whereas std::isdigit must not be given a negative one.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Makes `path` absolute in place. False when the absolute form does not fit.
bool MakeAbsolute(char* path, std::size_t capacity) {
  // The full form is built in its own buffer, because `path` is the source and must stay intact if
  // the call fails.
  char full[kMaxPathChars] = "";
  if (!GetFullPath(full, path, sizeof full)) return false;
  return CopyString(path, full, capacity);
}

}  // namespace

// Only the first call binds: the table keeps pointers into that `options`, which must therefore
// outlive each later parse.
ArgTableEntry* InitArgTable(ProgramOptions* options) {
  if (!g_argTableBound) {
    g_argTableBound = true;
    g_argTable[1].target = &options->skipExisting;
    g_argTable[2].target = &options->versionRequested;
    // Rows 3 to 6 are the four spellings of help, which share one flag.
    for (int i = 3; i <= 6; ++i) g_argTable[i].target = &options->helpRequested;
  }
  return g_argTable;
}

int ParseArgTable(ArgTableEntry* table, int* argc, char** argv) {
  int result = 1;
  int i = 1;
  while (i < *argc) {
    // "--" is dropped and ends the options, so a path that looks like one, such as "-v", can
    // follow it.
    if (std::strcmp(argv[i], "--") == 0) {
      RemoveArgs(i, 1, argc, argv);
      return result;
    }
    ArgTableEntry* entry = FindArgEntry(table, argv[i]);
    if (entry) {
      // The index stays put, since the removal has moved the next word into this slot. A bad value
      // is remembered in the result, but parsing goes on.
      if (!ConsumeArg(entry, i, argc, argv)) result = 0;
    } else {
      ++i;
    }
  }
  return result;
}

ArgTableEntry* FindArgEntry(ArgTableEntry* table, const char* arg) {
  for (ArgTableEntry* entry = table; entry->name; ++entry) {
    // Kinds from 4 up exist for the usage listing only; a word equal to such a name stays in argv
    // as a path.
    if (entry->kind >= 4) continue;
    if (std::strcmp(entry->name, arg) == 0) return entry;
  }
  return nullptr;
}

// On success the option and its value, if it takes one, leave argv. On a missing or invalid value
// only the option word goes and the result is 0.
int ConsumeArg(ArgTableEntry* entry, int index, int* argc, char** argv) {
  const char* value = index + 1 < *argc ? argv[index + 1] : nullptr;
  switch (entry->kind) {
    case ArgFlag:
      *static_cast<int*>(entry->target) = 1;
      RemoveArgs(index, 1, argc, argv);
      return 1;
    case ArgInt:
      if (value && IsIntegerText(value)) {
        *static_cast<int*>(entry->target) = std::atoi(value);
        RemoveArgs(index, 2, argc, argv);
        return 1;
      }
      break;
    case ArgFloat:
      if (value && IsFloatText(value)) {
        *static_cast<double*>(entry->target) = std::atof(value);
        RemoveArgs(index, 2, argc, argv);
        return 1;
      }
      break;
    case ArgString:
      if (value && entry->maxLength > 0) {
        char* target = static_cast<char*>(entry->target);
        // strncpy writes no terminator when it cuts the text, hence the next line: with maxLength
        // 5, "abcdef" is stored as "abcd".
        std::strncpy(target, value, entry->maxLength - 1);
        target[entry->maxLength - 1] = '\0';
        RemoveArgs(index, 2, argc, argv);
        return 1;
      }
      break;
    default:
      std::printf("Internal error in arg table\n");
      RemoveArgs(index, 1, argc, argv);
      return 1;
  }
  RemoveArgs(index, 1, argc, argv);
  return 0;
}

int IsIntegerText(const char* text) {
  if (*text == '+' || *text == '-') ++text;
  while (IsDigit(*text)) ++text;
  return *text == '\0';
}

int IsFloatText(const char* text) {
  bool sawDigit = false;
  if (*text == '+' || *text == '-') ++text;
  while (IsDigit(*text)) ++text, sawDigit = true;
  if (*text == '.') ++text;
  while (IsDigit(*text)) ++text, sawDigit = true;
  if (!sawDigit) return *text == '\0';
  if (*text == 'e' || *text == 'E') {
    ++text;
    if (*text == '+' || *text == '-') ++text;
    // An exponent needs at least one digit: "1e5" and "1.5E-3" pass, "1e" and "1e+" do not.
    if (!IsDigit(*text)) return 0;
    while (IsDigit(*text)) ++text;
  }
  return *text == '\0';
}

void PrintUsage(const char* programName, const char* synopsis, const ArgTableEntry* table) {
  int width = 0;
  for (const ArgTableEntry* entry = table; entry->name; ++entry) {
    int length = static_cast<int>(std::strlen(entry->name));
    if (length > width) width = length;
  }
  std::printf("Usage: %s [options]", programName);
  if (synopsis) std::printf(" %s", synopsis);
  std::printf("\n");
  for (const ArgTableEntry* entry = table; entry->name; ++entry) {
    std::printf("  %s", entry->name);
    // Pads name and tag to a common column; 9 is the length of " <string>", the longest tag. With
    // a longest name of 6, "-v" gets a field of 6 - 2 + 9 = 13, so its colon stands where that of
    // "-debug" does.
    std::printf("%-*s", width - static_cast<int>(std::strlen(entry->name)) + 9, KindTag(entry->kind));
    if (entry->description) std::printf(": %s", entry->description);
    std::printf("\n");
  }
}

void PrintProductInfo(const ArgTableEntry* table, const char* programName) {
  static const char* const kExamples[] = {"test.ppt test.avi", "test.pptx test.avi", "test.ppt test.mpg",
                                          "test.ppt test.flv", "test.ppt test.wmv",  "test.ppt test.3gp",
                                          "test.ppt test.asf", "test.ppt test.gif",  "test.ppt test.m4v",
                                          "test.ppt test.mp3", "test.ppt test.mp4",  "test.ppt test.rm"};
  std::printf("Product Name: %s\n", "Slidarex");
  std::printf("Product Web Page: %s\n", "https://slidarex.org/");
  std::printf("Release Date: %s\n", "Dec  2 2015");
  std::printf("Web: %s\n", "https://slidarex.org/download/");
  std::printf("Web: %s\n", "https://github.com/slidarex/slidarex");
  std::printf("Support: %s\n", "https://github.com/slidarex/slidarex/issues");
  std::printf("Description:\n");
  std::printf("1. Convert PowerPoint documents to Video files.\n");
  std::printf("System Requirement:\n");
  std::printf("1. Require MS PowerPoint 2010 or later version installed in the system.\n");
  PrintUsage(programName, "<in-file> [<out-file>]", table);
  std::printf("Example:\n");
  for (const char* example : kExamples) std::printf("   %s %s\n", programName, example);
  std::fflush(stdout);
}

namespace {

// The command line as it was typed, each argument in double quotes, for the debug output.
std::string EchoedCommandLine(int argc, char** argv) {
  std::string echo;
  for (int i = 0; i < argc; ++i) {
    echo += "\"";
    echo += argv[i];
    echo += "\" ";
  }
  return echo;
}

// The program's own file name, as the help text shows it.
std::string ProgramFileName(const char* self) {
  // An absolute path goes to SplitPath as it is, and a bare name has no separator to cut at.
  if (kPathSeparator == '/' && self[0] != '/' && std::strrchr(self, '/')) {
    // "./slidarex" or "bin/slidarex": the name is what follows the last separator.
    self = std::strrchr(self, '/') + 1;
  }
  char fname[kLongPathChars];
  char ext[kLongPathChars];
  SplitPath(self, nullptr, nullptr, fname, ext, sizeof fname);
  return std::string(fname) + ext;
}

// With no output named, the output is the input's name with ".wmv", beside it; 0 when too long.
int DefaultOutputPath(ProgramOptions* options) {
  // A folder typed with its trailing separator ("decks/") names its outputs like "decks" does.
  char named[kMaxPathChars];
  // Trimming works on a copy, so the input path itself keeps its separator.
  CopyString(named, options->inputPath, sizeof named);
  std::size_t length = std::strlen(named);
  // Stops before "/" or "C:\" would lose the separator that makes it a root. "decks//" shrinks to
  // "decks", which gives "decks.wmv".
  while (length > 1 && (named[length - 1] == '\\' || named[length - 1] == '/') && named[length - 2] != ':' &&
         GetPathKind(named) == kPathDirectory) {
    named[--length] = '\0';
  }
  char drive[kMaxPathChars], dir[kMaxPathChars], name[kMaxPathChars];
  SplitPath(named, drive, dir, name, nullptr, kMaxPathChars);
  if (!MakePath(options->outputPath, drive, dir, name, ".wmv", kMaxPathChars)) {
    PrintPathTooLong("output");
    return 0;
  }
  return 1;
}

// Both paths made absolute; 0 when one grows too long.
int MakePathsAbsolute(ProgramOptions* options) {
  char* input = options->inputPath;
  // A relative Linux path with a folder part ("decks/*.pptx") is made absolute even when it names
  // nothing yet, since only an absolute path splits on '/'.
  bool relativeWithFolder = kPathSeparator == '/' && std::strchr(input, '/');
  // A path with a colon is left as typed, as is a name that does not exist and has no folder part,
  // such as "*.pptx"; BuildJobs makes the files found by a pattern absolute itself.
  if (*input && !std::strchr(input, ':') && (relativeWithFolder || GetPathKind(input) != kPathMissing) &&
      !MakeAbsolute(input, sizeof options->inputPath)) {
    PrintPathTooLong("input");
    return 0;
  }
  char* output = options->outputPath;
  // The output need not exist. A default name derived from a relative input is still relative here
  // and becomes absolute in this step.
  if (*output && !std::strchr(output, ':') && !MakeAbsolute(output, sizeof options->outputPath)) {
    PrintPathTooLong("output");
    return 0;
  }
  return 1;
}

}  // namespace

int StartupAndParseCommandLine(ProgramOptions* options, int argc, char** argv) {
  // Taken before the parse, which removes words from argv.
  const std::string echo = EchoedCommandLine(argc, argv);
  char programName[kProgramNameChars];
  std::snprintf(programName, sizeof programName, "%s", ProgramFileName(argc > 0 ? argv[0] : "").c_str());

  ArgTableEntry* table = InitArgTable(options);
  int count = argc;
  int parsed = ParseArgTable(table, &count, argv);

  // Debug output starts only after the parse, because that is what sets g_debug for "-debug".
  DebugPrint("Reading Command Line options...\n");
  DebugPrint("\n%s\n", PrintableText(echo).c_str());

  // The count includes the program name: 2 means an input alone, 3 an input and an output. Asking
  // for help or the version also ends the run here, with the same result as a wrong command line.
  if (!parsed || count < 2 || count > 3 || options->versionRequested || options->helpRequested) {
    PrintProductInfo(table, programName);
    return 0;
  }

  // An empty input ends the run without the help text.
  if (argv[1][0] == '\0') return 0;
  if (RefuseLongPath("input", argv[1])) return 0;
  CopyString(options->inputPath, argv[1], sizeof options->inputPath);

  if (count == 3) {
    if (RefuseLongPath("output", argv[2])) return 0;
    CopyString(options->outputPath, argv[2], sizeof options->outputPath);
  } else if (!DefaultOutputPath(options)) {
    return 0;
  }
  return MakePathsAbsolute(options);
}
