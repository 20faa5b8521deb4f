#include "app/wildcard_match.h"

namespace {

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// What is left of a pattern once the name is used up: only stars, or a ".*" followed by stars.
bool MatchesEmptyRest(const char* pattern) {
  while (*pattern == '*') ++pattern;
  if (pattern[0] == '.' && pattern[1] == '*') {
    pattern += 2;
    while (*pattern == '*') ++pattern;
  }
  return *pattern == '\0';
}

}  // namespace

bool MatchesWildcard(const char* pattern, const char* name) {
  if (!pattern || !name) return false;
  // The last "*" seen and the name position it was tried at: on a mismatch the star takes one more
  // character. Only the last star needs to be revisited, so this runs in O(pattern * name).
  const char* starPattern = nullptr;
  const char* starName = nullptr;
  for (;;) {
    if (*name == '\0') return MatchesEmptyRest(pattern);
    if (*pattern == '*') {
      starPattern = ++pattern;
      starName = name;
    } else if (*pattern != '\0' && (*pattern == '?' || FoldAscii(*pattern) == FoldAscii(*name))) {
      ++pattern;
      ++name;
    } else if (starPattern) {
      pattern = starPattern;
      name = ++starName;
    } else {
      return false;
    }
  }
}
