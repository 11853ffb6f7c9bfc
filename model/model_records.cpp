#include "model/model_records.h"

#include <cstring>

static void write_vector(ByteWriter& w, const EDIT_VECTOR& v) {
    w.f64(v.x);
    w.f64(v.y);
    w.f64(v.z);
}

// Runs of vectors (animation frames): x, y, z each, as write_vector writes them.
static_assert(sizeof(EDIT_VECTOR) == 3 * sizeof(double), "a vector is its three doubles");
void write_vectors(ByteWriter& w, const EDIT_VECTOR* v, size_t count) { w.f64s(v, 3 * count); }
void read_vectors(ByteReader& r, EDIT_VECTOR* v, size_t count) { r.f64s(v, 3 * count); }

static void read_vector(ByteReader& r, EDIT_VECTOR& v) {
    v.x = r.f64();
    v.y = r.f64();
    v.z = r.f64();
}

// A name field as far as its terminator, zeros after it: what follows the
// terminator in memory is left over from older names and means nothing.
static void write_name(ByteWriter& w, const char* name, size_t size) {
    const size_t n = strnlen(name, size - 1);
    w.bytes(name, n);
    w.zeros(size - n);
}

// The same on read, so a loaded record equals one the program made.
static void read_name(ByteReader& r, char* name, size_t size) {
    r.bytes(name, size);
    const size_t n = strnlen(name, size - 1);
    std::memset(name + n, 0, size - n);
}

void write_edit_object(ByteWriter& w, const EDIT_OBJECT& obj) {
    w.s32(obj.used);
    w.s32(obj.shown);
    w.s32(obj.vertex_count);
    w.s32(obj.face_count);
    w.s16(obj.kind);
    w.s16(obj.colour);
    w.f64(obj.radius_scale);  // offset 20: only 4-aligned in the file
    write_vector(w, obj.pivot);
    write_vector(w, obj.offset);
    write_vector(w, obj.rotation);
    write_name(w, obj.name, OBJECT_NAME_SIZE);
    w.ref();  // mesh
    w.ref();  // faces
    w.ref();  // vertices
    w.s32(obj.parent);
    w.s32(obj.child_count);
    // Entries past the count are not part of the tree: always 0 on disk.
    for (int i = 0; i < MAX_OBJECTS; i++) w.s32(i < obj.child_count ? obj.children[i] : 0);
}

void read_edit_object(ByteReader& r, EDIT_OBJECT& obj) {
    obj.used = r.s32();
    obj.shown = r.s32();
    sint32 vertex_count = r.s32();
    sint32 face_count = r.s32();
    obj.kind = r.s16();
    obj.colour = r.s16();
    obj.radius_scale = r.f64();
    read_vector(r, obj.pivot);
    read_vector(r, obj.offset);
    read_vector(r, obj.rotation);
    read_name(r, obj.name, OBJECT_NAME_SIZE);
    r.ref();
    r.ref();
    r.ref();
    obj.parent = r.s32();
    obj.child_count = r.s32();
    for (int i = 0; i < MAX_OBJECTS; i++) obj.children[i] = r.s32();
    free_object_arrays(obj);
    obj.vertex_count = vertex_count;
    obj.face_count = face_count;
}

void write_edit_face(ByteWriter& w, const EDIT_FACE& face) {
    w.u32(face.flags);
    for (int i = 0; i < 4; i++) w.s16(face.vertex[i]);
    w.s16(face.type);
    w.s16(face.colour);
    w.s16(face.saved_type);
    w.s16(face.saved_colour);
}

void read_edit_face(ByteReader& r, EDIT_FACE& face) {
    face.flags = r.u32();
    for (int i = 0; i < 4; i++) face.vertex[i] = r.s16();
    face.type = r.s16();
    face.colour = r.s16();
    face.saved_type = r.s16();
    face.saved_colour = r.s16();
}

void write_edit_vertex(ByteWriter& w, const EDIT_VERTEX& v) {
    w.f64(v.x);
    w.f64(v.y);
    w.f64(v.z);
    w.f64(v.nx);
    w.f64(v.ny);
    w.f64(v.nz);
}

void read_edit_vertex(ByteReader& r, EDIT_VERTEX& v) {
    v.x = r.f64();
    v.y = r.f64();
    v.z = r.f64();
    v.nx = r.f64();
    v.ny = r.f64();
    v.nz = r.f64();
}

void write_edit_anim(ByteWriter& w, const EDIT_ANIM& anim) {
    w.s16(anim.used);
    w.s16(anim.interp_step);
    w.s32(anim.frame_count);
    write_name(w, anim.name, ANIM_NAME_SIZE);
    w.ref();  // frame data
}

void read_edit_anim(ByteReader& r, EDIT_ANIM& anim) {
    anim.used = r.s16();
    anim.interp_step = r.s16();
    sint32 frame_count = r.s32();
    read_name(r, anim.name, ANIM_NAME_SIZE);
    r.ref();
    free_anim_frames(anim);
    anim.frame_count = frame_count;
}

void write_object_arrays(ByteWriter& w, const EDIT_OBJECT& obj) {
    // A vertex is six doubles, its fields in file order: all of them in one step.
    static_assert(sizeof(EDIT_VERTEX) == EDIT_VERTEX_DISK_SIZE, "a vertex is six doubles");
    w.f64s(obj.vertices.data(), 6 * obj.vertices.size());
    for (const EDIT_FACE& f : obj.faces) write_edit_face(w, f);
}

bool read_object_arrays(ByteReader& r, EDIT_OBJECT& obj) {
    obj.vertices.clear();
    obj.faces.clear();
    if (obj.vertex_count < 0 || obj.face_count < 0) {
        r.failed = true;
        return false;
    }
    uint64_t need = uint64_t(obj.vertex_count) * EDIT_VERTEX_DISK_SIZE +
                    uint64_t(obj.face_count) * EDIT_FACE_DISK_SIZE;
    if (need > r.remaining()) {
        r.failed = true;
        return false;
    }
    // Each vertex set once, straight from its bytes (a resize would zero
    // them all first).
    obj.vertices.reserve(size_t(obj.vertex_count));
    for (sint32 i = 0; i < obj.vertex_count; i++) {
        EDIT_VERTEX v;
        r.f64s(&v, 6);
        obj.vertices.push_back(v);
    }
    obj.faces.resize(size_t(obj.face_count));
    for (EDIT_FACE& f : obj.faces) read_edit_face(r, f);
    return r.ok();
}

void write_anim_frames(ByteWriter& w, const EDIT_ANIM& anim) {
    write_vectors(w, anim.frames.data(), anim.frames.size());
}

bool read_anim_frames(ByteReader& r, EDIT_ANIM& anim, sint32 object_count) {
    anim.frames.clear();
    if (anim.frame_count <= 0) return r.ok();
    if (object_count < 0) {
        r.failed = true;
        return false;
    }
    uint64_t triples = uint64_t(anim.frame_count) * uint64_t(anim_frame_triples(object_count));
    if (triples > r.remaining() / ANIM_TRIPLE_DISK_SIZE) {
        r.failed = true;
        return false;
    }
    anim.frames.resize(size_t(triples));
    read_vectors(r, anim.frames.data(), anim.frames.size());
    return r.ok();
}
