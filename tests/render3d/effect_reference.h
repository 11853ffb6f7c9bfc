// The effect rasteriser written the plain way: every value in 64 bits, every
// step a division, every lit colour looked up through the three tables. The
// fast one must give the same pixels.
#pragma once

#include <algorithm>
#include <utility>

#include "render3d/render3d.h"

namespace effect_reference {

// Clamps the shade to 0..7936 and maps it to an even light row from 62 down to 0; for example,
// shade 4096 gives (3840 >> 8) = 15, so row 30, shade 0 gives row 62 and shade 7936 gives row 0.
inline sint32 light_row(sint32 shade) { return 2 * (((7936 - std::clamp(shade, 0, 7936)) >> 8) & 31); }

// Holds each channel at 63, then halves it to the 5 bits rgb_cell takes; 70 becomes 63, then 31.
inline sint32 cell_of(sint32 r, sint32 g, sint32 b) {
    return rgb_cell(std::min(r, 63) >> 1, std::min(g, 63) >> 1, std::min(b, 63) >> 1);
}

// One triangle edge in 16.16 fixed point: x, u, v and the light row c. start spreads each
// difference over the row count with truncating division, and step adds it once per row.
struct EDGE {
    sint64 x, u, v, c, dx, du, dv, dc;
    void start(const sint64* from, const sint64* to, sint64 rows) {
        x = from[0], u = from[1], v = from[2], c = from[3];
        dx = (to[0] - from[0]) / rows;
        du = (to[1] - from[1]) / rows;
        dv = (to[2] - from[2]) / rows;
        dc = (to[3] - from[3]) / rows;
    }
    void step() { x += dx, u += du, v += dv, c += dc; }
};

// Draws pixels x0 up to x1 - 1 of one row. u and v are held at zero from below. A lit pixel looks
// its texel up at the light row c had before that pixel's step, then blends per channel with the
// screen byte underneath.
inline void span(uint8* row, sint64 x0, sint64 x1, sint64 u, sint64 v, sint64 c, sint64 du, sint64 dv, sint64 dc,
                 bool lit, sint32 mode, sint32 level, const uint8* texels) {
    const uint8* pal = palette_view.rgb;
    u = std::max<sint64>(u, 0);
    v = std::max<sint64>(v, 0);
    for (sint64 x = x0; x < x1; x++) {
        // The texel column is held at 255, while the texel row wraps modulo 256.
        const uint8 t = texels[std::min<sint64>(u >> 16, 255) + ((v >> 16) & 255) * 256];
        const sint64 row_c = c;
        u = std::max<sint64>(u + du, 0);
        v = std::max<sint64>(v + dv, 0);
        c += dc;
        // Texel 0 leaves the screen unchanged, but the coordinates have already stepped, so later
        // pixels stay in place.
        if (!t) continue;
        if (!lit) {
            row[x] = t;
            continue;
        }
        const sint32 lit_index = RGB_LIGHT_TABLE[(row_c >> 16) & 63][t];
        sint32 rgb[3];
        for (int k = 0; k < 3; k++) {
            sint32 q = pal[3 * lit_index + k];
            if (mode == BLEND_AVERAGE) q = (q + pal[3 * row[x] + k]) >> 1;
            // The light is scaled by level / 64 and added to the screen; light 62 at level 62 adds
            // 60.
            if (mode == BLEND_ADD) q = ((q * level) >> 6) + pal[3 * row[x] + k];
            rgb[k] = q;
        }
        row[x] = uint8(RGB_LOOKUP[cell_of(rgb[0], rgb[1], rgb[2])]);
    }
}

// Returns before drawing when there is no viewport or texel map, when all corners share one row,
// or when all three lie beyond the same side of the view.
inline void fill_triangle(const EFFECT_VERTEX* vertex, sint32 mode, sint32 level, const uint8* texels) {
    if (!viewport.origin || !texels) return;
    const sint64 w = viewport.width, h = viewport.height;
    const EFFECT_VERTEX* p = vertex;
    if (p[0].y == p[1].y && p[1].y == p[2].y) return;
    bool left = true, right = true, above = true, below = true;
    for (int i = 0; i < 3; i++) {
        left = left && p[i].x < 0;
        right = right && p[i].x > w - 1;
        above = above && p[i].y < 0;
        below = below && p[i].y > h - 1;
    }
    if (left || right || above || below) return;
    const bool lit = !(p[0].shade == SHADE_UNLIT && p[1].shade == SHADE_UNLIT && p[2].shade == SHADE_UNLIT);
    sint64 q[3][4];
    sint64 y[3];
    for (int i = 0; i < 3; i++) {
        q[i][0] = sint64(p[i].x) * 65536;
        q[i][1] = sint64(p[i].u) * 65536;
        q[i][2] = sint64(p[i].v) * 65536;
        q[i][3] = sint64(light_row(p[i].shade)) * 65536;
        y[i] = p[i].y;
    }
    // When u or v differ across corners, the corners holding the largest value gain 0xFFFF, so
    // spans reach the end of that last texel.
    for (int k = 1; k <= 2; k++) {
        if (q[0][k] == q[1][k] && q[1][k] == q[2][k]) continue;
        const sint64 top = std::max({q[0][k], q[1][k], q[2][k]});
        for (int i = 0; i < 3; i++)
            if (q[i][k] == top) q[i][k] += 0xFFFF;
    }
    auto swap_corners = [&](int a, int b) {
        std::swap(y[a], y[b]);
        for (int k = 0; k < 4; k++) std::swap(q[a][k], q[b][k]);
    };
    // After these swaps y[0] is the top row, y[1] the bottom and y[2] the middle, so the edge from
    // 0 to 1 spans the whole height and its row count is never zero.
    if (y[1] < y[0]) swap_corners(0, 1);
    if (y[2] < y[0]) swap_corners(0, 2);
    if (y[2] > y[1]) swap_corners(1, 2);
    sint64 du = 0, dv = 0, dc = 0;
    const sint64 x0 = q[0][0] >> 16, x1 = q[1][0] >> 16, x2 = q[2][0] >> 16;
    // Twice the signed area, from whole-pixel x. When it is zero the per-pixel steps stay zero.
    const sint64 d = (x0 - x1) * (y[2] - y[1]) - (x2 - x1) * (y[0] - y[1]);
    if (d != 0) {
        auto gradient = [&](int k) { return ((q[0][k] - q[1][k]) * (y[2] - y[1]) - (q[2][k] - q[1][k]) * (y[0] - y[1])) / d; };
        du = gradient(1), dv = gradient(2), dc = gradient(3);
    }
    auto rows = [&](EDGE& a, EDGE& b, sint64 from, sint64 to) {
        for (sint64 row = from; row < to; row++, a.step(), b.step()) {
            // Rows outside the view still step both edges, which keeps the visible rows in place.
            if (row < 0 || row >= h) continue;
            const EDGE& l = a.x <= b.x ? a : b;
            const EDGE& r = a.x <= b.x ? b : a;
            sint64 xl = l.x >> 16, xr = r.x >> 16;
            if (xl > w - 1 || xr < 0) continue;
            sint64 u = l.u, v = l.v, c = l.c;
            // A span cut at the left advances u, v and c by the pixels it loses.
            if (xl < 0) {
                u += -xl * du, v += -xl * dv, c += -xl * dc;
                xl = 0;
            }
            span(viewport.origin + row * viewport.pitch, xl, std::min(xr, w), u, v, c, du, dv, dc, lit, mode, level,
                 texels);
        }
    };
    EDGE long_edge, short_edge;
    long_edge.start(q[0], q[1], y[1] - y[0]);
    // The upper half runs from the top to the middle row. The lower half below continues the long
    // edge.
    if (y[2] > y[0]) {
        short_edge.start(q[0], q[2], y[2] - y[0]);
        rows(long_edge, short_edge, y[0], y[2]);
    }
    if (y[1] > y[2]) {
        short_edge.start(q[2], q[1], y[1] - y[2]);
        rows(long_edge, short_edge, y[2], y[1]);
    }
}

}  // namespace effect_reference
