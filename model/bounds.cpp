/*
 * Owns the one bounds state; a reset restores its member defaults.
 */
#include "model/bounds.h"

BOUNDS_DISPLAY bounds_display;

void reset_bounds_display() { bounds_display = BOUNDS_DISPLAY{}; }
