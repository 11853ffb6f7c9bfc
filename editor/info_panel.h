// The info panel below the 3D view.
#pragma once

#include "platform/platform.h"

struct BOUNDS_RECORD {
    sint32 radius;
    sint32 x_min, x_max, y_min, y_max, z_min, z_max;
};

struct INFO_PANEL {
    sint32 mode = 0;  // page 0 to 5
    sint32 x = 32, y = 531, width = 199, height = 200;
    BOUNDS_RECORD global_bounds = {};  // shown on the statistics page; nothing writes it
};
extern INFO_PANEL info_panel;
void reset_info_panel();

// Draws the page of the current mode (hi-res screen only). The statistics
// page stands in for the pages that are not built yet.
void print_info_panel();
void print_statistics_panel();
