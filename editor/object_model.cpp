/*
 * Holds the editor's object and animation tables and the routines over them: resets that free each
 * object's arrays and give default names, count setters that keep vector sizes and counts in step,
 * vertex normals averaged from face normals, default face types, and a bounding sphere. Each
 * routine taking a slot ignores one outside 0 to MAX_OBJECTS - 1, and reads index the arrays only
 * below the smaller of the stored count and the vector size. reset_object_model resets the
 * animation commands and ranges first, then runs init_object_info and init_animation_info, which
 * set the names and end links again.
 */
#include "editor/object_model.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "anim_editor/anim_ranges.h"
#include "editor/anim_commands.h"
#include "editor/build_object.h"

OBJECT_MODEL model;

// Indexed by object kind; the two lookups below return "?" or the unknown-type text for any kind
// outside 0 to OBJECT_KIND_COUNT - 1.
const OBJECT_KIND_INFO object_kinds[OBJECT_KIND_COUNT] = {
    {"N", "Objects are NULL"},
    {"L", "Objects are Light Sourced"},
    {"P", "Objects are Pre-Lit"},
    {"E", "Objects are Environment Mapped"},
    {"T", "Objects are Transparent"},
    {"TE", "Objects are Transparent Environ"},
};

const char* object_kind_letter(int kind) {
    return kind >= 0 && kind < OBJECT_KIND_COUNT ? object_kinds[kind].letter : "?";
}

const char* object_kind_text(int kind) {
    return kind >= 0 && kind < OBJECT_KIND_COUNT ? object_kinds[kind].text
                                                 : "Objects are of an unknown type";
}

// Assigning fresh empty vectors drops their storage as well as their elements; the counts go to 0
// to match.
void free_object_arrays(EDIT_OBJECT& obj) {
    obj.faces = std::vector<EDIT_FACE>();
    obj.vertices = std::vector<EDIT_VERTEX>();
    obj.mesh = MESH_BUFFER();
    obj.face_count = 0;
    obj.vertex_count = 0;
}

// A negative count is taken as 0; growing appends default vertices, shrinking drops the tail, and
// vertex_count ends equal to the vector size.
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

void free_anim_frames(EDIT_ANIM& anim) {
    anim.frames = ANIM_FRAMES();
    anim.frame_count = 0;
}

// Colour, children and interp_step are cleared here only; the init routines called below set the
// rest, names included.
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
    reset_anim_commands();
    reset_anim_ranges();
    init_object_info();
    init_animation_info();
    model.current_anim = 0;
    model.current_frame = 0;
    // Offsets are multiplied by this factor when nodes are placed for drawing.
    model.scale_factor = 3.0;
    model.sphere = SPHERE_RESULT{0, 0, 0, 0};
}

// Each slot is named from 1, so slot 0 reads "OBJECT:1"; parent is set to -1 and the child list to
// empty.
void init_object_info() {
    for (int i = 0; i < MAX_OBJECTS; i++) {
        EDIT_OBJECT& obj = model.object_table[i];
        free_object_arrays(obj);
        obj.used = 0;
        obj.shown = 0;
        obj.kind = 0;
        obj.radius_scale = 1.0;
        obj.pivot = obj.offset = obj.rotation = EDIT_VECTOR{0, 0, 0};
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
        anim_commands[i].end_anim = sint16(i);
    }
    model.anim_count = 0;
}

// Counts that can be used to index the arrays (the two agree unless a caller
// broke the invariant; then the smaller one keeps every access inside).
static sint32 usable_vertices(const EDIT_OBJECT& obj) {
    size_t n = obj.vertices.size();
    // For example a vertex_count of 10 over 8 stored vertices gives 8, and a vertex_count of -3
    // gives 0.
    return obj.vertex_count < 0 ? 0 : (size_t(obj.vertex_count) < n ? obj.vertex_count : sint32(n));
}

static sint32 usable_faces(const EDIT_OBJECT& obj) {
    size_t n = obj.faces.size();
    return obj.face_count < 0 ? 0 : (size_t(obj.face_count) < n ? obj.face_count : sint32(n));
}

static bool in_range(sint16 v, sint32 count) { return v >= 0 && v < count; }

// The vertex numbers the normals read: 0 to 2 always (lines included), 3 for a quad.
static bool normal_indices_ok(const EDIT_FACE& f, sint32 count) {
    if (!in_range(f.vertex[0], count) || !in_range(f.vertex[1], count) || !in_range(f.vertex[2], count))
        return false;
    return face_corners(f) != 4 || in_range(f.vertex[3], count);
}

// Takes the cross product of (p0 - p1) and (p2 - p1) and scales it to unit length; only the first
// three corners count, even for a quad. With p1 at the origin, p0 at (1,0,0) and p2 at (0,1,0) the
// result is (0,0,1). On false, n is left untouched.
bool face_unit_normal(const EDIT_OBJECT& obj, const EDIT_FACE& face, double n[3]) {
    sint32 count = usable_vertices(obj);
    if (!in_range(face.vertex[0], count) || !in_range(face.vertex[1], count) ||
        !in_range(face.vertex[2], count))
        return false;
    const EDIT_VERTEX& p0 = obj.vertices[size_t(face.vertex[0])];
    const EDIT_VERTEX& p1 = obj.vertices[size_t(face.vertex[1])];
    const EDIT_VERTEX& p2 = obj.vertices[size_t(face.vertex[2])];
    double ax = p0.x - p1.x, ay = p0.y - p1.y, az = p0.z - p1.z;
    double bx = p2.x - p1.x, by = p2.y - p1.y, bz = p2.z - p1.z;
    double cx = ay * bz - az * by;
    double cy = az * bx - ax * bz;
    double cz = ax * by - ay * bx;
    double len = std::sqrt(cx * cx + cy * cy + cz * cz);
    // A degenerate face (or one with non-finite corners) has no direction.
    if (!(len > 0.0) || std::isinf(len)) return false;
    n[0] = cx / len;
    n[1] = cy / len;
    n[2] = cz / len;
    return true;
}

// Adds into sum, which the caller must zero first; nothing is added for a slot or face out of
// range or a face with no normal.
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

// Returns how many faces have vertex numbers out of range; it returns 0 without touching any
// normal when the object is unused, hidden, or has no usable vertices or faces.
int calc_vertex_normals(int slot) {
    if (slot < 0 || slot >= MAX_OBJECTS) return 0;
    EDIT_OBJECT& obj = model.object_table[slot];
    sint32 nv = usable_vertices(obj);
    sint32 nf = usable_faces(obj);
    if (!obj.used || !obj.shown || nv <= 0 || nf <= 0) return 0;

    for (sint32 i = 0; i < nv; i++) obj.vertices[size_t(i)].nx = obj.vertices[size_t(i)].ny = obj.vertices[size_t(i)].nz = 0.0;

    // Face-major: every vertex receives its faces' normals in face order,
    // exactly as a vertex-major walk over all faces would add them.
    int bad = 0;
    for (sint32 f = 0; f < nf; f++) {
        const EDIT_FACE& face = obj.faces[size_t(f)];
        // Faces with bad indices are counted and skipped, while degenerate faces are skipped
        // without being counted.
        if (!normal_indices_ok(face, nv)) {
            bad++;
            continue;
        }
        double n[3];
        if (!face_unit_normal(obj, face, n)) continue;
        sint16 a = face.vertex[0], b = face.vertex[1], c = face.vertex[2];
        add_to_vertex(obj.vertices[size_t(a)], n);
        // A repeated corner gets the normal only once, so a face on vertices 5, 7, 7 adds to 5 and
        // 7 alone; a quad's fourth corner is added without this check.
        if (b != a) add_to_vertex(obj.vertices[size_t(b)], n);
        if (c != a && c != b) add_to_vertex(obj.vertices[size_t(c)], n);
        if (face_corners(face) == 4) add_to_vertex(obj.vertices[size_t(face.vertex[3])], n);
    }

    for (sint32 i = 0; i < nv; i++) {
        EDIT_VERTEX& v = obj.vertices[size_t(i)];
        double len = std::sqrt(v.nx * v.nx + v.ny * v.ny + v.nz * v.nz);
        // A vertex that received no normal, or whose sum is not a number, keeps a zero normal.
        if (!(len > 0.0)) {
            v.nx = v.ny = v.nz = 0.0;
            continue;
        }
        // A zero component is left as it is, which is what the division would give.
        if (v.nx != 0.0) v.nx /= len;
        if (v.ny != 0.0) v.ny /= len;
        if (v.nz != 0.0) v.nz /= len;
    }
    return bad;
}

// Sets each face's type by its corner count: lines always take numbered colours, triangles and
// quads take numbered flat types only for a null-kind object and otherwise the lit types with
// colour 255. The uint8 counter wraps, so the 257th numbered face gets colour 0 again. Faces of
// any other corner count keep their type and colour, and the object is rebuilt afterwards.
void default_face_types(int slot) {
    if (slot < 0 || slot >= MAX_OBJECTS) return;
    EDIT_OBJECT& obj = model.object_table[slot];
    sint32 nf = usable_faces(obj);
    if (nf <= 0) return;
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
    build_object(slot, nullptr);
}

static double dist2(const EDIT_VERTEX& a, const EDIT_VERTEX& b) {
    double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// Approximates the object's bounding sphere in the manner of Ritter's method and writes it to
// model.sphere; an object with no usable vertices gives a zero sphere.
void bounding_sphere(int slot) {
    if (slot < 0 || slot >= MAX_OBJECTS) return;
    const EDIT_OBJECT& obj = model.object_table[slot];
    sint32 nv = usable_vertices(obj);
    if (nv <= 0) {
        model.sphere = SPHERE_RESULT{0, 0, 0, 0};
        return;
    }
    const std::vector<EDIT_VERTEX>& v = obj.vertices;

    // First pass: the extreme vertices along each axis; the first one wins a tie.
    size_t xmin = 0, xmax = 0, ymin = 0, ymax = 0, zmin = 0, zmax = 0;
    double bxmin = 1.0e8, bxmax = -1.0e8, bymin = 1.0e8, bymax = -1.0e8, bzmin = 1.0e8, bzmax = -1.0e8;
    for (size_t i = 0; i < size_t(nv); i++) {
        if (v[i].x < bxmin) { bxmin = v[i].x; xmin = i; }
        if (v[i].x > bxmax) { bxmax = v[i].x; xmax = i; }
        if (v[i].y < bymin) { bymin = v[i].y; ymin = i; }
        if (v[i].y > bymax) { bymax = v[i].y; ymax = i; }
        if (v[i].z < bzmin) { bzmin = v[i].z; zmin = i; }
        if (v[i].z > bzmax) { bzmax = v[i].z; zmax = i; }
    }
    size_t lo = xmin, hi = xmax;
    double span = dist2(v[xmin], v[xmax]);
    double span_y = dist2(v[ymin], v[ymax]);
    // The axis pair farthest apart seeds the sphere; the comparisons are strict, so a tie keeps
    // the earlier axis in the order x, y, z.
    if (span_y > span) { lo = ymin; hi = ymax; span = span_y; }
    double span_z = dist2(v[zmin], v[zmax]);
    if (span_z > span) { lo = zmin; hi = zmax; }

    // The seed sphere is centred midway between the chosen pair, with half their distance as its
    // radius.
    double cx = (v[lo].x + v[hi].x) / 2.0;
    double cy = (v[lo].y + v[hi].y) / 2.0;
    double cz = (v[lo].z + v[hi].z) / 2.0;
    double dx = v[hi].x - cx, dy = v[hi].y - cy, dz = v[hi].z - cz;
    double r2 = dx * dx + dy * dy + dz * dz;
    double r = std::sqrt(r2);

    // Second pass: grow the sphere over every vertex still outside it.
    for (size_t i = 0; i < size_t(nv); i++) {
        double ex = v[i].x - cx, ey = v[i].y - cy, ez = v[i].z - cz;
        double d2 = ex * ex + ey * ey + ez * ez;
        // A vertex outside gives a new radius (d + r) / 2, and the centre moves toward the vertex
        // by d - rn. With the centre at 0, r = 1 and a vertex at x = 3: rn = 2, back = 1, and the
        // new centre is (3 + 0) / 3 = 1, spanning -1 to 3. The new sphere contains the old one, so
        // the vertices already passed stay inside after this single pass.
        if (d2 > r2) {
            double d = std::sqrt(d2);
            double rn = (d + r) / 2.0;
            r = rn;
            r2 = rn * rn;
            double back = d - rn;
            cx = (v[i].x * back + cx * rn) / d;
            cy = (v[i].y * back + cy * rn) / d;
            cz = (v[i].z * back + cz * rn) / d;
        }
    }
    model.sphere = SPHERE_RESULT{cx, cy, cz, r};
}
