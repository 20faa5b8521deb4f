// Matching one file name against a search pattern by the rules of the Windows directory search.
#pragma once

// True when `name` matches `pattern`. "*" stands for any run of characters (none included), "?" for
// exactly one character, and ASCII letters match whatever their case. A pattern that ends in ".*"
// also matches a name that has ended before that dot, so "*.*" matches every name and "deck.*"
// matches "deck" as well as "deck.pptx".
bool MatchesWildcard(const char* pattern, const char* name);
