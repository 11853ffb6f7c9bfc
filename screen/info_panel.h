// The info panel below the 3D view: six pages stepped through by clicks.
#pragma once

#include "platform/platform.h"

struct BOUNDS_RECORD {
    sint32 radius;
    sint32 x_min, x_max, y_min, y_max, z_min, z_max;
};

// The vertex page's selection; nothing in the editor changes it.
struct VERTEX_SELECTION {
    sint32 object, polygon, vertex;
    double yaw, pitch, size;  // radians, radians, 1.0 = 100 %
};

enum {
    INFO_STATISTICS = 0, INFO_OBJECT = 1, INFO_TEXTURE = 2, INFO_VERTEX = 3, INFO_ANIM_STATS = 4,
    INFO_POLYGON_COUNTS = 5, INFO_PAGES = 6
};

struct INFO_PANEL {
    sint32 mode = INFO_STATISTICS;
    sint32 x = 32, y = 531, width = 199, height = 200;
    BOUNDS_RECORD global_bounds = {};  // nothing writes it
    VERTEX_SELECTION vertex_selection = {-1, -1, -1, 0.0, 0.0, 1.0};
};
extern INFO_PANEL info_panel;
void reset_info_panel();

inline sint32& info_panel_mode = info_panel.mode;

// Draws the texture page (the textures fill it at start-up); null: the page
// is left as it was.
extern void (*info_texture_drawer)();

// Draws the page of the current mode (hi-res screen only).
void print_info_panel();
// Moves to the next (+1) or previous (-1) page when the mouse is over the panel.
void step_info_panel(int step);
void print_statistics_panel();
void print_object_info();
void print_vertex_info();
void print_polygon_counts();
// The panel's background alone, presented (pages not built yet).
void present_empty_info_panel();
