// Span fillers: one span per edge-buffer line, pixels xl .. xr-1 clipped to
// the viewport's width; interpolating fillers step 16.16 values by addition.
#include <algorithm>
#include <cstring>

#include "render3d/draw_list.h"

namespace {

// Gouraud spans at least this long are filled run by run.
constexpr sint32 GOURAUD_RUN_SPAN = 48;

// Start values and per-pixel steps of one interpolated span.
struct SPAN {
    // x0 to x1 is the clipped pixel range. s, u and v are 16.16 start values, and ds, du and dv
    // are added once per pixel.
    sint32 x0, x1;
    sint32 s, u, v;
    sint32 ds, du, dv;
};

// The 64-bit difference divided by the pixel count, truncated. Example: a shade from 0 to 10 << 16
// across 20 pixels steps by 32768.
inline sint32 step_of(sint32 left, sint32 right, sint32 d) { return sint32((sint64(right) - left) / d); }

inline sint32 start_of(sint32 left, sint32 step, sint32 skip) { return sint32(left + sint64(step) * skip); }

// False when the line has nothing to draw.
inline bool span_of(const EDGE_LINE& e, sint32 width, bool shaded, bool textured, SPAN& sp) {
    // Edge x is 16.16, and only the integer part is used. Pixel xr itself is not drawn.
    sint32 xl = e.left_x >> 16, xr = e.right_x >> 16;
    if (xr <= xl || xr <= 0 || xl >= width) return false;
    sint32 d = xr - xl;
    sp.s = e.left_shade;
    sp.u = e.left_u;
    sp.v = e.left_v;
    sp.ds = shaded ? step_of(e.left_shade, e.right_shade, d) : 0;
    if (textured) {
        sp.du = step_of(e.left_u, e.right_u, d);
        sp.dv = step_of(e.left_v, e.right_v, d);
    } else {
        sp.du = sp.dv = 0;
    }
    // Values are advanced by the -xl pixels cut off before xl becomes 0, so the visible part keeps
    // its place in the gradient. Example: xl = -5 starts s at s + 5 * ds.
    if (xl < 0) {
        sp.s = start_of(sp.s, sp.ds, -xl);
        sp.u = start_of(sp.u, sp.du, -xl);
        sp.v = start_of(sp.v, sp.dv, -xl);
        xl = 0;
    }
    sp.x0 = xl;
    sp.x1 = std::min(xr, width);
    return true;
}

inline uint8* row_of(sint32 line) { return viewport.origin + sint64(line) * viewport.pitch; }

// edges[0] belongs to line first, so the range must stay within the viewport height and within
// EDGE_LINE_CAPACITY edge lines.
inline bool lines_ok(sint32 first, sint32 end) {
    return viewport.origin && first >= 0 && end <= viewport.height && end - first <= EDGE_LINE_CAPACITY;
}

inline uint8 texel_at(const uint8* texels, sint32 u, sint32 v) {
    // A 256 by 256 texture: the integer parts of u and v each wrap at 256, and v picks the row.
    return texels[((uint32(v) >> 16) & 255) * 256 + ((uint32(u) >> 16) & 255)];
}

template <bool WINDOWED, bool SHADED, typename LIGHT>
void fill_textured(sint32 first, sint32 end, const uint8* texels, LIGHT light) {
    if (!texels || !lines_ok(first, end)) return;
    const sint32 width = viewport.width;
    const EDGE_LINE* e = draw_state.edges;
    for (sint32 line = first; line < end; line++, e++) {
        SPAN sp;
        if (!span_of(*e, width, SHADED, true, sp)) continue;
        uint8* row = row_of(line);
        sint32 s = sp.s, u = sp.u, v = sp.v;
        for (sint32 x = sp.x0; x < sp.x1; x++) {
            uint8 t = texel_at(texels, u, v);
            // Windowed fills skip texel 0 and leave the pixel as it was. light receives the level
            // s >> 16.
            if (!WINDOWED || t) row[x] = light(t, s >> 16);
            s += sp.ds;
            u += sp.du;
            v += sp.dv;
        }
    }
}

}  // namespace

void fill_flat_spans(sint32 first, sint32 end, uint8 colour) {
    if (!lines_ok(first, end)) return;
    const sint32 width = viewport.width;
    const EDGE_LINE* e = draw_state.edges;
    for (sint32 line = first; line < end; line++, e++) {
        // Flat spans need no stepping: both ends are clamped directly to 0 and width.
        sint32 a = std::max(e->left_x >> 16, 0);
        sint32 b = std::min(e->right_x >> 16, width);
        if (a < b) std::memset(row_of(line) + a, colour, size_t(b - a));
    }
}

void fill_gouraud_spans(sint32 first, sint32 end, uint8 colour) {
    if (!lines_ok(first, end)) return;
    const sint32 width = viewport.width;
    // This colour's row of SHADE_LEVELS entries, indexed by level s >> 16.
    const uint8* shades = SHADE_TABLE + colour * SHADE_LEVELS;
    const EDGE_LINE* e = draw_state.edges;
    for (sint32 line = first; line < end; line++, e++) {
        SPAN sp;
        if (!span_of(*e, width, true, false, sp)) continue;
        uint8* row = row_of(line);
        sint32 s = sp.s;
        sint32 x = sp.x0;
        if (sp.x1 - x >= GOURAUD_RUN_SPAN) {
            // Long spans: one memset per run of pixels at the same level;
            // each run ends exactly where stepping s by ds changes the level.
            while (x < sp.x1) {
                sint32 level = s >> 16;
                sint64 run;
                if (sp.ds > 0)
                    run = ((sint64(level + 1) << 16) - s + sp.ds - 1) / sp.ds;
                else if (sp.ds < 0)
                    run = (s - (sint64(level) << 16)) / -sint64(sp.ds) + 1;
                else
                    run = sp.x1 - x;
                // A run never goes past the span's end.
                run = std::min<sint64>(run, sp.x1 - x);
                std::memset(row + x, shades[level], size_t(run));
                x += sint32(run);
                s = sint32(s + run * sp.ds);
            }
            continue;
        }
        for (; x < sp.x1; x++) {
            row[x] = shades[s >> 16];
            s += sp.ds;
        }
    }
}

void fill_tmap_spans(sint32 first, sint32 end, const uint8* texels) {
    fill_textured<false, false>(first, end, texels, [](uint8 t, sint32) { return t; });
}

void fill_gtmap_spans(sint32 first, sint32 end, const uint8* texels) {
    fill_textured<false, true>(first, end, texels,
                               [](uint8 t, sint32 level) { return LIGHT_TABLE[level * PALETTE_COLOURS + t]; });
}

void fill_tmap_spans_level(sint32 first, sint32 end, const uint8* texels, sint32 level) {
    // The level is clamped, and that single light row serves every pixel of the fill.
    const uint8* row = LIGHT_TABLE + std::clamp<sint32>(level, 0, SHADE_LEVELS - 1) * PALETTE_COLOURS;
    fill_textured<false, false>(first, end, texels, [row](uint8 t, sint32) { return row[t]; });
}

void fill_wtmap_spans(sint32 first, sint32 end, const uint8* texels) {
    fill_textured<true, false>(first, end, texels, [](uint8 t, sint32) { return t; });
}

void fill_wgtmap_spans(sint32 first, sint32 end, const uint8* texels) {
    fill_textured<true, true>(first, end, texels,
                              [](uint8 t, sint32 level) { return LIGHT_TABLE[level * PALETTE_COLOURS + t]; });
}
