// Lines of a program's output.
#pragma once

#include <string>
#include <vector>

// The lines of `text` that hold more than blanks, without their line ends ("\n", "\r\n" or a lone
// "\r", which progress displays use).
std::vector<std::string> NonBlankLines(const std::string& text);

// The last of them; "" when there is none.
std::string LastNonBlankLine(const std::string& text);
