/*
 * Turns the texts of three variables into a checked VideoSettings, or into one line that refuses
 * the first wrong one. Height and frame rate go through OneOf, which compares a parsed number with
 * a fixed list; the seconds have a decimal parser of their own. The parsers write their result
 * only on success, and ReadVideoSettings gathers the results in a local copy, so a refusal leaves
 * the caller's settings as they were.
 */
#include "util/video_settings.h"

#include <cstdlib>
#include <initializer_list>

#include "util/whole_number.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A whole number of at most six digits (no sign, no blank), or -1.
int SmallWholeNumber(const std::string& text) {
  std::uint64_t value = 0;
  return ParseDigitsOnly(text, 6, kNoDigitBound, &value) ? int(value) : -1;
}

bool OneOf(const std::string& text, std::initializer_list<int> allowed, int* value) {
  // Text that does not parse gives -1, which no list holds, so it falls through the loop to false.
  const int number = SmallWholeNumber(text);
  for (int candidate : allowed) {
    if (number == candidate) {
      *value = number;
      return true;
    }
  }
  return false;
}

}  // namespace

bool ParseVideoHeight(const std::string& text, int* lines) { return OneOf(text, {720, 1080, 2160}, lines); }

bool ParseVideoFps(const std::string& text, int* framesPerSecond) {
  return OneOf(text, {24, 25, 30, 50, 60}, framesPerSecond);
}

bool ParseSlideSeconds(const std::string& text, double* seconds) {
  // Read by hand: strtod would follow the locale's decimal sign and take signs, exponents and "inf".
  const std::size_t point = text.find('.');
  const std::string whole = text.substr(0, point);
  const std::string fraction = point == std::string::npos ? std::string() : text.substr(point + 1);
  // Refuses ".5" and "2.". The length limits keep both digit sums far below 2^53, where a double
  // still holds every whole number.
  if (whole.empty() || whole.size() > 5 || (point != std::string::npos && fraction.empty()) ||
      fraction.size() > 9) {
    return false;
  }
  double wholePart = 0, digits = 0, scale = 1;
  for (char c : whole) {
    if (!IsDigit(c)) return false;
    wholePart = wholePart * 10 + (c - '0');
  }
  for (char c : fraction) {
    // A second point ends up in the fraction and fails here, as in "1.2.3".
    if (!IsDigit(c)) return false;
    digits = digits * 10 + (c - '0');
    scale *= 10;
  }
  // Whole numbers of digits and a power of ten are exact, so "0.1" is the double 0.1.
  const double value = wholePart + digits / scale;
  if (value < kMinSlideSeconds || value > kMaxSlideSeconds) return false;
  *seconds = value;
  return true;
}

bool ReadVideoSettings(const VariableLookUp& lookUp, VideoSettings* settings, std::string* refusal) {
  VideoSettings read;
  const char* height = lookUp(kVideoHeightVariable);
  const char* fps = lookUp(kVideoFpsVariable);
  const char* seconds = lookUp(kSlideSecondsVariable);
  // Null means unset and skips the check; a variable set to an empty text is not null and is
  // refused.
  if (height && !ParseVideoHeight(height, &read.lines)) {
    *refusal =
        std::string("[Error] ") + kVideoHeightVariable + "=\"" + height + "\" is not 720, 1080 or 2160.";
  } else if (fps && !ParseVideoFps(fps, &read.framesPerSecond)) {
    *refusal = std::string("[Error] ") + kVideoFpsVariable + "=\"" + fps + "\" is not 24, 25, 30, 50 or 60.";
  } else if (seconds && !ParseSlideSeconds(seconds, &read.defaultSlideSeconds)) {
    *refusal = std::string("[Error] ") + kSlideSecondsVariable + "=\"" + seconds +
               "\" is not a number of seconds from 0.1 to 3600.";
  } else {
    *settings = read;
    return true;
  }
  return false;
}

bool ReadVideoSettingsFromEnvironment(VideoSettings* settings, std::string* refusal) {
  return ReadVideoSettings([](const char* name) { return std::getenv(name); }, settings, refusal);
}
