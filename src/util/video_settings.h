// The video a user can set on Linux, in the environment: its height in lines (the width follows the
// deck's proportions), its frames per second, and how long a slide without a time of its own stays on
// screen. slidarex checks them before it converts anything and refuses a wrong value with one line;
// its LibreOffice helper (which makes the WMV) and video.dll (which makes the other formats from it)
// read the same variables from the environment they inherit, so the whole video follows them.
#pragma once

#include <functional>
#include <string>

constexpr const char kVideoHeightVariable[] = "SLIDAREX_VIDEO_HEIGHT";
constexpr const char kVideoFpsVariable[] = "SLIDAREX_VIDEO_FPS";
constexpr const char kSlideSecondsVariable[] = "SLIDAREX_SLIDE_SECONDS";

// The bounds of a slide's default time: a tenth of a second (a couple of frames) up to an hour.
constexpr double kMinSlideSeconds = 0.1;
constexpr double kMaxSlideSeconds = 3600;

struct VideoSettings {
  int lines = 720;                   // 720, 1080 or 2160
  int framesPerSecond = 30;          // 24, 25, 30, 50 or 60
  double defaultSlideSeconds = 5.0;  // kMinSlideSeconds to kMaxSlideSeconds
};

// Each setting's text: exactly one of the listed whole numbers; a whole number or a decimal with a
// point ("2", "2.5") within the bounds for the seconds. False for anything else (a blank, a sign, a
// space, an exponent, a unit, a comma).
bool ParseVideoHeight(const std::string& text, int* lines);
bool ParseVideoFps(const std::string& text, int* framesPerSecond);
bool ParseSlideSeconds(const std::string& text, double* seconds);

// The settings from the variables that `lookUp` gives (null: not set; an unset one keeps its
// default). False when one is wrong, with `refusal` the line that says so ("[Error] ...", no newline).
using VariableLookUp = std::function<const char*(const char* name)>;
bool ReadVideoSettings(const VariableLookUp& lookUp, VideoSettings* settings, std::string* refusal);

// The same from this process's environment.
bool ReadVideoSettingsFromEnvironment(VideoSettings* settings, std::string* refusal);
