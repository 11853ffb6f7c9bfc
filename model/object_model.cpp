/*
 * Holds the single editable model and the slot-level operations on it: program-start and per-slot
 * resets, array resizing that keeps each count equal to its vector size, vertex normals, default
 * face types and bounding spheres. Every operation that takes a slot number rejects one outside 0
 * to 59. Geometry readers index only up to the smaller of a count and its vector size. Normal code
 * skips faces whose corner numbers fall outside that usable vertex count. default_face_types
 * recompiles the slot with build_object after its changes.
 */
#include "model/object_model.h"

#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstdio>
#include <cstring>

#include "model/anim_ranges.h"
#include "model/anim_commands.h"
#include "model/build_object.h"

OBJECT_MODEL model;

// Indexed by the kind value, so the row order must follow the KIND_ enum: row 0 is KIND_NULL, row
// 5 KIND_TRANSPARENT_ENV.
const OBJECT_KIND_INFO object_kinds[OBJECT_KIND_COUNT] = {
    {"N", "Objects are NULL"},
    {"L", "Objects are Light Sourced"},
    {"P", "Objects are Pre-Lit"},
    {"E", "Objects are Environment Mapped"},
    {"T", "Objects are Transparent"},
    {"TE", "Objects are Transparent Environ"},
};

// Out-of-range kinds, say 7 or -1, give "?" instead of reading past the table.
const char* object_kind_letter(int kind) {
    return kind >= 0 && kind < OBJECT_KIND_COUNT ? object_kinds[kind].letter : "?";
}

const char* object_kind_text(int kind) {
    return kind >= 0 && kind < OBJECT_KIND_COUNT ? object_kinds[kind].text
                                                 : "Objects are of an unknown type";
}

// Assigning fresh empty vectors, rather than calling clear(), also releases their storage; the
// counts are zeroed to keep them equal to the sizes.
void free_object_arrays(EDIT_OBJECT& obj) {
    obj.faces = std::vector<EDIT_FACE>();
    obj.vertices = std::vector<EDIT_VERTEX>();
    obj.mesh = MESH_BUFFER();
    obj.face_count = 0;
    obj.vertex_count = 0;
}

// A negative count is taken as 0, so vertex_count never goes below zero; growing appends zeroed
// vertices and shrinking drops those at the end.
void set_vertex_count(EDIT_OBJECT& obj, sint32 count) {
    if (count < 0) count = 0;
    obj.vertices.resize(size_t(count), EDIT_VERTEX{});
    obj.vertex_count = count;
}

void set_face_count(EDIT_OBJECT& obj, sint32 count) {
    if (count < 0) count = 0;
    obj.faces.resize(size_t(count), EDIT_FACE{});
    obj.face_count = count;
}

// Assigning an empty ANIM_FRAMES releases the triples; frame_count 0 matches the empty data.
void free_anim_frames(EDIT_ANIM& anim) {
    anim.frames = ANIM_FRAMES();
    anim.frame_count = 0;
}

// colour and interp_step are cleared only here, since init_object_info and init_animation_info
// leave them as they are.
void reset_object_model() {
    for (EDIT_OBJECT& obj : model.object_table) {
        free_object_arrays(obj);
        obj.colour = 0;
        std::memset(obj.children, 0, sizeof obj.children);
    }
    for (EDIT_ANIM& anim : model.anim_table) {
        free_anim_frames(anim);
        anim.interp_step = 0;
    }
    // The command records are reset before init_animation_info, which then sets each end_anim to
    // its slot number, so those are the values left afterwards.
    reset_anim_commands();
    reset_anim_ranges();
    init_object_info();
    init_animation_info();
    model.current_anim = 0;
    model.current_frame = 0;
    model.scale_factor = 3.0;
    model.sphere = SPHERE_RESULT{0, 0, 0, 0};
}

// Empties all 60 slots and zeroes object_count; each slot gets a default name, no parent, no
// children and radius_scale 1.0, unlike the struct default of 0.
void init_object_info() {
    for (int i = 0; i < MAX_OBJECTS; i++) {
        EDIT_OBJECT& obj = model.object_table[i];
        free_object_arrays(obj);
        obj.used = 0;
        obj.shown = 0;
        obj.kind = 0;
        obj.radius_scale = 1.0;
        obj.pivot = obj.offset = obj.rotation = EDIT_VECTOR{0, 0, 0};
        // Zeroing the whole buffer first keeps the rule that bytes after the terminator are zero;
        // snprintf alone would leave old bytes there. Slot 0 is named OBJECT:1.
        std::memset(obj.name, 0, sizeof obj.name);
        std::snprintf(obj.name, sizeof obj.name, "OBJECT:%d", i + 1);
        obj.parent = -1;
        obj.child_count = 0;
        std::memset(obj.children, 0, sizeof obj.children);
    }
    model.object_count = 0;
}

void init_animation_info() {
    for (int i = 0; i < MAX_ANIMS; i++) {
        EDIT_ANIM& anim = model.anim_table[i];
        free_anim_frames(anim);
        anim.used = 0;
        std::memset(anim.name, 0, sizeof anim.name);
        std::snprintf(anim.name, sizeof anim.name, "ANIM:%d", i + 1);
        // Each animation's command record ends at itself, e.g. anim 4 gets end_anim 4; 499 fits in
        // sint16.
        anim_commands[i].end_anim = sint16(i);
    }
    model.anim_count = 0;
}

// Counts that can be used to index the arrays (the two agree unless a caller
// broke the invariant; then the smaller one keeps every access inside).
static sint32 usable_vertices(const EDIT_OBJECT& obj) {
    size_t n = obj.vertices.size();
    // Example: vertex_count 10 with 8 stored vertices gives 8; a negative count gives 0.
    return obj.vertex_count < 0 ? 0 : (size_t(obj.vertex_count) < n ? obj.vertex_count : sint32(n));
}

static sint32 usable_faces(const EDIT_OBJECT& obj) {
    size_t n = obj.faces.size();
    return obj.face_count < 0 ? 0 : (size_t(obj.face_count) < n ? obj.face_count : sint32(n));
}

// True for 0 to count-1; a negative vertex number is never valid.
static bool in_range(sint16 v, sint32 count) { return v >= 0 && v < count; }

// The vertex numbers the normals read: 0 to 2 always (lines included), 3 for a quad.
static bool normal_indices_ok(const EDIT_FACE& f, sint32 count) {
    if (!in_range(f.vertex[0], count) || !in_range(f.vertex[1], count) || !in_range(f.vertex[2], count))
        return false;
    return face_corners(f) != 4 || in_range(f.vertex[3], count);
}

// The unit normal of a face's first three corners; false when the face is
// degenerate (or has non-finite corners) and so has no direction.
static inline bool corners_unit_normal(const EDIT_VERTEX& p0, const EDIT_VERTEX& p1, const EDIT_VERTEX& p2,
                                       double n[3]) {
    // Cross product of (p0 - p1) and (p2 - p1). Example: p1 at the origin, p0 (1,0,0) and p2
    // (0,1,0) give (0,0,1), length 1, so the normal is (0,0,1).
    double ax = p0.x - p1.x, ay = p0.y - p1.y, az = p0.z - p1.z;
    double bx = p2.x - p1.x, by = p2.y - p1.y, bz = p2.z - p1.z;
    double cx = ay * bz - az * by;
    double cy = az * bx - ax * bz;
    double cz = ax * by - ay * bx;
    double len = std::sqrt(cx * cx + cy * cy + cz * cz);
    // !(len > 0) also catches NaN; an infinite length would turn every component into 0 or NaN, so
    // it is refused too.
    if (!(len > 0.0) || std::isinf(len)) return false;
    n[0] = cx / len;
    n[1] = cy / len;
    n[2] = cz / len;
    return true;
}

// Only the first three corners are checked and used, so a quad's fourth corner never changes its
// normal.
bool face_unit_normal(const EDIT_OBJECT& obj, const EDIT_FACE& face, double n[3]) {
    sint32 count = usable_vertices(obj);
    if (!in_range(face.vertex[0], count) || !in_range(face.vertex[1], count) ||
        !in_range(face.vertex[2], count))
        return false;
    return corners_unit_normal(obj.vertices[size_t(face.vertex[0])], obj.vertices[size_t(face.vertex[1])],
                               obj.vertices[size_t(face.vertex[2])], n);
}

// Adds nothing for a bad slot, face number or degenerate face, so a caller summing several faces
// gets the sum of the valid ones.
void add_face_normal(int face, int slot, double sum[3]) {
    if (slot < 0 || slot >= MAX_OBJECTS) return;
    const EDIT_OBJECT& obj = model.object_table[slot];
    if (face < 0 || face >= usable_faces(obj)) return;
    double n[3];
    if (!face_unit_normal(obj, obj.faces[size_t(face)], n)) return;
    sum[0] += n[0];
    sum[1] += n[1];
    sum[2] += n[2];
}

static void add_to_vertex(EDIT_VERTEX& v, const double n[3]) {
    v.nx += n[0];
    v.ny += n[1];
    v.nz += n[2];
}

#if defined(__SSE2__)
// Two lanes of doubles; every step is the scalar one in each lane (no
// contraction), so the results are the scalar results.
struct PAIR {
    __m128d x, y, z;
};

// _mm_set_pd takes the high lane first, so a lands in lane 0 and b in lane 1; stores then put a's
// value at index 0.
static inline __m128d lanes(double a, double b) { return _mm_set_pd(b, a); }

// The unit normals of faces a and b, and in ok which lanes have one.
static inline PAIR pair_unit_normals(const EDIT_VERTEX* v, const EDIT_FACE& a, const EDIT_FACE& b, int& ok) {
    // Vertex numbers are used unchecked: the caller checks both faces with normal_indices_ok
    // first.
    const EDIT_VERTEX &a0 = v[a.vertex[0]], &a1 = v[a.vertex[1]], &a2 = v[a.vertex[2]];
    const EDIT_VERTEX &b0 = v[b.vertex[0]], &b1 = v[b.vertex[1]], &b2 = v[b.vertex[2]];
    const __m128d ax = _mm_sub_pd(lanes(a0.x, b0.x), lanes(a1.x, b1.x));
    const __m128d ay = _mm_sub_pd(lanes(a0.y, b0.y), lanes(a1.y, b1.y));
    const __m128d az = _mm_sub_pd(lanes(a0.z, b0.z), lanes(a1.z, b1.z));
    const __m128d bx = _mm_sub_pd(lanes(a2.x, b2.x), lanes(a1.x, b1.x));
    const __m128d by = _mm_sub_pd(lanes(a2.y, b2.y), lanes(a1.y, b1.y));
    const __m128d bz = _mm_sub_pd(lanes(a2.z, b2.z), lanes(a1.z, b1.z));
    const __m128d cx = _mm_sub_pd(_mm_mul_pd(ay, bz), _mm_mul_pd(az, by));
    const __m128d cy = _mm_sub_pd(_mm_mul_pd(az, bx), _mm_mul_pd(ax, bz));
    const __m128d cz = _mm_sub_pd(_mm_mul_pd(ax, by), _mm_mul_pd(ay, bx));
    const __m128d len =
        _mm_sqrt_pd(_mm_add_pd(_mm_add_pd(_mm_mul_pd(cx, cx), _mm_mul_pd(cy, cy)), _mm_mul_pd(cz, cz)));
    // Above 0 and finite (NaN fails both).
    ok = _mm_movemask_pd(_mm_and_pd(_mm_cmpgt_pd(len, _mm_setzero_pd()),
                                    _mm_cmplt_pd(len, _mm_set1_pd(HUGE_VAL))));
    // Every lane is divided, even a degenerate one; the caller uses only lanes whose bit is set in
    // ok.
    return PAIR{_mm_div_pd(cx, len), _mm_div_pd(cy, len), _mm_div_pd(cz, len)};
}
#endif

static inline void add_face_to_vertices(EDIT_VERTEX* v, const EDIT_FACE& face, const double n[3]) {
    // A vertex named twice among the first three corners gets the normal once, e.g. corners 5, 5,
    // 7 add to vertex 5 once and vertex 7 once.
    sint16 a = face.vertex[0], b = face.vertex[1], c = face.vertex[2];
    add_to_vertex(v[a], n);
    if (b != a) add_to_vertex(v[b], n);
    if (c != a && c != b) add_to_vertex(v[c], n);
    if (face_corners(face) == 4) add_to_vertex(v[face.vertex[3]], n);
}

int calc_vertex_normals(int slot) {
    if (slot < 0 || slot >= MAX_OBJECTS) return 0;
    EDIT_OBJECT& obj = model.object_table[slot];
    sint32 nv = usable_vertices(obj);
    sint32 nf = usable_faces(obj);
    // Hidden or unused slots and slots without vertices or faces are left as they are and report 0
    // bad faces.
    if (!obj.used || !obj.shown || nv <= 0 || nf <= 0) return 0;

    EDIT_VERTEX* v = obj.vertices.data();
    const EDIT_FACE* faces = obj.faces.data();
    // Sums start from zero so a vertex no face touches ends at 0, 0, 0.
    for (sint32 i = 0; i < nv; i++) v[i].nx = v[i].ny = v[i].nz = 0.0;

    // Face-major: every vertex receives its faces' normals in face order,
    // exactly as a vertex-major walk over all faces would add them. Two
    // faces' normals are worked out at once where both can have one.
    int bad = 0;
    sint32 f = 0;
#if defined(__SSE2__)
    // Pairs of faces while two remain; an odd last face, or any left after a break, goes to the
    // scalar loop below.
    for (; f + 1 < nf; f += 2) {
        const EDIT_FACE &a = faces[f], &b = faces[f + 1];
        // On a bad face the pair loop stops rather than skipping, so the scalar loop meets that
        // face again, counts it in bad and keeps face order for the additions.
        if (!normal_indices_ok(a, nv) || !normal_indices_ok(b, nv)) break;
        int ok;
        const PAIR n = pair_unit_normals(v, a, b, ok);
        double x[2], y[2], z[2];
        _mm_storeu_pd(x, n.x);
        _mm_storeu_pd(y, n.y);
        _mm_storeu_pd(z, n.z);
        const double na[3] = {x[0], y[0], z[0]}, nb[3] = {x[1], y[1], z[1]};
        // Bit 0 is face a's lane, bit 1 face b's; a degenerate face adds nothing, as in the scalar
        // path.
        if (ok & 1) add_face_to_vertices(v, a, na);
        if (ok & 2) add_face_to_vertices(v, b, nb);
    }
#endif
    for (; f < nf; f++) {
        const EDIT_FACE& face = faces[f];
        if (!normal_indices_ok(face, nv)) {
            bad++;
            continue;
        }
        double n[3];
        if (corners_unit_normal(v[face.vertex[0]], v[face.vertex[1]], v[face.vertex[2]], n))
            add_face_to_vertices(v, face, n);
    }

    sint32 i = 0;
#if defined(__SSE2__)
    // Two vertices at a time; an odd last vertex is normalized by the scalar loop.
    for (; i + 1 < nv; i += 2) {
        EDIT_VERTEX &p = v[i], &q = v[i + 1];
        const __m128d x = lanes(p.nx, q.nx), y = lanes(p.ny, q.ny), z = lanes(p.nz, q.nz);
        const __m128d len = _mm_sqrt_pd(_mm_add_pd(_mm_add_pd(_mm_mul_pd(x, x), _mm_mul_pd(y, y)), _mm_mul_pd(z, z)));
        // A lane whose length is not above 0 (or is NaN) becomes 0, 0, 0.
        const __m128d keep = _mm_cmpgt_pd(len, _mm_setzero_pd());
        // Dead lanes divide by 1.0 instead of their zero or NaN length, and the mask then turns
        // their result into 0, 0, 0.
        const __m128d safe = _mm_or_pd(_mm_and_pd(keep, len), _mm_andnot_pd(keep, _mm_set1_pd(1.0)));
        double ox[2], oy[2], oz[2];
        _mm_storeu_pd(ox, _mm_and_pd(keep, _mm_div_pd(x, safe)));
        _mm_storeu_pd(oy, _mm_and_pd(keep, _mm_div_pd(y, safe)));
        _mm_storeu_pd(oz, _mm_and_pd(keep, _mm_div_pd(z, safe)));
        p.nx = ox[0], p.ny = oy[0], p.nz = oz[0];
        q.nx = ox[1], q.ny = oy[1], q.nz = oz[1];
    }
#endif
    for (; i < nv; i++) {
        EDIT_VERTEX& p = v[i];
        double len = std::sqrt(p.nx * p.nx + p.ny * p.ny + p.nz * p.nz);
        // A zero-length or NaN sum becomes 0, 0, 0, matching the vector path.
        if (!(len > 0.0)) {
            p.nx = p.ny = p.nz = 0.0;
            continue;
        }
        // A zero component stays as it is (0 / len keeps its sign).
        p.nx /= len;
        p.ny /= len;
        p.nz /= len;
    }
    return bad;
}

// In a KIND_NULL object every face takes the next colour from a counter; in any other kind, lines
// still do but triangles and quads become lit types with colour 255. Example: a null object with a
// line, a triangle and a quad gives colours 0, 1, 2. Faces with any other corner count keep their
// type and colour and take no counter step.
void default_face_types(int slot) {
    if (slot < 0 || slot >= MAX_OBJECTS) return;
    EDIT_OBJECT& obj = model.object_table[slot];
    sint32 nf = usable_faces(obj);
    if (nf <= 0) return;
    // uint8, so after 255 the counter wraps to 0.
    uint8 counter = 0;
    bool null_kind = obj.kind == KIND_NULL;
    for (sint32 i = 0; i < nf; i++) {
        EDIT_FACE& f = obj.faces[size_t(i)];
        switch (face_corners(f)) {
        case 2:
            f.type = 1;  // LINE
            f.colour = counter++;
            break;
        case 3:
            if (null_kind) {
                f.type = 2;  // FLAT3
                f.colour = counter++;
            } else {
                f.type = 10;  // FLATLIT3
                f.colour = 255;
            }
            break;
        case 4:
            if (null_kind) {
                f.type = 3;  // FLAT4
                f.colour = counter++;
            } else {
                f.type = 11;  // FLATLIT4
                f.colour = 255;
            }
            break;
        default:
            break;
        }
    }
    // Recompiles the slot so the mesh shows the new types and colours.
    build_object(slot, nullptr);
}

// The sphere of vertices 0 to nv-1, with SCALED every coordinate read times s.
template <bool SCALED>
static SPHERE_RESULT sphere_of(const std::vector<EDIT_VERTEX>& vertices, size_t nv, double s) {
    struct P { double x, y, z; };
    const auto at = [&](size_t i) {
        const EDIT_VERTEX& v = vertices[i];
        return SCALED ? P{v.x * s, v.y * s, v.z * s} : P{v.x, v.y, v.z};
    };
    const auto dist2 = [](P a, P b) {
        double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
        return dx * dx + dy * dy + dz * dz;
    };

    // First pass: the extreme vertices along each axis; the first one wins a tie.
    size_t xmin = 0, xmax = 0, ymin = 0, ymax = 0, zmin = 0, zmax = 0;
    // Starting bounds are plus and minus 1e8; an axis where no coordinate passes them keeps vertex
    // 0 as its extreme.
    double bxmin = 1.0e8, bxmax = -1.0e8, bymin = 1.0e8, bymax = -1.0e8, bzmin = 1.0e8, bzmax = -1.0e8;
    for (size_t i = 0; i < nv; i++) {
        const P v = at(i);
        if (v.x < bxmin) { bxmin = v.x; xmin = i; }
        if (v.x > bxmax) { bxmax = v.x; xmax = i; }
        if (v.y < bymin) { bymin = v.y; ymin = i; }
        if (v.y > bymax) { bymax = v.y; ymax = i; }
        if (v.z < bzmin) { bzmin = v.z; zmin = i; }
        if (v.z > bzmax) { bzmax = v.z; zmax = i; }
    }
    // The axis whose extreme pair lies farthest apart picks the starting diameter; x wins ties
    // with y or z, and y wins a tie with z.
    size_t lo = xmin, hi = xmax;
    double span = dist2(at(xmin), at(xmax));
    double span_y = dist2(at(ymin), at(ymax));
    if (span_y > span) { lo = ymin; hi = ymax; span = span_y; }
    double span_z = dist2(at(zmin), at(zmax));
    if (span_z > span) { lo = zmin; hi = zmax; }

    // The starting sphere is centred between that pair with half their distance as radius.
    const P l = at(lo), h = at(hi);
    double cx = (l.x + h.x) / 2.0;
    double cy = (l.y + h.y) / 2.0;
    double cz = (l.z + h.z) / 2.0;
    double dx = h.x - cx, dy = h.y - cy, dz = h.z - cz;
    double r2 = dx * dx + dy * dy + dz * dz;
    double r = std::sqrt(r2);

    // Second pass: grow the sphere over every vertex still outside it.
    for (size_t i = 0; i < nv; i++) {
        const P v = at(i);
        double ex = v.x - cx, ey = v.y - cy, ez = v.z - cz;
        double d2 = ex * ex + ey * ey + ez * ez;
        // A vertex outside grows the sphere just enough to reach it, moving the centre toward it.
        // Example: centre 0, radius 1, vertex at x 3: d 3, new radius 2, back 1, centre x (3*1 +
        // 0*2)/3 = 1, so the sphere spans -1 to 3 and still holds the old one.
        if (d2 > r2) {
            double d = std::sqrt(d2);
            double rn = (d + r) / 2.0;
            r = rn;
            r2 = rn * rn;
            double back = d - rn;
            cx = (v.x * back + cx * rn) / d;
            cy = (v.y * back + cy * rn) / d;
            cz = (v.z * back + cz * rn) / d;
        }
    }
    return SPHERE_RESULT{cx, cy, cz, r};
}

// Stores the sphere of the slot's usable vertices, in editor units; a slot with none gives all
// zeros, and a bad slot number leaves model.sphere unchanged.
void bounding_sphere(int slot) {
    if (slot < 0 || slot >= MAX_OBJECTS) return;
    const EDIT_OBJECT& obj = model.object_table[slot];
    sint32 nv = usable_vertices(obj);
    if (nv <= 0) {
        model.sphere = SPHERE_RESULT{0, 0, 0, 0};
        return;
    }
    const std::vector<EDIT_VERTEX>& v = obj.vertices;
    SPHERE_RESULT sphere = sphere_of<false>(v, size_t(nv), 1.0);
    if (!std::isfinite(sphere.radius)) {
        // Squares past the double range (coordinates from about 1e154):
        // measured again at a power of two near 1, which scales exactly.
        double largest = 0.0;
        for (size_t i = 0; i < size_t(nv); i++)
            largest = std::max({largest, std::fabs(v[i].x), std::fabs(v[i].y), std::fabs(v[i].z)});
        if (std::isfinite(largest) && largest > 0.0) {
            // ilogb gives the exponent of the largest magnitude, so scaling by 2 to minus that
            // brings it between 1 and 2; scaling back by 2 to that power undoes it. An infinite or
            // NaN largest keeps the non-finite sphere.
            const int e = std::ilogb(largest);
            const SPHERE_RESULT small = sphere_of<true>(v, size_t(nv), std::ldexp(1.0, -e));
            sphere = SPHERE_RESULT{std::ldexp(small.x, e), std::ldexp(small.y, e), std::ldexp(small.z, e),
                                   std::ldexp(small.radius, e)};
        }
    }
    model.sphere = sphere;
}
