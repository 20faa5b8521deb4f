// A command line as Windows programs read it back: CreateProcess takes one text, and the Microsoft C
// runtime of the child splits it into arguments by its own rules. Portable string work, tested on
// every platform.
#pragma once

#include <string>
#include <vector>

// `argument` spelled so that the Microsoft C runtime's command-line parser reads it back unchanged.
std::string QuoteWindowsArgument(const std::string& argument);

// The arguments joined by blanks, each spelled by QuoteWindowsArgument.
std::string JoinWindowsCommandLine(const std::vector<std::string>& arguments);
