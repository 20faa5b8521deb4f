// A failure that the helper reports to slidarex as an "error" reply; the text is for the user.
#pragma once

#include <stdexcept>
#include <string>

class HelperError : public std::runtime_error {
 public:
  explicit HelperError(const std::string& text) : std::runtime_error(text) {}
};

// A failure of a save, in words that leave out the output's path: the save adds it
// (DeckFailureText), once.
class SaveError : public std::runtime_error {
 public:
  explicit SaveError(const std::string& text) : std::runtime_error(text) {}
};
#include "util/system_error.h"
