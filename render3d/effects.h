// The effect rasteriser of the main 3D view's textured faces and its RGB
// tables: texels lit in RGB through RGB_LIGHT_TABLE, optionally blended with
// the pixel on screen, and turned back into palette indices through the
// 5-5-5 cache RGB_LOOKUP. Tables live in render_context (render_context.h).
#pragma once

#include "platform/platform.h"
#include "render3d/projection.h"

// Attribute word of kinds 5 and 8.
enum {
    EFFECT_TRANSLUCENT = 0x0001,
    EFFECT_PATTERN = 0x0002,
    EFFECT_LEVEL_MASK = 0x3E,  // of attribute >> 2
    EFFECT_MAX_POINTS = 4
};

// Blend modes of effect_fill_triangle.
enum { BLEND_OPAQUE = 0, BLEND_AVERAGE = 1, BLEND_ADD = 2 };

// The 5-5-5 cell of a colour given in 5-bit components.
inline sint32 rgb_cell(sint32 r5, sint32 g5, sint32 b5) { return (r5 << 10) | (g5 << 5) | b5; }

// Pattern, 8-bit palette copy, RGB_LOOKUP's missing cells, then the 64
// light rows, all from game_palette. The arguments are ignored.
void build_rgb_light_tables(sint32, sint32);
// Fills every RGB_LOOKUP cell that holds -1 with the nearest game_palette
// entry (6-bit distance, first entry wins a tie).
void build_rgb_lookup();
// The entry of the 768-byte palette nearest to the 5-bit colour, by the
// same distance and tie rule, found by trying every entry.
sint32 nearest_palette_entry(const uint8* pal, sint32 r5, sint32 g5, sint32 b5);
// One RGB_LIGHT_TABLE row: every palette colour scaled by level / 256
// (darken) or moved from its double toward itself by level / 256 (brighten).
void build_rgb_darken_row(sint32, sint32 level, sint32 row);
void build_rgb_brighten_row(sint32, sint32 level, sint32 row);

// Division by a row count through its reciprocal m = ceil(2^50 / rows), for
// 0 < rows < 2^17 and |n| < 2^33. With 0 <= n, m * n / 2^50 is
// n / rows + e * n / (rows * 2^50) for some 0 <= e < rows, and e * n stays
// below 2^50: an error under 1 / rows, so the whole part is n / rows exactly.
// Negative n is divided as -n and negated, truncating toward zero as the
// division does.
constexpr sint32 RECIPROCAL_SHIFT = 50;
constexpr sint64 RECIPROCAL_ROWS = sint64(1) << 17;      // rows below this
constexpr sint64 RECIPROCAL_NUMERATOR = sint64(1) << 33;  // |n| below this
inline uint64_t rows_reciprocal(sint32 rows) {
    return ((uint64_t(1) << RECIPROCAL_SHIFT) + uint64_t(rows) - 1) / uint64_t(rows);
}
inline sint64 divide_by_rows(sint64 n, uint64_t reciprocal) {
    __extension__ typedef unsigned __int128 uint128;
    const uint64_t a = uint64_t(n < 0 ? -n : n);
    const sint64 q = sint64((uint128(a) * reciprocal) >> RECIPROCAL_SHIFT);
    return n < 0 ? -q : q;
}

// To be called whenever game_palette's bytes change (build_rgb_light_tables
// calls it) or the RGB tables are written: the effect rasteriser's lit
// colours are rebuilt on next use.
void palette_changed();

// One corner: screen position, texel coordinates in whole texels, shade.
struct EFFECT_VERTEX {
    sint32 x, y, u, v, shade;
};

// Draws one triangle into the viewport. texels must be readable for 256
// rows of 256 bytes from its start; level is the additive pass's weight
// (0..62, of 64).
void effect_fill_triangle(const EFFECT_VERTEX* vertex, sint32 mode, sint32 level, const uint8* texels);
// The fields of a kind-5 or kind-8 record after the kind; counter is the
// effect counter (0..191) that places the scrolling pattern.
void effect_draw_poly(const sint16* fields, sint32 counter);
