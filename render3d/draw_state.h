// State of the draw list, the drawers and the face handlers: one instance
// (draw_state) and a reset for tests.
#pragma once

#include "platform/platform.h"

enum {
    // A redraw of 60 full objects, the floor grid and the markers fits easily.
    SORT_ENTRY_CAPACITY = 65536,
    DRAW_RECORD_BYTES = 4 * 1024 * 1024,
    DRAW_RECORD_WORDS = DRAW_RECORD_BYTES / 2,
    // One edge line per scanline of the tallest surface a viewport can name.
    EDGE_LINE_CAPACITY = SURFACE_MAX_HEIGHT,
    // Polygon corners a record may carry (room faces clip to more than 4).
    DRAW_POLY_MAX_POINTS = 32,
    EFFECT_COUNTER_PERIOD = 192,
    // Texel reads wrap inside 256 x 256 from a map's first texel, so a page
    // followed by this many zero bytes is never read past its end.
    TEXTURE_PAGE_TAIL = 65536,
    TEXTURE_MAP_CAPACITY = 512,
    SPRITE_CAPACITY = 256
};

// Draw kinds (the first word of every record).
enum {
    DRAW_NOTHING = 0,
    DRAW_LINE = 1,
    DRAW_FLAT = 2,
    DRAW_GOURAUD = 3,
    DRAW_TMAP = 4,
    DRAW_GTMAP = 5,
    DRAW_TRANS = 6,
    DRAW_WTMAP = 7,
    DRAW_WGTMAP = 8,
    DRAW_RESERVED = 9,
    DRAW_SPRITE = 10,
    DRAW_KIND_COUNT = 11
};

// One list entry: where its record lies (word position in the record
// buffer), how long it is, and its depth key (larger is farther). The key is
// 64-bit so that adding the entry's index before sorting cannot wrap.
struct SORT_ENTRY {
    sint32 record;
    sint32 words;
    sint64 key;
};

// Left and right edge values of one scanline, 16.16 fixed point.
struct EDGE_LINE {
    sint32 left_x, left_shade, left_u, left_v;
    sint32 right_x, right_shade, right_u, right_v;
};

// One texture map as the renderer reads it: the offset of its first texel in
// the texture page (-1 when free) and its largest u and v in 8.8.
struct RENDER_TEXTURE {
    sint32 offset;
    uint16 u_max, v_max;
};

// One sprite: texel offset, the two size fields and the rectangle that the
// sprite face projects.
struct RENDER_SPRITE {
    sint32 offset;
    uint16 u_max, v_max;
    sint16 x1, y1, x2, y2;
};

// What the textures subsystem lends the renderer. page holds page_size bytes
// (256 per row) followed by TEXTURE_PAGE_TAIL readable bytes (zeros).
struct TEXTURE_VIEW {
    const uint8* page;
    sint32 page_size;
    const RENDER_TEXTURE* maps;
    sint32 map_count;  // at most TEXTURE_MAP_CAPACITY are read
    const RENDER_SPRITE* sprites;
    sint32 sprite_count;  // at most SPRITE_CAPACITY are read
};

// A vertex of the room faces and sprites: view-space position (* 16384) and
// its screen projection.
struct ROOM_VERTEX {
    sint32 x, y, z;
    sint16 sx, sy;
    sint16 shade;
    sint16 flags;
};

struct DRAW_STATE {
    SORT_ENTRY entries[SORT_ENTRY_CAPACITY];
    sint32 entry_count;
    sint16 records[DRAW_RECORD_WORDS];
    sint32 record_words;     // next free word
    sint32 dropped_records;  // appends refused since init_draw_list (list full)
    sint16 effect_counter;   // 0..191, kept across redraws

    // Edge buffer and the set-up results for the drawer that follows.
    EDGE_LINE edges[EDGE_LINE_CAPACITY];
    sint32 edge_first, edge_end;        // lines first .. end-1
    sint32 edge_shade_low, edge_shade_high;  // vertex shades * 256

    TEXTURE_VIEW textures;
    // Room vertices and the room texture table (none until supplied).
    const ROOM_VERTEX* room_vertices;
    sint32 room_vertex_count;
    const RENDER_TEXTURE* room_maps;
    sint32 room_map_count;

    // Vertex words at or above this drop their face; print_mesh sets it to
    // the mesh's vertex count while it walks the faces.
    sint32 face_vertex_limit;
};
extern DRAW_STATE draw_state;

// Empty list, no textures, no room data, effect counter 0.
void reset_draw_state();
