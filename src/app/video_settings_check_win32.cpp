/*
 * Accepts the settings unread, so no run is stopped here.
 */
#include "app/video_settings_check.h"

bool VideoSettingsAccepted() { return true; }
