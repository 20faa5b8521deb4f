// The command line: a table-driven option parser, the program's options, the help and version block,
// and the startup step that fills ProgramOptions.
#pragma once

#include <cstddef>

#include "util/paths.h"

enum ArgKind : int {
  ArgFlag = 0,    // the option word alone; int target set to 1
  ArgInt = 1,     // the option word, then an integer
  ArgFloat = 2,   // the option word, then a floating-point number
  ArgString = 3,  // the option word, then a text of at most maxLength - 1 characters
  // Kinds 4 to 7: shown in the usage listing like kind - 4, never matched by the parse.
};

struct ArgTableEntry {
  const char* name;  // the option word; null ends the table
  int kind;          // an ArgKind
  void* target;
  int maxLength;     // ArgString: capacity of the target, terminator included
  const char* description;
};

struct ProgramOptions {
  char inputPath[kArgumentPathChars];
  char outputPath[kArgumentPathChars];
  int versionRequested;
  int helpRequested;
  int skipExisting;
};

// The program's table, bound to `options` on the first call.
ArgTableEntry* InitArgTable(ProgramOptions* options);
// Parses and removes the recognised options; 0 when an option lacked a valid value.
int ParseArgTable(ArgTableEntry* table, int* argc, char** argv);
ArgTableEntry* FindArgEntry(ArgTableEntry* table, const char* arg);
int ConsumeArg(ArgTableEntry* entry, int index, int* argc, char** argv);
int IsIntegerText(const char* text);
int IsFloatText(const char* text);

void PrintUsage(const char* programName, const char* synopsis, const ArgTableEntry* table);
void PrintProductInfo(const ArgTableEntry* table, const char* programName);

// 1 when the run goes on with the paths in `options`; 0 when it ends (exit code -2).
int StartupAndParseCommandLine(ProgramOptions* options, int argc, char** argv);
