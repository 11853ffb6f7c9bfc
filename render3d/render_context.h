// Renderer state for the maths, matrix stack, projection, shading and shade
// tables: one instance, reached by the global names below.
#pragma once

#include "platform/platform.h"
#include "render3d/fixed_math.h"
#include "render3d/projection.h"

// The renderer's own matrix stack is its base: slot 0 the camera,
// matrix_depth the current slot.
struct RENDER_CONTEXT : MATRIX_STACK {
    MATRIX_3X4 camera_matrix;  // rotation as slot 0, translation = camera position

    VIEWPORT viewport;
    sint32 light_vector[3];
    sint32 vertex_lighting;    // 1 at start; 0 makes every computed shade 4096
    sint32 vertex_numbers;     // 0 at start; 1 keeps vertex tags
    sint32 farthest_key;       // bit 1 of the flags word of the mesh being drawn
    sint32 mesh_vertex_count;  // vertices of the mesh last projected

    VIEW_VERTEX view_vertices[VIEW_VERTEX_CAPACITY];

    VERTEX_TAG vertex_tags[VERTEX_TAG_CAPACITY];
    sint32 mesh_tag_count;
    sint32 tag_object;         // object number the 3D view sets before each object
    VERTEX_TAG tag_list[TAG_LIST_CAPACITY];
    sint32 tag_count;

    uint8 light_table[SHADE_LEVELS * PALETTE_COLOURS];  // [level * 256 + colour]
    uint8 shade_table[PALETTE_COLOURS * SHADE_LEVELS];  // [colour * 32 + level]
    PALETTE_VIEW palette_view;

    // RGB tables of the effect rasteriser (all zero until the first sheet
    // load builds them): the 5-5-5 nearest-colour cache (-1 = not computed,
    // readers take the low byte), the light rows, the scrolling pattern and
    // the game palette in 8-bit components.
    sint16 rgb_lookup[RGB_CELLS];
    uint8 rgb_light_table[RGB_LIGHT_ROWS][PALETTE_COLOURS];
    uint8 pattern_texture[PATTERN_SIZE * PATTERN_SIZE];
    uint8 palette8[PALETTE_BYTES];
    // The cell of every game_palette colour (components held at 63) and what
    // each texel of each light row ends up as, for the opaque lit spans;
    // valid while cell_generation is palette_generation,
    // which palette_changed() advances.
    sint16 palette_cell[PALETTE_COLOURS];
    uint8 lit_colour[RGB_LIGHT_ROWS][PALETTE_COLOURS];  // [light row][texel], from the above
    uint32 palette_generation;
    uint32 cell_generation;
    sint32 palette_cell_valid;

    // Called as print_mesh starts on a mesh, with the matrix it projects
    // through current (tests follow the placements there); null normally.
    void (*print_mesh_hook)(const sint16* mesh);
};
extern RENDER_CONTEXT render_context;

// Fresh state: identity camera, empty tables, lighting on, numbers off.
void reset_render_context();

inline VIEWPORT& viewport = render_context.viewport;
inline sint32 (&light_vector)[3] = render_context.light_vector;
inline sint32& vertex_lighting = render_context.vertex_lighting;
inline sint32& vertex_numbers = render_context.vertex_numbers;
inline sint32& farthest_key = render_context.farthest_key;
inline VIEW_VERTEX (&view_vertices)[VIEW_VERTEX_CAPACITY] = render_context.view_vertices;
inline VERTEX_TAG (&vertex_tags)[VERTEX_TAG_CAPACITY] = render_context.vertex_tags;
inline sint32& mesh_tag_count = render_context.mesh_tag_count;
inline sint32& tag_object = render_context.tag_object;
inline VERTEX_TAG (&tag_list)[TAG_LIST_CAPACITY] = render_context.tag_list;
inline sint32& tag_count = render_context.tag_count;
inline uint8 (&LIGHT_TABLE)[SHADE_LEVELS * PALETTE_COLOURS] = render_context.light_table;
inline uint8 (&SHADE_TABLE)[PALETTE_COLOURS * SHADE_LEVELS] = render_context.shade_table;
inline PALETTE_VIEW& palette_view = render_context.palette_view;
inline sint16 (&RGB_LOOKUP)[RGB_CELLS] = render_context.rgb_lookup;
inline uint8 (&RGB_LIGHT_TABLE)[RGB_LIGHT_ROWS][PALETTE_COLOURS] = render_context.rgb_light_table;
inline uint8 (&PATTERN_TEXTURE)[PATTERN_SIZE * PATTERN_SIZE] = render_context.pattern_texture;
inline MATRIX_3X4& camera_matrix = render_context.camera_matrix;

inline MATRIX_3X4& current_matrix() { return top_matrix(render_context); }
