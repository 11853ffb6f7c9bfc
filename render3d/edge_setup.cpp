// Edge set-ups: walk the polygon's left and right sides from its top vertex
// and store one 16.16 edge value per scanline (the value one line further
// down), with shades and texture coordinates carried along.
#include <algorithm>

#include "render3d/draw_list.h"

namespace {

struct EDGE_POINT {
    sint32 x, y;
    sint32 q[3];  // shade, u, v (0 where the kind has none)
};

// Store position of one side: x and the carried values of an EDGE_LINE.
struct SIDE {
    sint32 EDGE_LINE::*x;
    sint32 EDGE_LINE::*q[3];
    sint32 x_bias;
};

const SIDE LEFT_SIDE = {&EDGE_LINE::left_x, {&EDGE_LINE::left_shade, &EDGE_LINE::left_u, &EDGE_LINE::left_v}, 1};
const SIDE RIGHT_SIDE = {&EDGE_LINE::right_x, {&EDGE_LINE::right_shade, &EDGE_LINE::right_u, &EDGE_LINE::right_v}, 0xFFFF};

// One edge A -> B into the side's entries from *index on, carrying the
// values C0 .. C1-1 (0 shade, 1 and 2 u and v).
template <int C0, int C1>
void walk_edge(const EDGE_POINT& a, const EDGE_POINT& b, const SIDE& side, sint32 height, sint32* index) {
    sint32 dy = b.y - a.y;
    if (dy <= 0 || b.y < 0) return;
    sint64 slope = (sint64(b.x - a.x) * 65536) / dy;
    sint64 x = sint64(a.x) * 65536 + side.x_bias;
    sint64 q[3], dq[3];
    for (int c = C0; c < C1; c++) {
        q[c] = sint64(a.q[c]) * 256;
        dq[c] = (sint64(b.q[c]) * 256 - q[c]) / dy;
    }
    if (a.y < 0) {
        x -= slope * a.y;
        for (int c = C0; c < C1; c++) q[c] -= dq[c] * a.y;
    }
    sint32 from = std::max(a.y, 0);
    sint32 to = std::min(b.y, height);
    // Never past the edge buffer, whatever shape the polygon has.
    to = std::min<sint64>(to, sint64(from) + (EDGE_LINE_CAPACITY - *index));
    EDGE_LINE* lines = draw_state.edges;
    for (sint32 y = from; y < to; y++) {
        x += slope;
        EDGE_LINE& e = lines[(*index)++];
        e.*side.x = sat32(x);
        for (int c = C0; c < C1; c++) {
            q[c] += dq[c];
            e.*side.q[c] = sat32(q[c]);
        }
    }
}

// stride words per vertex: x, y, then shade when `shaded`, then u, v when
// `textured`.
template <bool shaded, bool textured>
const sint16* setup_edges(const sint16* fields) {
    constexpr int C0 = shaded ? 0 : 1, C1 = textured ? 3 : shaded ? 1 : 0;
    DRAW_STATE& d = draw_state;
    sint32 n = fields[0];
    if (n < 3 || n > DRAW_POLY_MAX_POINTS) return nullptr;
    const VIEWPORT& vp = viewport;
    if (!vp.origin || vp.width < 1 || vp.height < 1) return nullptr;
    int stride = 2 + (shaded ? 1 : 0) + (textured ? 2 : 0);

    EDGE_POINT pt[DRAW_POLY_MAX_POINTS];
    const sint16* p = fields + 1;
    sint32 min_x = 0, max_x = 0, min_y = 0, max_y = 0, top = 0;
    sint32 shade_low = 0, shade_high = 0;
    for (sint32 i = 0; i < n; i++, p += stride) {
        EDGE_POINT& v = pt[i];
        v.x = p[0];
        v.y = p[1];
        int w = 2;
        v.q[0] = shaded ? std::clamp<sint32>(p[w++], 0, SHADE_MAX) : 0;
        v.q[1] = textured ? uint16(p[w]) : 0;
        v.q[2] = textured ? uint16(p[w + 1]) : 0;
        if (i == 0) {
            min_x = max_x = v.x;
            min_y = max_y = v.y;
            shade_low = shade_high = v.q[0];
            continue;
        }
        min_x = std::min(min_x, v.x);
        max_x = std::max(max_x, v.x);
        if (v.y < min_y) {
            min_y = v.y;
            top = i;
        }
        max_y = std::max(max_y, v.y);
        shade_low = std::min(shade_low, v.q[0]);
        shade_high = std::max(shade_high, v.q[0]);
    }
    if (max_x < 0 || max_y < 0 || min_y == max_y || min_x >= vp.width || min_y >= vp.height) return nullptr;

    sint32 first = std::max(min_y, 0);
    sint32 end = std::min(max_y, vp.height);
    end = std::min(end, first + EDGE_LINE_CAPACITY);
    d.edge_first = first;
    d.edge_end = end;
    d.edge_shade_low = shade_low * 256;
    d.edge_shade_high = shade_high * 256;

    // Left side walks backwards from the top vertex, the right side forwards;
    // each stops at the first vertex at or below the end line.
    sint32 index = 0;
    sint32 i = top;
    for (sint32 steps = 0; steps < n && pt[i].y < end; steps++) {
        sint32 j = i == 0 ? n - 1 : i - 1;
        walk_edge<C0, C1>(pt[i], pt[j], LEFT_SIDE, vp.height, &index);
        i = j;
    }
    index = 0;
    i = top;
    for (sint32 steps = 0; steps < n && pt[i].y < end; steps++) {
        sint32 j = i == n - 1 ? 0 : i + 1;
        walk_edge<C0, C1>(pt[i], pt[j], RIGHT_SIDE, vp.height, &index);
        i = j;
    }
    return fields + 1 + n * stride;
}

}  // namespace

const sint16* setup_flat_edges(const sint16* fields) { return setup_edges<false, false>(fields); }
const sint16* setup_gouraud_edges(const sint16* fields) { return setup_edges<true, false>(fields); }
const sint16* setup_tmap_edges(const sint16* fields) { return setup_edges<false, true>(fields); }
const sint16* setup_gtmap_edges(const sint16* fields) { return setup_edges<true, true>(fields); }
