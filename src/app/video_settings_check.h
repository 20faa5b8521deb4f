// The video settings of the environment (util/video_settings.h), checked once before a run converts
// anything, as SLIDAREX_JOBS is.
#pragma once

// False, after one line on standard output, when a video setting is wrong. Always true on Windows,
// where PowerPoint's own export is called as it always is and the settings mean nothing.
bool VideoSettingsAccepted();
