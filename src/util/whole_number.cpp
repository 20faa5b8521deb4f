/*
 * Reads ASCII digits into a 64-bit number under a bound. ParseDigitsOnly rests on ReadDigits and
 * adds the demand that the digits fill the whole text.
 */
#include "util/whole_number.h"

DigitRun ReadDigits(const char* text, std::size_t size, std::uint64_t bound) {
  DigitRun run;
  for (; run.end < size && text[run.end] >= '0' && text[run.end] <= '9'; ++run.end) {
    const std::uint64_t digit = std::uint64_t(text[run.end] - '0');
    if (!run.fits) continue;
    // Tests value * 10 + digit > bound without overflowing. With bound 255 and value 25, digit 5
    // gives 25 > 25 and fits; digit 6 gives 25 > 24 and does not. The first test keeps bound -
    // digit from wrapping below zero.
    if (bound < digit || run.value > (bound - digit) / 10) {
      run.fits = false;
      run.value = bound;
    } else {
      run.value = run.value * 10 + digit;
    }
  }
  return run;
}

DigitRun ReadDigits(const std::string& text, std::size_t from, std::uint64_t bound) {
  if (from > text.size()) from = text.size();
  DigitRun run = ReadDigits(text.data() + from, text.size() - from, bound);
  run.end += from;
  return run;
}

bool ParseDigitsOnly(const std::string& text, std::size_t maxDigits, std::uint64_t bound,
                     std::uint64_t* value) {
  if (text.empty() || text.size() > maxDigits) return false;
  const DigitRun run = ReadDigits(text, 0, bound);
  if (run.end != text.size() || !run.fits) return false;
  *value = run.value;
  return true;
}
