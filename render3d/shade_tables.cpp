/*
 * Builds palette remap tables for SHADE_LEVELS levels. At level e, each colour c maps to the
 * palette entry nearest the target 256*(r,g,b) + palette[c]*(256 - 256e/31), so the weight on the
 * colour falls as e grows. LIGHT_TABLE stores the entries level by level and SHADE_TABLE stores
 * the same entries colour by colour. The optional hook runs only after both are filled.
 */
#include "render3d/projection.h"

#include <cstring>

void (*shade_tables_rebuilt)() = nullptr;

void build_shade_level(sint32 R, sint32 G, sint32 B, sint32 k, const uint8* palette, uint8* row) {
    // Distances in 64 bits: components above 63 would overflow 32.
    sint64 qr[PALETTE_COLOURS], qg[PALETTE_COLOURS], qb[PALETTE_COLOURS];
    for (int j = 0; j < PALETTE_COLOURS; ++j) {
        qr[j] = sint64(palette[3 * j]) * 256;
        qg[j] = sint64(palette[3 * j + 1]) * 256;
        qb[j] = sint64(palette[3 * j + 2]) * 256;
    }
    // Example: e = 31, if reached, gives k = 256 and w = 0, so the target is the tint alone.
    sint64 w = 256 - sint64(k);
    for (int c = 0; c < PALETTE_COLOURS; ++c) {
        sint64 gr = R + palette[3 * c] * w;
        sint64 gg = G + palette[3 * c + 1] * w;
        sint64 gb = B + palette[3 * c + 2] * w;
        int best = 0;
        sint64 best_distance = INT64_MAX;
        for (int j = 0; j < PALETTE_COLOURS; ++j) {
            sint64 dr = gr - qr[j], dg = gg - qg[j], db = gb - qb[j];
            sint64 d = dr * dr + dg * dg + db * db;
            // Only a strictly smaller distance wins, so among equally near entries the lowest
            // index is kept.
            if (d < best_distance) {
                best_distance = d;
                best = j;
            }
        }
        row[c] = uint8(best);
    }
}

void build_shade_tables(sint32 r, sint32 g, sint32 b, const uint8* palette) {
    uint8 colours[PALETTE_BYTES];
    std::memcpy(colours, palette, sizeof colours);
    sint32 R = r * 256, G = g * 256, B = b * 256;
    for (int e = 0; e < SHADE_LEVELS; ++e)
        build_shade_level(R, G, B, (256 * e) / 31, colours, &LIGHT_TABLE[e * PALETTE_COLOURS]);
    for (int e = 0; e < SHADE_LEVELS; ++e)
        for (int c = 0; c < PALETTE_COLOURS; ++c)
            SHADE_TABLE[c * SHADE_LEVELS + e] = LIGHT_TABLE[e * PALETTE_COLOURS + c];
    if (shade_tables_rebuilt) shade_tables_rebuilt();
}
