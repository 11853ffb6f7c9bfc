// Projection with clip outcodes, vertex shading, the viewport and the
// palette shade tables. State lives in render_context.h (included below).
#pragma once

#include "platform/platform.h"
#include "render3d/fixed_math.h"

enum {
    VIEW_VERTEX_CAPACITY = 10000,
    VERTEX_TAG_CAPACITY = 255,
    TAG_LIST_CAPACITY = 1024,
    SHADE_LEVELS = 32,
    PALETTE_COLOURS = 256,
    PALETTE_BYTES = 768,
    SHADE_UNLIT = 4096,
    SHADE_MAX = 8191,
    FOV_MIN = 20,
    FOV_MAX = 150,
    RGB_CELLS = 32768,    // 5-5-5 colour cells
    RGB_LIGHT_ROWS = 64,  // 0..31 darken, 32..63 brighten
    PATTERN_SIZE = 256
};

// Clip outcode bits of a projected vertex.
enum {
    CLIP_LEFT = 0x0001,    // sx < 0
    CLIP_RIGHT = 0x0002,   // sx > width - 1
    CLIP_TOP = 0x0004,     // sy < 0
    CLIP_BOTTOM = 0x0008,  // sy > height - 1
    CLIP_NEAR = 0x8000     // z below the near plane; sx, sy not written
};

// One projected vertex, indexed by vertex number within the mesh drawn.
struct VIEW_VERTEX {
    sint32 z;      // view depth * 16384
    sint16 sx;     // relative to the viewport's left edge, within +-32760
    sint16 sy;     // relative to the top edge, y grows downward
    sint16 flags;  // clip outcode, 0 inside
    sint16 shade;  // 0..8191, level = shade >> 8, 4096 unlit
};

// A vertex number to print: kept for vertices of kept textured faces.
struct VERTEX_TAG {
    sint16 used, x, y, object, vertex;
};

struct VIEWPORT {
    uint8* origin;            // top-left pixel: base + y * pitch + x
    sint32 width, height;     // at least 1 each
    sint32 clip_left, clip_top, clip_right, clip_bottom;  // 0, 0, width-1, height-1
    sint32 centre_x, centre_y;
    sint32 near_plane;        // near * 16384
    sint32 far_plane;         // far * 16384
    sint32 focal_length;      // at least 1
    sint32 near_over_focal;
    sint32 pitch;             // bytes per screen row
};

// The game palette as the renderer reads it: 256 6-bit RGB triples.
// The editor writes its palette here; the renderer never writes it.
struct PALETTE_VIEW {
    uint8 rgb[PALETTE_BYTES];
};

// A face-type handler: given the position of the face's first word after its
// type word, it returns the position of the next face's type word, consuming
// its words whether it keeps the face or not. The table is indexed by face
// type and defined with the handlers.
typedef const sint16* (*FACE_HANDLER)(const sint16* position);
enum { FACE_TYPE_COUNT = 80 };
extern const FACE_HANDLER face_type_table[FACE_TYPE_COUNT];

// Sets the whole viewport. The field of view is clamped to 20..150 degrees.
// 1 done; 0 refused (width or height below 1), viewport kept. A null base
// gives a null origin: projection works, drawers must not write.
int set_viewport(sint32 x, sint32 y, sint32 width, sint32 height, sint32 near_distance,
                 sint32 far_distance, sint32 fov, sint32 pitch, uint8* base);
// (width / 2) * cos(fov / 2) / sin(fov / 2), fov clamped, at least 1.
sint32 focal_length_for(sint32 width, sint32 fov);

// Light direction in view space from two angles and the camera matrix;
// call after set_camera.
void set_light_direction(sint16 a, sint16 b);

// position: the mesh's flags word. Fills view_vertices 0..N-1 and returns the
// position of the normal count, or nullptr when the mesh is rejected (every
// vertex outside one edge, no vertices, or more than the table holds).
const sint16* project_vertices_clipped(const sint16* position);
// position: the normal count. Fills the shades of the mesh's vertices and
// returns the position of the face count.
const sint16* shade_mesh_vertices(const sint16* position);
// Vertex tags of the mesh being drawn (while vertex_numbers is set):
// start_vertex_tags(normal count) makes |M| unused tags (at most 255) from the
// projected vertices; the face handlers mark the vertices of the faces they
// keep; keep_vertex_tags appends the marked ones to tag_list (at most 1024).
void start_vertex_tags(sint32 normal_count);
// Sets the used word of a vertex tag; a vertex past the tags is ignored.
void mark_vertex_tag(sint32 vertex);
void keep_vertex_tags();

// Rebuilds LIGHT_TABLE and SHADE_TABLE toward the target colour (6-bit
// components) from a 768-byte palette.
void build_shade_tables(sint32 r, sint32 g, sint32 b, const uint8* palette);
// Called when build_shade_tables is done, for what the editor keeps drawn
// through the tables outside the 3D view; set once at start-up, may be null.
extern void (*shade_tables_rebuilt)();
// One LIGHT_TABLE row: R, G, B are target components * 256, k the weight 0..256.
void build_shade_level(sint32 R, sint32 G, sint32 B, sint32 k, const uint8* palette, uint8* row);

#include "render3d/render_context.h"
