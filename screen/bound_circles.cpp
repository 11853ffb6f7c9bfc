// Bounding circles of display mode 2, written straight into the view.
#include "screen/bound_circles.h"

#include <algorithm>
#include <cstdlib>

#include "render3d/render3d.h"

namespace {
// Writes one byte at origin + y * pitch + x, and only for a point inside the inclusive clip
// rectangle. A view without a pixel origin takes nothing.
void plot(sint64 x, sint64 y, int colour) {
    const VIEWPORT& vp = viewport;
    if (!vp.origin) return;
    if (x < vp.clip_left || x > vp.clip_right || y < vp.clip_top || y > vp.clip_bottom) return;
    vp.origin[y * vp.pitch + x] = uint8(colour);
}

// Squared distances are compared throughout, so no square root is needed. Working in sint64 keeps
// the squares of large coordinates from overflowing.
sint64 square(sint64 v) { return v * v; }
}  // namespace

void draw_view_circle(sint64 cx, sint64 cy, sint64 r, int colour) {
    const VIEWPORT& vp = viewport;
    // A negative radius, or one above CIRCLE_RADIUS_CAP, draws nothing.
    if (r < 0 || r > CIRCLE_RADIUS_CAP) return;
    // A circle that misses the view, all round it or all inside it, draws nothing.
    const sint64 nx = std::clamp<sint64>(cx, vp.clip_left, vp.clip_right);
    // The clip rectangle's point nearest the centre. For centre (-50, 10), clip left 0 and r = 30,
    // that point is (0, 10): it lies 50 away, more than 30, so the circle returns early.
    const sint64 ny = std::clamp<sint64>(cy, vp.clip_top, vp.clip_bottom);
    if (square(nx - cx) + square(ny - cy) > square(r)) return;
    // The rectangle's farthest corner from the centre. If even that corner is closer than r, the
    // ring passes wholly outside the rectangle.
    const sint64 fx = std::max(std::abs(cx - vp.clip_left), std::abs(cx - vp.clip_right));
    const sint64 fy = std::max(std::abs(cy - vp.clip_top), std::abs(cy - vp.clip_bottom));
    if (square(fx) + square(fy) < square(r)) return;

    // Midpoint method: walks one octant from (0, r) while x <= y and mirrors each point eight
    // ways. The decision value d starts at 1 - r.
    sint64 x = 0, y = r, d = 1 - r;
    while (x <= y) {
        plot(cx + x, cy + y, colour), plot(cx - x, cy + y, colour);
        plot(cx + x, cy - y, colour), plot(cx - x, cy - y, colour);
        plot(cx + y, cy + x, colour), plot(cx - y, cy + x, colour);
        plot(cx + y, cy - x, colour), plot(cx - y, cy - x, colour);
        // With d negative the midpoint lies inside the circle, so y stays. Otherwise y steps one
        // row inward.
        if (d < 0) {
            d += 2 * x + 3;
        } else {
            d += 2 * (x - y) + 5;
            y--;
        }
        x++;
    }
}

// Depth is the matrix's z translation divided by the focal length, which is held to at least 1.
// The screen centre is the x and y translation over that depth, plus the viewport centre.
void print_radius_circle(sint32 r, int colour) {
    const MATRIX_3X4& m = current_matrix();
    const sint64 focal = std::max(viewport.focal_length, sint32(1));
    const sint64 z = sint64(m.m[2][3]) / focal;
    if (z <= 0) return;  // at or behind the eye
    const sint64 cx = sint64(m.m[0][3]) / z + viewport.centre_x;
    const sint64 cy = sint64(m.m[1][3]) / z + viewport.centre_y;
    // Only the low 18 bits of r are used, scaled by FIXED_ONE and divided by the same depth.
    const sint64 radius = sint64(r & 0x3FFFF) * FIXED_ONE / z;
    draw_view_circle(cx, cy, radius, colour);
}

// Mesh words 0 to 2 give the centre and word 3 the radius. A failed push_matrix skips the circle,
// so there is never an unmatched pop.
void print_node_sphere(const MESH_BUFFER& mesh, int colour) {
    if (mesh.size() < MESH_HEADER_WORDS || mesh[3] <= 0) return;
    if (!push_matrix()) return;
    translate_rel(mesh[0], mesh[1], mesh[2]);
    print_radius_circle(mesh[3], colour);
    pop_matrix();
}
