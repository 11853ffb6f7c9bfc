// The texture paint tools: paint mode (editor state 9) with its 4x zoom of
// the selected map and square brushes, the map buffer, clearing a map, the
// snapshot of the 3D view and the texture preview box.
#pragma once

#include <vector>

#include "platform/platform.h"

enum {
    PAINT_STATE = 9,
    BRUSH_SIZES = 4,
    BRUSH_POINTER_SIDE = 24,
    ZOOM_SCALE = 4,
    ZOOM_ROWS = 128,      // map rows the zoom shows
    ZOOM_COLUMNS = 64,
    ZOOM_SLIDER_VISIBLE = 64,
    PAINT_REACH_LOW = -20,  // pointer offsets from the window's corner that paint
    PAINT_REACH_HIGH = 276,
    PREVIEW_SAMPLE = 64,    // each of the preview's three samples is 64 pixels square
    PREVIEW_FLIP_X = 74,
    PREVIEW_ROTATE_X = 148
};

// The map buffer of "TO BUF" and "FROM BUF": width x height texels and
// their RGB texels (R, G, B each).
struct MAP_BUFFER {
    sint32 width = 0;
    sint32 height = 0;
    std::vector<uint8> texels;
    std::vector<uint8> rgb;
};

struct TEXTURE_PAINT {
    sint32 brush_size = 1;        // 1 to 4
    sint32 brush_width = 1, brush_height = 1;
    MAP_BUFFER map_buffer;
    bool preview_shown = false;   // the preview box of the main screen shows a map
};
extern TEXTURE_PAINT texture_paint;
void reset_texture_paint();

inline sint32& brush_size = texture_paint.brush_size;
inline MAP_BUFFER& map_buffer = texture_paint.map_buffer;

// The brush pointers: 24 x 24, colour 0 clear, and their hot spots.
struct BRUSH_POINTER {
    uint8 pixels[BRUSH_POINTER_SIDE * BRUSH_POINTER_SIDE];
    sint32 hot_x, hot_y;
};
// Pointer of brush size n (1 to 4).
const BRUSH_POINTER& brush_pointer(int n);

int texture_paint_mode_on(void* arg);
void texture_paint_mode_on();
int brush_1x1(void* arg);
int brush_2x2(void* arg);
int brush_3x3(void* arg);
int brush_4x4(void* arg);
void reselect_brush();
void draw_texture_zoom();
// The zoom drawn whatever the editor state (the main screen's return).
void show_texture_zoom();
int redraw_texture_zoom(void* arg);
// Both buttons in paint mode.
void texture_paint_click();
// Paints the brush with its top-left texel at map texel (x, y) in the paint
// colour; returns the texels changed.
sint32 paint_texels(sint32 x, sint32 y, uint8 colour);
// 1 when the selection is that map's rectangle.
int selection_matches_map(sint32 index);
int copy_tmap_to_buffer(void* arg);
int paste_tmap_from_buffer(void* arg);
int clear_texture_map(void* arg);
int snapshot_to_pcx(void* arg);
