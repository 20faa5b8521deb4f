// Reading the digits of a whole number, the one way every parser of ours does it: ASCII '0' to '9'
// only (no sign, no blank, no locale), and a bound instead of an overflow. Each caller keeps its own
// syntax around the digits (a sign, a length, what may follow them) and says it where it calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

struct DigitRun {
  std::size_t end = 0;      // just past the last digit: where the run began when there is none
  bool fits = true;         // false where the number passes the bound; `value` is then the bound
  std::uint64_t value = 0;  // the number, while it fits
};

constexpr std::uint64_t kNoDigitBound = std::numeric_limits<std::uint64_t>::max();

// The digits in `text[0, size)` from its start on, read up to the first other character (all of
// them, also past the bound).
DigitRun ReadDigits(const char* text, std::size_t size, std::uint64_t bound = kNoDigitBound);
// The same from `text[from]` on; `end` counts from the start of `text`.
DigitRun ReadDigits(const std::string& text, std::size_t from, std::uint64_t bound = kNoDigitBound);

// Whether `text` is nothing but digits, at least one and at most `maxDigits`, whose number is at most
// `bound`; sets `value` then.
bool ParseDigitsOnly(const std::string& text, std::size_t maxDigits, std::uint64_t bound,
                     std::uint64_t* value);
