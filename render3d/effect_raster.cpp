// The effect rasteriser: textured triangles lit in RGB, blended with the
// screen, and the scrolling pattern pass.
#include <algorithm>
#include <cstring>
#include <utility>

#include "render3d/draw_list.h"
#include "render3d/effects.h"

namespace {

// Edge and gradient values are 16.16 but carried in 64 bits: near-degenerate
// triangles have gradients and screen spans whose products pass 32 bits.
// A division by a row count (or by the gradients' denominator) goes through
// its reciprocal and a multiply (effects.h) when the values allow it; the
// reciprocals of the counts a view's faces have are kept in a table.

constexpr sint32 SMALL_DIVISORS = 1024;

struct RECIPROCALS {
    uint64_t of[SMALL_DIVISORS];
    RECIPROCALS() {
        of[0] = 0;
        for (sint32 n = 1; n < SMALL_DIVISORS; n++) of[n] = rows_reciprocal(n);
    }
};

inline uint64_t reciprocal_of(sint64 divisor) {
    static const RECIPROCALS table;
    return divisor < SMALL_DIVISORS ? table.of[divisor] : rows_reciprocal(sint32(divisor));
}

inline bool reciprocal_serves(sint64 n) { return n > -RECIPROCAL_NUMERATOR && n < RECIPROCAL_NUMERATOR; }

struct EFFECT_EDGE {
    sint64 x, u, v, c;
    sint64 dx, du, dv, dc;
    __attribute__((always_inline)) void start(const sint64* from, const sint64* to, sint32 rows) {
        x = from[0];
        u = from[1];
        v = from[2];
        c = from[3];
        sint64 n[4] = {to[0] - from[0], to[1] - from[1], to[2] - from[2], to[3] - from[3]};
        bool small = rows > 0 && rows < RECIPROCAL_ROWS;
        for (sint64 k : n) small = small && reciprocal_serves(k);
        if (small) {
            const uint64_t m = reciprocal_of(rows);
            dx = divide_by_rows(n[0], m);
            du = divide_by_rows(n[1], m);
            dv = divide_by_rows(n[2], m);
            dc = divide_by_rows(n[3], m);
        } else {
            dx = n[0] / rows;
            du = n[1] / rows;
            dv = n[2] / rows;
            dc = n[3] / rows;
        }
    }
    void advance(sint64 rows) {
        x += dx * rows;
        u += du * rows;
        v += dv * rows;
        c += dc * rows;
    }
};

struct GRADIENTS {
    sint64 du, dv, dc;
};

constexpr sint32 SHADE_DARKEST_LIT = 7936;  // light row 0

// Light row of a shade: 4096 gives 30, 0 gives 62, 7936 and beyond 0.
inline sint32 light_row(sint32 shade) { return 2 * (((SHADE_DARKEST_LIT - std::clamp(shade, 0, SHADE_DARKEST_LIT)) >> 8) & 31); }

inline sint32 component(const uint8* pal, sint32 index, sint32 k) { return pal[3 * index + k]; }

// Held at 63: a palette byte above 63 would index past the cache.
inline sint32 cell_of(sint32 r, sint32 g, sint32 b) {
    return rgb_cell(std::min(r, 63) >> 1, std::min(g, 63) >> 1, std::min(b, 63) >> 1);
}

// What an opaque lit texel becomes, by light row and texel: the lit colour's
// cell looked up in RGB_LOOKUP. Rebuilt after palette_changed() (and so once
// a redraw of the view).
const uint8* lit_colours() {
    RENDER_CONTEXT& rc = render_context;
    if (!rc.palette_cell_valid || rc.cell_generation != rc.palette_generation) {
        const uint8* pal = rc.palette_view.rgb;
        for (sint32 i = 0; i < PALETTE_COLOURS; i++)
            rc.palette_cell[i] = sint16(cell_of(pal[3 * i], pal[3 * i + 1], pal[3 * i + 2]));
        for (sint32 r = 0; r < RGB_LIGHT_ROWS; r++)
            for (sint32 t = 0; t < PALETTE_COLOURS; t++)
                rc.lit_colour[r][t] = uint8(RGB_LOOKUP[rc.palette_cell[RGB_LIGHT_TABLE[r][t]]]);
        rc.cell_generation = rc.palette_generation;
        rc.palette_cell_valid = 1;
    }
    return &rc.lit_colour[0][0];
}

// What one texel does to the pixel under it (0 leaves it).
template <bool LIT, sint32 MODE>
inline void effect_pixel(uint8* at, uint8 t, sint32 light, sint32 level, const uint8* colours) {
    if (!LIT) {
        *at = t;
        return;
    }
    if (MODE == BLEND_OPAQUE) {
        *at = colours[light * PALETTE_COLOURS + t];
        return;
    }
    const uint8* pal = palette_view.rgb;
    sint32 lit = RGB_LIGHT_TABLE[light][t];
    sint32 rgb[3];
    for (sint32 k = 0; k < 3; k++) {
        sint32 q = component(pal, lit, k);
        if (MODE == BLEND_AVERAGE) q = (q + component(pal, *at, k)) >> 1;
        if (MODE == BLEND_ADD) q = ((q * level) >> 6) + component(pal, *at, k);
        rgb[k] = q;
    }
    *at = uint8(RGB_LOOKUP[cell_of(rgb[0], rgb[1], rgb[2])]);
}

// One span of pixels x0 .. x1-1 of a row, stepping in T: 32 bits whenever
// no value the span reaches can pass them (see span_fits).
template <typename T, bool LIT, sint32 MODE>
void effect_span_in(uint8* row, sint32 x0, sint32 x1, T u, T v, T c, T du, T dv, T dc, sint32 level,
                    const uint8* texels, const uint8* colours) {
    for (sint32 x = x0; x < x1; x++) {
        // u is held inside the map's row, v wraps: the read stays within
        // 256 rows of 256 texels.
        uint8 t = texels[std::min<T>(u >> 16, 255) + ((v >> 16) & 255) * 256];
        T row_c = c;
        u = std::max<T>(u + du, 0);
        v = std::max<T>(v + dv, 0);
        c += dc;
        if (t) effect_pixel<LIT, MODE>(row + x, t, sint32((row_c >> 16) & 63), level, colours);
    }
}

// Every value a span reaches after k steps lies within |start| + k * |step|
// (u and v only ever move toward zero when held there), so when that bound
// stays below 2^31 for the whole span 32-bit steps give the same values.
inline bool span_fits(sint64 start, sint64 step, sint64 steps) {
    const sint64 limit = sint64(1) << 31;
    sint64 a = start < 0 ? -start : start, s = step < 0 ? -step : step;
    return a < limit && s < limit && a + s * steps < limit;
}

// True when no hold acts on the texels a span reads: u and v (at least 0
// at the start) stay at least 0 and u within the map's last column. The
// steps are linear then, and only bits 0 to 23 of u and 16 to 23 of v and c
// are read: steps wrapping in 32 bits read the same.
inline bool span_unheld(sint64 u, sint64 v, const GRADIENTS& g, sint64 last) {
    const sint64 step_limit = sint64(1) << 40, start_limit = sint64(1) << 60;
    if (u > 0xFFFFFF || v >= start_limit) return false;
    if (g.du <= -step_limit || g.du >= step_limit || g.dv <= -step_limit || g.dv >= step_limit) return false;
    const sint64 u_last = u + g.du * last, v_last = v + g.dv * last;
    return u_last >= 0 && u_last <= 0xFFFFFF && v_last >= 0;
}

template <bool LIT, sint32 MODE>
inline void effect_span(uint8* row, sint32 x0, sint32 x1, sint64 u, sint64 v, sint64 c, const GRADIENTS& g,
                        sint32 level, const uint8* texels, const uint8* colours) {
    if (x1 <= x0) return;
    if (u < 0) u = 0;
    if (v < 0) v = 0;
    const sint64 steps = x1 - x0;
    if (span_unheld(u, v, g, steps - 1)) {
        uint32 uu = uint32(u), vv = uint32(v), cc = uint32(c);
        const uint32 du = uint32(g.du), dv = uint32(g.dv), dc = uint32(g.dc);
        for (sint32 x = x0; x < x1; x++) {
            const uint8 t = texels[(uu >> 16) + ((vv >> 8) & 0xFF00)];
            const sint32 light = sint32((cc >> 16) & 63);
            uu += du;
            vv += dv;
            cc += dc;
            if (t) effect_pixel<LIT, MODE>(row + x, t, light, level, colours);
        }
    } else if (span_fits(u, g.du, steps) && span_fits(v, g.dv, steps) && span_fits(c, g.dc, steps)) {
        effect_span_in<sint32, LIT, MODE>(row, x0, x1, sint32(u), sint32(v), sint32(c), sint32(g.du), sint32(g.dv),
                                          sint32(g.dc), level, texels, colours);
    } else {
        effect_span_in<sint64, LIT, MODE>(row, x0, x1, u, v, c, g.du, g.dv, g.dc, level, texels, colours);
    }
}

// Rows y_from .. y_to-1 between the long edge and one short edge. Rows above
// the viewport are skipped in one step, rows below it not visited; either
// way both edges end up stepped once per row.
template <bool LIT, sint32 MODE>
void effect_rows(EFFECT_EDGE& a, EFFECT_EDGE& b, sint32 y_from, sint32 y_to, const GRADIENTS& g, sint32 level,
                 const uint8* texels, const uint8* colours) {
    const sint32 w = viewport.width, h = viewport.height;
    uint8* const origin = viewport.origin;
    const sint64 pitch = viewport.pitch;
    sint32 y = y_from;
    if (y < 0) {
        sint32 skip = std::min(y_to, 0) - y;
        a.advance(skip);
        b.advance(skip);
        y += skip;
    }
    sint32 y_end = std::min(y_to, h);
    for (; y < y_end; y++) {
        const EFFECT_EDGE& left = a.x <= b.x ? a : b;
        const EFFECT_EDGE& right = a.x <= b.x ? b : a;
        sint64 xl = left.x >> 16, xr = right.x >> 16;
        if (xl <= w - 1 && xr >= 0) {
            sint64 u = left.u, v = left.v, c = left.c;
            if (xl < 0) {
                u += -xl * g.du;
                v += -xl * g.dv;
                c += -xl * g.dc;
                xl = 0;
            }
            effect_span<LIT, MODE>(origin + sint64(y) * pitch, sint32(xl), sint32(std::min<sint64>(xr, w)), u, v, c,
                                   g, level, texels, colours);
        }
        a.advance(1);
        b.advance(1);
    }
    if (y < y_to) {
        a.advance(y_to - y);
        b.advance(y_to - y);
    }
}

typedef void (*EFFECT_ROWS)(EFFECT_EDGE&, EFFECT_EDGE&, sint32, sint32, const GRADIENTS&, sint32, const uint8*,
                            const uint8*);

EFFECT_ROWS rows_for(bool lit, sint32 mode) {
    if (!lit) return effect_rows<false, BLEND_OPAQUE>;
    if (mode == BLEND_AVERAGE) return effect_rows<true, BLEND_AVERAGE>;
    if (mode == BLEND_ADD) return effect_rows<true, BLEND_ADD>;
    return effect_rows<true, BLEND_OPAQUE>;
}

}  // namespace

void palette_changed() { render_context.palette_generation++; }

void effect_fill_triangle(const EFFECT_VERTEX* vertex, sint32 mode, sint32 level, const uint8* texels) {
    if (!viewport.origin || !texels) return;
    const sint32 w = viewport.width, h = viewport.height;
    EFFECT_VERTEX p[3] = {vertex[0], vertex[1], vertex[2]};
    if (p[0].y == p[1].y && p[1].y == p[2].y) return;
    auto all = [&p](auto test) { return test(p[0]) && test(p[1]) && test(p[2]); };
    if (all([](const EFFECT_VERTEX& q) { return q.x < 0; }) ||
        all([w](const EFFECT_VERTEX& q) { return q.x > w - 1; }) ||
        all([](const EFFECT_VERTEX& q) { return q.y < 0; }) ||
        all([h](const EFFECT_VERTEX& q) { return q.y > h - 1; }))
        return;

    bool lit = !(p[0].shade == SHADE_UNLIT && p[1].shade == SHADE_UNLIT && p[2].shade == SHADE_UNLIT);

    // Per corner: X, U, V and the light row, all 16.16.
    sint64 q[3][4];
    for (int i = 0; i < 3; i++) {
        q[i][0] = sint64(p[i].x) * 65536;
        q[i][1] = sint64(p[i].u) * 65536;
        q[i][2] = sint64(p[i].v) * 65536;
        q[i][3] = sint64(light_row(p[i].shade)) * 65536;
    }
    // The largest U (and V) reaches to the end of its texel, unless all
    // three are equal.
    for (int k = 1; k <= 2; k++) {
        sint64 top = std::max({q[0][k], q[1][k], q[2][k]});
        if (q[0][k] == q[1][k] && q[1][k] == q[2][k]) continue;
        for (int i = 0; i < 3; i++)
            if (q[i][k] == top) q[i][k] += 0xFFFF;
    }
    sint32 y[3] = {p[0].y, p[1].y, p[2].y};
    auto swap_corners = [&](int a, int b) {
        std::swap(y[a], y[b]);
        for (int k = 0; k < 4; k++) std::swap(q[a][k], q[b][k]);
    };
    if (y[1] < y[0]) swap_corners(0, 1);
    if (y[2] < y[0]) swap_corners(0, 2);
    if (y[2] > y[1]) swap_corners(1, 2);
    // Now y0 <= y2 <= y1: 0 the top, 1 the bottom, 2 the middle.

    GRADIENTS g{0, 0, 0};
    sint64 x[3] = {q[0][0] >> 16, q[1][0] >> 16, q[2][0] >> 16};
    sint64 d = (x[0] - x[1]) * (y[2] - y[1]) - (x[2] - x[1]) * (y[0] - y[1]);
    if (d != 0) {
        sint64 n[3];
        for (int k = 1; k <= 3; k++)
            n[k - 1] = (q[0][k] - q[1][k]) * (y[2] - y[1]) - (q[2][k] - q[1][k]) * (y[0] - y[1]);
        // n / d truncates as (-n) / (-d): the reciprocal serves |d|.
        const sint64 ad = d < 0 ? -d : d;
        if (ad < RECIPROCAL_ROWS && reciprocal_serves(n[0]) && reciprocal_serves(n[1]) && reciprocal_serves(n[2])) {
            const uint64_t m = reciprocal_of(ad);
            g.du = divide_by_rows(d < 0 ? -n[0] : n[0], m);
            g.dv = divide_by_rows(d < 0 ? -n[1] : n[1], m);
            g.dc = divide_by_rows(d < 0 ? -n[2] : n[2], m);
        } else {
            g.du = n[0] / d;
            g.dv = n[1] / d;
            g.dc = n[2] / d;
        }
    }

    EFFECT_ROWS rows = rows_for(lit, mode);
    const uint8* colours = lit && mode == BLEND_OPAQUE ? lit_colours() : nullptr;
    EFFECT_EDGE long_edge, short_edge;
    long_edge.start(q[0], q[1], y[1] - y[0]);
    if (y[2] > y[0]) {
        short_edge.start(q[0], q[2], y[2] - y[0]);
        rows(long_edge, short_edge, y[0], y[2], g, level, texels, colours);
    }
    if (y[1] > y[2]) {
        short_edge.start(q[2], q[1], y[1] - y[2]);
        rows(long_edge, short_edge, y[2], y[1], g, level, texels, colours);
    }
}

void effect_draw_poly(const sint16* fields, sint32 counter) {
    sint32 n = fields[0];
    if (n < 3 || n > EFFECT_MAX_POINTS) return;
    const sint16* f = fields + 1;
    EFFECT_VERTEX corner[EFFECT_MAX_POINTS];
    for (sint32 i = 0; i < n; i++, f += 5) {
        // u and v are unsigned 8.8: maps up to 256 texels wide and tall.
        corner[i] = EFFECT_VERTEX{f[0], f[1], uint16(f[3]) >> 8, uint16(f[4]) >> 8, f[2]};
    }
    const uint8* texels = texture_texels(get_texel_offset(f));
    if (!texels) return;
    sint32 attribute = uint16(f[2]);
    sint32 mode = attribute & EFFECT_TRANSLUCENT ? BLEND_AVERAGE : BLEND_OPAQUE;
    sint32 level = (attribute >> 2) & EFFECT_LEVEL_MASK;
    sint32 a = counter;
    for (sint32 k = 0; k + 2 < n; k++) {
        EFFECT_VERTEX tri[3] = {corner[0], corner[k + 1], corner[k + 2]};
        effect_fill_triangle(tri, mode, level, texels);
        if (attribute & EFFECT_PATTERN) {
            tri[0].u = a, tri[0].v = a;
            tri[1].u = a + 31, tri[1].v = a;
            tri[2].u = a, tri[2].v = a + 31;
            for (EFFECT_VERTEX& t : tri) t.shade = 0;
            effect_fill_triangle(tri, BLEND_ADD, level, PATTERN_TEXTURE);
        }
    }
}
