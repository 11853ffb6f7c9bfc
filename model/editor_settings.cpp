/*
 * Stores build settings: shade intensity 50 at start and reset, rest 0.
 */
#include "model/editor_settings.h"

BUILD_SETTINGS build_settings = {0, 50, 0, 0, 0, 0};

void reset_build_settings() { build_settings = BUILD_SETTINGS{0, 50, 0, 0, 0, 0}; }
