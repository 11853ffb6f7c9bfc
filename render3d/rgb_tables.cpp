// The effect rasteriser's RGB tables, rebuilt from the game palette at the
// end of every texture sheet load.
#include <algorithm>
#include <cstdlib>

#include "render3d/effects.h"

namespace {

inline const uint8* palette_rgb() { return palette_view.rgb; }

}  // namespace

sint32 nearest_palette_entry(const uint8* pal, sint32 r, sint32 g, sint32 b) {
    sint32 best = 0, best_distance = INT32_MAX;
    for (sint32 j = 0; j < PALETTE_COLOURS; j++) {
        sint32 dr = 2 * r - pal[3 * j], dg = 2 * g - pal[3 * j + 1], db = 2 * b - pal[3 * j + 2];
        sint32 d = dr * dr + dg * dg + db * db;
        if (d < best_distance) {
            best_distance = d;
            best = j;
        }
    }
    return best;
}

namespace {

// The cube is searched in blocks of 4 x 4 x 4 cells. An entry whose nearest
// possible distance to a block is above the smallest farthest distance of
// any entry cannot be nearest to any of its cells; the rest, kept in
// palette order, give every cell the entry (and tie) the full scan gives.
constexpr sint32 BLOCK = 4;

struct AXIS_SPAN {
    sint32 near2, far2;  // squared, per palette entry
};

void block_spans(const uint8* pal, sint32 channel, sint32 first_cell, AXIS_SPAN* spans) {
    const sint32 lo = 2 * first_cell, hi = 2 * (first_cell + BLOCK - 1);
    for (sint32 j = 0; j < PALETTE_COLOURS; j++) {
        const sint32 p = pal[3 * j + channel];
        const sint32 nearest = p < lo ? lo - p : p > hi ? p - hi : 0;
        const sint32 farthest = std::max(std::abs(p - lo), std::abs(p - hi));
        spans[j] = AXIS_SPAN{nearest * nearest, farthest * farthest};
    }
}

}  // namespace

void build_rgb_lookup() {
    const uint8* pal = palette_rgb();
    AXIS_SPAN red[PALETTE_COLOURS], green[PALETTE_COLOURS], blue[PALETTE_COLOURS];
    sint32 candidates[PALETTE_COLOURS];
    for (sint32 r0 = 0; r0 < 32; r0 += BLOCK) {
        block_spans(pal, 0, r0, red);
        for (sint32 g0 = 0; g0 < 32; g0 += BLOCK) {
            block_spans(pal, 1, g0, green);
            for (sint32 b0 = 0; b0 < 32; b0 += BLOCK) {
                bool missing = false;
                for (sint32 r = r0; r < r0 + BLOCK && !missing; r++)
                    for (sint32 g = g0; g < g0 + BLOCK && !missing; g++)
                        for (sint32 b = b0; b < b0 + BLOCK; b++) missing = missing || RGB_LOOKUP[rgb_cell(r, g, b)] == -1;
                if (!missing) continue;
                block_spans(pal, 2, b0, blue);
                sint32 farthest = INT32_MAX;
                for (sint32 j = 0; j < PALETTE_COLOURS; j++)
                    farthest = std::min(farthest, red[j].far2 + green[j].far2 + blue[j].far2);
                sint32 count = 0;
                for (sint32 j = 0; j < PALETTE_COLOURS; j++)
                    if (red[j].near2 + green[j].near2 + blue[j].near2 <= farthest) candidates[count++] = j;
                for (sint32 r = r0; r < r0 + BLOCK; r++)
                    for (sint32 g = g0; g < g0 + BLOCK; g++)
                        for (sint32 b = b0; b < b0 + BLOCK; b++) {
                            sint16& cell = RGB_LOOKUP[rgb_cell(r, g, b)];
                            if (cell != -1) continue;
                            sint32 best = 0, best_distance = INT32_MAX;
                            for (sint32 k = 0; k < count; k++) {
                                const sint32 j = candidates[k];
                                sint32 dr = 2 * r - pal[3 * j], dg = 2 * g - pal[3 * j + 1], db = 2 * b - pal[3 * j + 2];
                                sint32 d = dr * dr + dg * dg + db * db;
                                if (d < best_distance) {
                                    best_distance = d;
                                    best = j;
                                }
                            }
                            cell = sint16(best);
                        }
            }
        }
    }
}

void build_rgb_darken_row(sint32, sint32 level, sint32 row) {
    if (row < 0 || row >= RGB_LIGHT_ROWS) return;
    const uint8* p8 = render_context.palette8;
    for (sint32 c = 0; c < PALETTE_COLOURS; c++) {
        sint32 r = (p8[3 * c] * level) >> 11, g = (p8[3 * c + 1] * level) >> 11, b = (p8[3 * c + 2] * level) >> 11;
        RGB_LIGHT_TABLE[row][c] = uint8(RGB_LOOKUP[rgb_cell(r & 31, g & 31, b & 31)]);
    }
}

void build_rgb_brighten_row(sint32, sint32 level, sint32 row) {
    if (row < 0 || row >= RGB_LIGHT_ROWS) return;
    const uint8* p8 = render_context.palette8;
    auto brighten = [level](sint32 x8) {
        sint32 e = std::min(2 * x8, 255);
        return (e + asr((x8 - e) * level, 8)) >> 3;
    };
    for (sint32 c = 0; c < PALETTE_COLOURS; c++) {
        sint32 r = brighten(p8[3 * c]), g = brighten(p8[3 * c + 1]), b = brighten(p8[3 * c + 2]);
        RGB_LIGHT_TABLE[row][c] = uint8(RGB_LOOKUP[rgb_cell(r & 31, g & 31, b & 31)]);
    }
}

void build_rgb_light_tables(sint32, sint32) {
    palette_changed();
    for (sint32 row = 0; row < PATTERN_SIZE; row++)
        for (sint32 col = 0; col < PATTERN_SIZE; col++)
            PATTERN_TEXTURE[row * PATTERN_SIZE + col] = uint8(((row + col) & 0x7F) | 0x80);
    // Raw palettes may carry bytes above 63: held there, so that the 8-bit
    // copy stays a byte and the rows index inside RGB_LOOKUP.
    const uint8* pal = palette_rgb();
    for (sint32 i = 0; i < PALETTE_BYTES; i++) render_context.palette8[i] = uint8(std::min<sint32>(pal[i], 63) << 2);
    build_rgb_lookup();
    for (sint32 k = 0; k < 32; k++) build_rgb_darken_row(0, 8 * k, k);
    for (sint32 j = 0; j < 32; j++) build_rgb_brighten_row(0, 248 - 8 * j, 32 + j);
}
