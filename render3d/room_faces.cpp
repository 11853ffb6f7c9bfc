// Room faces and sprites: they work on supplied ROOM_VERTEXes (view-space
// positions), clip against the near plane themselves and, for textured room
// quads, against the screen with a perspective-correct mapping.
#include <algorithm>
#include <cmath>
#include <utility>

#include "render3d/face_types.h"

namespace {

// A polygon point while clipping: depth relative to the clip boundary in
// `d`, view-space x, y, the screen position, shade and texture coordinates.
struct CLIP_POINT {
    // The clip test works on d alone. point_of sets it to z minus the near plane, so d >= 0 means
    // at or beyond the plane. clip_screen's cross sets it to the screen coordinate minus the
    // bound, so bisect can find where that coordinate reaches the bound.
    sint64 d;
    sint64 x, y;
    sint64 sx, sy;
    sint32 shade;
    sint32 u, v;
};

constexpr int CLIP_CAPACITY = DRAW_POLY_MAX_POINTS;

// Fixed-capacity point list. Points past capacity are dropped and flag overflow. clip_near and
// clip_screen then return false, and the face is skipped rather than drawn with missing corners.
struct CLIP_POLY {
    CLIP_POINT pt[CLIP_CAPACITY];
    int n = 0;
    bool overflow = false;
    void add(const CLIP_POINT& p) {
        if (n < CLIP_CAPACITY)
            pt[n++] = p;
        else
            overflow = true;
    }
};

// Null when no vertex array is set or the word is negative or past the count. Every caller then
// drops the whole face.
inline const ROOM_VERTEX* room_vertex_of(sint16 word) {
    const DRAW_STATE& d = draw_state;
    if (!d.room_vertices || word < 0 || word >= d.room_vertex_count) return nullptr;
    return &d.room_vertices[word];
}

inline sint32 clamp_shade(sint32 s) { return std::clamp<sint32>(s, 0, SHADE_MAX); }

// Halves the segment a-b, keeping the half that holds d = 0, until the
// midpoint's d is 0. The ends lie on either side of d = 0 (one may be on it).
// `view` says whether x, y (view space, with texture coordinates) or the
// screen position are carried.
CLIP_POINT bisect(CLIP_POINT a, CLIP_POINT b, bool view) {
    // a must hold the smaller d, the side below zero. The loop below relies on this: a negative
    // midpoint replaces a and a positive one replaces b, which keeps zero between them.
    if (b.d < a.d) std::swap(a, b);
    CLIP_POINT m = a;
    // Each round halves the gap between a.d and b.d, and integer division snaps small gaps to
    // zero. Example: d = -6 and 10 give midpoint 2, which replaces b. Then -6 and 2 give -2, which
    // replaces a. Then -2 and 2 give 0, which stops the loop. If 80 rounds pass without reaching
    // zero, the last midpoint is returned.
    for (int round = 0; round < 80; round++) {
        m.d = (a.d + b.d) / 2;
        m.shade = (a.shade + b.shade) / 2;
        if (view) {
            m.x = (a.x + b.x) / 2;
            m.y = (a.y + b.y) / 2;
            // u and v are each halved before adding, so the sum of two 32-bit texture coordinates
            // cannot overflow. Whenever both are odd, the half-step lost to rounding drops out of
            // the sum.
            m.u = a.u / 2 + b.u / 2;
            m.v = a.v / 2 + b.v / 2;
        } else {
            m.sx = (a.sx + b.sx) / 2;
            m.sy = (a.sy + b.sy) / 2;
        }
        if (m.d == 0) break;
        if (m.d < 0)
            a = m;
        else
            b = m;
    }
    return m;
}

// Near plane: points at or beyond it are kept; crossing points are projected
// through near over focal.
bool clip_near(const CLIP_POLY& in, CLIP_POLY& out, bool clamp) {
    const VIEWPORT& vp = viewport;
    // The crossing projection divides by near_over_focal, so a zero or negative value refuses the
    // whole polygon.
    if (vp.near_over_focal <= 0) return false;
    out.n = 0;
    for (int i = 0; i < in.n; i++) {
        const CLIP_POINT& a = in.pt[i];
        // The edge runs from point i to the next point, and the last point wraps back to the
        // first.
        const CLIP_POINT& b = in.pt[(i + 1) % in.n];
        bool a_in = a.d >= 0, b_in = b.d >= 0;
        // An inside start point is kept. The end point is added on its own turn, so each kept
        // point appears once.
        if (a_in) out.add(a);
        if (a_in != b_in) {
            // The crossing is found in view space with x, y, u and v carried along, then
            // projected. On the near plane z equals near, so the screen offset is x divided by
            // near_over_focal. Example: x = 400 with near_over_focal 4 gives sx = centre_x + 100.
            CLIP_POINT m = bisect(a, b, true);
            m.sx = m.x / vp.near_over_focal + vp.centre_x;
            m.sy = m.y / vp.near_over_focal + vp.centre_y;
            // Room polygons clamp here. The textured quad passes false so that clip_screen still
            // sees the true screen slope of the edge.
            if (clamp) {
                m.sx = std::clamp<sint64>(m.sx, -32767, 32767);
                m.sy = std::clamp<sint64>(m.sy, -32767, 32767);
            }
            out.add(m);
        }
    }
    // Overflow means points were lost, so the clip reports failure instead of a partial polygon.
    return !out.overflow;
}

// One screen axis against [0, limit]: each edge falls into one of nine cases
// by the side of each end (below, inside, above).
bool clip_screen(const CLIP_POLY& in, CLIP_POLY& out, bool x_axis, sint64 limit) {
    out.n = 0;
    auto coord = [x_axis](const CLIP_POINT& p) { return x_axis ? p.sx : p.sy; };
    // The limit itself counts as inside. Below 0 gives -1 and above limit gives 1.
    auto side = [&](const CLIP_POINT& p) { return coord(p) < 0 ? -1 : coord(p) > limit ? 1 : 0; };
    // bisect with view false carries only sx, sy and shade. x, y, u and v are taken from whichever
    // end lies below the bound.
    auto cross = [&](CLIP_POINT a, CLIP_POINT b, sint64 bound) {
        a.d = coord(a) - bound;
        b.d = coord(b) - bound;
        CLIP_POINT m = bisect(a, b, false);
        // The bisection stops on the boundary itself.
        (x_axis ? m.sx : m.sy) = bound;
        return m;
    };
    for (int i = 0; i < in.n; i++) {
        const CLIP_POINT& a = in.pt[i];
        const CLIP_POINT& b = in.pt[(i + 1) % in.n];
        int sa = side(a), sb = side(b);
        if (sa == 0) out.add(a);
        // Both ends on the same side means no boundary was crossed. Two inside ends add nothing
        // more here, since the end point is added on its own turn.
        if (sa == sb) continue;
        // Leaving or entering through the near bound first, then the far one.
        if (sa == -1 || sb == -1) {
            // Such an edge crosses both bounds, and the two points are added in the order they are
            // crossed. Example: limit 320, a.sx = -10, b.sx = 400 gives a point at 0, then one at
            // 320. Travelling the other way gives 320 first, then 0.
            if (sa == 1 || sb == 1) {
                sint64 first = sa == -1 ? 0 : limit, second = sa == -1 ? limit : 0;
                out.add(cross(a, b, first));
                out.add(cross(a, b, second));
            } else {
                // One end is below 0 and the other inside, so there is a single crossing at 0.
                out.add(cross(a, b, 0));
            }
        } else {
            // The only remaining mixed case is one end above the limit and the other inside.
            out.add(cross(a, b, limit));
        }
    }
    return !out.overflow;
}

// P1 . (P0 x P2) < 0 on positions cut to 16 bits: the face shows its front.
bool faces_viewer(const ROOM_VERTEX* const* v) {
    // Only the first three vertices are used, so for a quad the fourth never affects the result.
    // The >> 16 keeps the products of the cross product small.
    sint64 p[3][3];
    for (int i = 0; i < 3; i++) {
        p[i][0] = v[i]->x >> 16;
        p[i][1] = v[i]->y >> 16;
        p[i][2] = v[i]->z >> 16;
    }
    sint64 c[3] = {p[0][1] * p[2][2] - p[0][2] * p[2][1], p[0][2] * p[2][0] - p[0][0] * p[2][2],
                   p[0][0] * p[2][1] - p[0][1] * p[2][0]};
    auto fits = [](sint64 q) { return q >= -32768 && q <= 32767; };
    // The cross product is shifted down by 2 bits at a time until every component fits 16 bits.
    // The arithmetic shift keeps the signs, and -1 already fits, so the loop ends. The dot product
    // then stays small while its sign follows P1 . (P0 x P2).
    while (!fits(c[0]) || !fits(c[1]) || !fits(c[2]))
        for (sint64& q : c) q >>= 2;
    return p[1][0] * c[0] + p[1][1] * c[1] + p[1][2] * c[2] < 0;
}

// This is the 2D cross product of the screen edges around v[1]. Example: v0 (0,0), v1 (10,0), v2
// (10,10) gives 0*0 - 10*(-10) = 100. That is not negative, so the face is kept.
inline sint64 winding(const ROOM_VERTEX* const* v) {
    return sint64(v[0]->sy - v[1]->sy) * (v[2]->sx - v[1]->sx) - sint64(v[2]->sy - v[1]->sy) * (v[0]->sx - v[1]->sx);
}

// The largest z among the vertices becomes the draw record's key.
template <int N>
sint64 farthest(const ROOM_VERTEX* const* v) {
    sint32 z = v[0]->z;
    for (int i = 1; i < N; i++) z = std::max(z, v[i]->z);
    return z;
}

// Each vertex shade is clamped, averaged and divided by 256. Quads use >> 10, which is the mean of
// four then >> 8. Example: three shades of 2560 give 2560 >> 8 = 10, and four give 10240 >> 10 =
// 10.
template <int N>
sint32 mean_level(const ROOM_VERTEX* const* v) {
    sint32 sum = 0;
    for (int i = 0; i < N; i++) sum += clamp_shade(v[i]->shade);
    return N == 3 ? (sum / 3) >> 8 : sum >> 10;
}

// Appends the clipped polygon as a kind-2 or kind-5 record.
void append_points(sint64 key, const CLIP_POLY& poly, bool textured, sint32 colour, sint32 texel_offset) {
    // Clipping can leave fewer than three points, and such a polygon is not recorded.
    if (poly.n < 3) return;
    sint32 kind = textured ? DRAW_GTMAP : DRAW_FLAT;
    // A null record means no space was given, and the face is dropped. The record holds the kind,
    // the count, then sx and sy per point saturated to 16 bits, plus shade, u and v for textured
    // points. It ends with the texel offset and a zero word, or with the flat colour.
    sint16* r = append_draw_record(key, draw_record_words(kind, poly.n));
    if (!r) return;
    *r++ = sint16(kind);
    *r++ = sint16(poly.n);
    for (int i = 0; i < poly.n; i++) {
        const CLIP_POINT& p = poly.pt[i];
        *r++ = sat16(p.sx);
        *r++ = sat16(p.sy);
        if (textured) {
            *r++ = sint16(clamp_shade(p.shade));
            *r++ = lo16(p.u);
            *r++ = lo16(p.v);
        }
    }
    if (textured) {
        put_texel_offset(r, texel_offset);
        r[2] = 0;
    } else {
        *r = sint16(colour);
    }
}

// d is relative to the near plane, as clip_near expects. Both view and screen positions are copied
// so that either clip path can use them.
inline CLIP_POINT point_of(const ROOM_VERTEX& rv, sint32 u, sint32 v) {
    CLIP_POINT p;
    p.d = sint64(rv.z) - viewport.near_plane;
    p.x = rv.x;
    p.y = rv.y;
    p.sx = rv.sx;
    p.sy = rv.sy;
    p.shade = rv.shade;
    p.u = u;
    p.v = v;
    return p;
}

// Null for a missing table, an index out of range, or a map whose offset yields no texels. Faces
// using such a map are skipped.
const RENDER_TEXTURE* room_map_of(sint32 index) {
    const DRAW_STATE& d = draw_state;
    if (!d.room_maps || index < 0 || index >= d.room_map_count) return nullptr;
    const RENDER_TEXTURE* m = &d.room_maps[index];
    return texture_texels(m->offset) ? m : nullptr;
}

// ROOMFLAT3, ROOMFLAT4 and ROOMTMAP3.
template <int N, bool TEX>
const sint16* insert_room_poly(const sint16* p) {
    // The record is N vertex words plus one word: the colour or the map and corner selector. next
    // is returned on every path, so the caller advances even past a dropped face.
    const sint16* next = p + N + 1;
    const ROOM_VERTEX* v[N];
    // The AND of all vertex flags. A bit set on every vertex drops the face.
    uint16 all = 0xFFFF;
    bool any_near = false;
    for (int i = 0; i < N; i++) {
        v[i] = room_vertex_of(p[i]);
        if (!v[i]) return next;
        all &= uint16(v[i]->flags);
        // A single vertex in front of the near plane switches the face to near clipping and to the
        // view-space facing test.
        any_near |= v[i]->z < viewport.near_plane;
    }
    if (all != 0) return next;

    const RENDER_TEXTURE* map = nullptr;
    sint32 colour = 0;
    sint32 c = 0;
    if (TEX) {
        // The low 13 bits pick the map. Bits 13 to 15 pick one of eight triangle_corners rows,
        // which set each vertex's u and v.
        map = room_map_of(p[N] & 0x1FFF);
        if (!map) return next;
        c = (p[N] >> 13) & 7;
    } else {
        // SHADE_TABLE holds SHADE_LEVELS entries per colour, as build_shade_tables lays them out.
        // The low 8 bits pick the colour and the mean vertex level picks the entry.
        colour = SHADE_TABLE[(p[N] & 0xFF) * SHADE_LEVELS + mean_level<N>(v)];
    }

    // With every vertex at or beyond the near plane, the screen winding decides. Otherwise the
    // view-space triple product does.
    if (!any_near && winding(v) < 0) return next;
    if (any_near && !faces_viewer(v)) return next;

    CLIP_POLY poly;
    for (int i = 0; i < N; i++) {
        sint32 u = 0, tv = 0;
        if (TEX) {
            u = triangle_corners[c][i][0] ? map->u_max : 1;
            tv = triangle_corners[c][i][1] ? map->v_max : 1;
        }
        poly.add(point_of(*v[i], u, tv));
    }
    if (any_near) {
        CLIP_POLY clipped;
        if (!clip_near(poly, clipped, true)) return next;
        // The key uses the unclipped vertices, so clipping never changes a face's order.
        append_points(farthest<N>(v), clipped, TEX, colour, TEX ? map->offset : 0);
    } else {
        append_points(farthest<N>(v), poly, TEX, colour, TEX ? map->offset : 0);
    }
    return next;
}

// Perspective mapping of the plane through three view-space points: the
// screen point (sx, sy) shows the plane point o + u (a - o) + v (b - o).
struct PLANE_MAP {
    // Solving r t = O + u e1 + v e2 gives u = r.(e2 x O) / r.(e1 x e2) and v = r.(O x e1) / r.(e1
    // x e2). at() forms these three dot products for each screen point. The overall scale of r
    // cancels out.
    double nu[3], nv[3], den[3];  // dotted with (sx - cx, sy - cy, focal)
    void set(const ROOM_VERTEX& o, const ROOM_VERTEX& a, const ROOM_VERTEX& b) {
        double O[3] = {double(o.x), double(o.y), double(o.z)};
        double e1[3] = {double(a.x) - O[0], double(a.y) - O[1], double(a.z) - O[2]};
        double e2[3] = {double(b.x) - O[0], double(b.y) - O[1], double(b.z) - O[2]};
        cross(e2, O, nu);
        cross(O, e1, nv);
        cross(e1, e2, den);
    }
    static void cross(const double* a, const double* b, double* out) {
        out[0] = a[1] * b[2] - a[2] * b[1];
        out[1] = a[2] * b[0] - a[0] * b[2];
        out[2] = a[0] * b[1] - a[1] * b[0];
    }
    // u, v in 0..1.
    void at(sint64 sx, sint64 sy, double* u, double* v) const {
        double r[3] = {double(sx - viewport.centre_x), double(sy - viewport.centre_y), double(viewport.focal_length)};
        double d = r[0] * den[0] + r[1] * den[1] + r[2] * den[2];
        // A zero denominator means the ray lies in the plane's direction, so u and v are set to 0.
        if (d == 0) {
            *u = *v = 0;
            return;
        }
        // The numerators are truncated toward zero before dividing. The clamps keep points that
        // fall outside the quad within the map.
        double a = std::trunc(r[0] * nu[0] + r[1] * nu[1] + r[2] * nu[2]);
        double b = std::trunc(r[0] * nv[0] + r[1] * nv[1] + r[2] * nv[2]);
        *u = std::clamp(a / d, 0.0, 1.0);
        *v = std::clamp(b / d, 0.0, 1.0);
    }
};

}  // namespace

// A null array gets a zero count and a non-positive count gets a null array, so the lookups see
// either a table or nothing. Only the pointers are stored, so the arrays must stay valid while
// faces are inserted.
void set_room_data(const ROOM_VERTEX* vertices, sint32 vertex_count, const RENDER_TEXTURE* maps, sint32 map_count) {
    DRAW_STATE& d = draw_state;
    d.room_vertices = vertex_count > 0 ? vertices : nullptr;
    d.room_vertex_count = vertices ? std::max(vertex_count, 0) : 0;
    d.room_maps = map_count > 0 ? maps : nullptr;
    d.room_map_count = maps ? std::max(map_count, 0) : 0;
}

const sint16* insert_room_flat3(const sint16* p) { return insert_room_poly<3, false>(p); }
const sint16* insert_room_flat4(const sint16* p) { return insert_room_poly<4, false>(p); }
const sint16* insert_room_tmap3(const sint16* p) { return insert_room_poly<3, true>(p); }

// The record is five words: four vertex words and a map word whose sign chooses which corners span
// the texture plane.
const sint16* insert_room_tmap4(const sint16* p) {
    const sint16* next = p + 5;
    const ROOM_VERTEX* v[4];
    uint16 all = 0xFFFF;
    for (int i = 0; i < 4; i++) {
        v[i] = room_vertex_of(p[i]);
        if (!v[i]) return next;
        all &= uint16(v[i]->flags);
    }
    if (all != 0) return next;
    sint32 word = p[4];
    // A negative word picks its map by absolute value.
    const RENDER_TEXTURE* map = room_map_of(word < 0 ? -word : word);
    if (!map) return next;
    if (!faces_viewer(v)) return next;

    CLIP_POLY a, b;
    // u and v stay 0 here. They are filled in after clipping from the plane mapping.
    for (int i = 0; i < 4; i++) a.add(point_of(*v[i], 0, 0));
    // The polygon alternates between a and b through three clips: near (unclamped), x to [0,
    // width], then y to [0, height]. Each stage must succeed and leave at least three points.
    if (!clip_near(a, b, false) || b.n < 3) return next;
    if (!clip_screen(b, a, true, viewport.width) || a.n < 3) return next;
    if (!clip_screen(a, b, false, viewport.height) || b.n < 3) return next;

    PLANE_MAP plane;
    // A non-negative word uses origin v0, u toward v1 and v toward v3. A negative one uses origin
    // v1, u toward v0 and v toward v2.
    if (word >= 0)
        plane.set(*v[0], *v[1], *v[3]);
    else
        plane.set(*v[1], *v[0], *v[2]);
    for (int i = 0; i < b.n; i++) {
        double u, tv;
        plane.at(b.pt[i].sx, b.pt[i].sy, &u, &tv);
        // The 0..1 fractions are scaled to the map's extent. Example: 0.5 with u_max 64 gives u =
        // 32.
        b.pt[i].u = sint32(u * map->u_max);
        b.pt[i].v = sint32(tv * map->v_max);
    }
    append_points(farthest<4>(v), b, true, 0, map->offset);
    return next;
}

// The record is two words: the vertex and the sprite number.
const sint16* insert_sprite(const sint16* p) {
    const sint16* next = p + 2;
    const ROOM_VERTEX* rv = room_vertex_of(p[0]);
    const TEXTURE_VIEW& t = draw_state.textures;
    sint32 number = p[1];
    // The sprite number must be below both the loaded sprite count and SPRITE_CAPACITY.
    if (!rv || !t.sprites || number < 0 || number >= std::min<sint32>(t.sprite_count, SPRITE_CAPACITY)) return next;
    const VIEWPORT& vp = viewport;
    if (rv->z < vp.near_plane || vp.focal_length <= 0) return next;
    // d is the integer z / focal, so z below focal gives d = 0 and the sprite is dropped. Example:
    // z 8000, focal 200 gives d = 40. Then x1 = -2 at x = 0 lands at -32768 / 40 = -819 columns
    // from the centre.
    sint64 d = rv->z / vp.focal_length;
    if (d <= 0) return next;
    const RENDER_SPRITE& s = t.sprites[number];
    sint64 left = (sint64(s.x1) * 16384 + rv->x) / d + vp.centre_x;
    sint64 top = (sint64(s.y1) * 16384 + rv->y) / d + vp.centre_y;
    sint64 right = (sint64(s.x2) * 16384 + rv->x) / d + vp.centre_x;
    sint64 bottom = (sint64(s.y2) * 16384 + rv->y) / d + vp.centre_y;
    // The sprite is skipped only when it lies wholly left of or above the screen, or starts at or
    // past the last column or row.
    if (right < 0 || bottom < 0 || left >= vp.width - 1 || top >= vp.height - 1) return next;
    sint16* r = append_draw_record(rv->z, draw_record_words(DRAW_SPRITE, 0));
    if (!r) return next;
    auto screen = [](sint64 q) { return sint16(std::clamp<sint64>(q, -32760, 32760)); };
    r[0] = DRAW_SPRITE;
    r[1] = screen(left);
    r[2] = screen(top);
    r[3] = screen(right);
    r[4] = screen(bottom);
    r[5] = sint16(number);
    r[6] = sint16(clamp_shade(rv->shade));
    return next;
}
