/*
 * Reads the video settings from the environment into a local value; when the reader refuses them,
 * prints its refusal text and fails the check.
 */
#include <cstdio>
#include <string>

#include "app/video_settings_check.h"
#include "util/debug_print.h"
#include "util/video_settings.h"

bool VideoSettingsAccepted() {
  VideoSettings settings;
  std::string refusal;
  if (!ReadVideoSettingsFromEnvironment(&settings, &refusal)) {
    std::printf("%s\n", refusal.c_str());
    return false;
  }
  DebugLine("Video: %d lines, %d frames per second, %g s for a slide without its own time.", settings.lines,
            settings.framesPerSecond, settings.defaultSlideSeconds);
  return true;
}
