// Texture assignment: the selection on the texture page, the orientation
// given to newly textured faces, the map allocator with its purge of maps no
// face names, the use count and the predicates on textured face types.
#pragma once

#include "platform/platform.h"

struct EDIT_FACE;
struct RENDER_TEXTURE;

// A selection corner in page texels, on a 4-texel grid; a corner is the first
// column or row outside the map on its far side.
struct TEXTURE_CORNER {
    sint32 x, y;
};

struct TEXTURE_ASSIGN {
    TEXTURE_CORNER left_corner = {0, 0};     // placed by the left button
    TEXTURE_CORNER right_corner = {64, 64};  // placed by the right button
    sint32 texture_rotation = 0;             // 0 to 3
    sint32 texture_flip = 0;                 // 0 or 1
};
extern TEXTURE_ASSIGN texture_assign;
void reset_texture_assign();

inline TEXTURE_CORNER& left_corner = texture_assign.left_corner;
inline TEXTURE_CORNER& right_corner = texture_assign.right_corner;
inline sint32& texture_rotation = texture_assign.texture_rotation;
inline sint32& texture_flip = texture_assign.texture_flip;

enum {
    TEXTURE_GRID = 4,          // corners snap to multiples of this
    TEXTURE_MAP_SIDE_MAX = 256,
    TRI_INDEX_MASK = 0x1FFF,   // map index bits of a triangle's texture word
    TRI_ORIENT_SHIFT = 13
};

// The rectangle between the two corners: x0, y0 the smaller, x1, y1 the larger.
struct TEXTURE_RECT {
    sint32 x0, y0, x1, y1;
    sint32 width() const { return x1 - x0; }
    sint32 height() const { return y1 - y0; }
};
TEXTURE_RECT texture_selection();

// (texture_rotation AND 3) + 4 when flipped.
sint32 texture_orientation();

// Map index of the selection: an existing map with the same first texel and
// size, else the first free entry; 0 when the table is full, there is no
// page or the selection is not 1 to 256 texels on each side.
int find_or_add_texture();
// The selection as a map (first texel, largest u and v), the table left as
// it is; false where find_or_add_texture would give 0 for other reasons than
// a full table.
bool selection_as_map(RENDER_TEXTURE& map);
// Why find_or_add_texture gave 0, for the status line.
const char* no_map_reason();
// Frees every map 1 to 511 that no face of a slot in use names.
void purge_texture_maps();
// Texture words (first and saved) naming the map.
int count_texture_uses(int index);
// count_texture_uses of every map at once, into TEXTURE_INFO_COUNT counts
// (one walk of the faces; map 0 counts 0).
void texture_use_counts(sint32* counts);

int is_textured_tri(const EDIT_FACE& face);
int is_textured_quad(const EDIT_FACE& face);
// Environment types whose saved type is a textured triangle or quad.
int is_env_tri_over_texture(const EDIT_FACE& face);
int is_env_quad_over_texture(const EDIT_FACE& face);

// Index a texture word names: bits 0-12 for a triangle, the magnitude (in
// 32 bits) for a quad.
inline sint32 tri_texture_index(sint16 word) { return sint32(uint16(word)) & TRI_INDEX_MASK; }
inline sint32 quad_texture_index(sint16 word) { return word < 0 ? -sint32(word) : sint32(word); }

// The face type a texture click gives a face of 3 or 4 corners under the
// current single-sided and windowed options; 0 for other corner counts.
sint16 texture_click_type(int corners);
// The texture word of a texture click for a map: a triangle's index with the
// orientation in bits 13-15, a quad's index negated when flipped.
sint16 texture_click_word(int corners, int index);
